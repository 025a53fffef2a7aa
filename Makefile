# The README's commands. `make test` sets up a fresh Debian machine, builds, and runs every test
# twice: a normal build and one with AddressSanitizer and UndefinedBehaviorSanitizer.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
GENERATOR  := -G Ninja
# ccache, where it is installed, makes rebuilds after a branch switch cheap.
ifneq ($(shell command -v ccache 2>/dev/null),)
GENERATOR  += -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif
# CI treats warnings as errors.
ifneq ($(CI),)
WERROR := -DKORVEL_WERROR=ON
TIDY   := -DKORVEL_CLANG_TIDY=ON
endif

.PHONY: all deps build run korvel package test test-normal test-asan e2e-loaded bench bench-kill fuzz format clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# Builds and starts the desktop program on the user's display.
run: build
	$(BUILD)/app/zandro-korvel

# Builds only the command-line tool: $(BUILD)/cli/korvel.
korvel: deps
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR)
	cmake --build $(BUILD) -j $(JOBS) --target korvel

# The Debian package of the build, made by CPack: build/package/zandro-korvel_VERSION_ARCH.deb.
package: build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package
	@echo "Install it with: sudo apt-get install $(abspath $(BUILD))/package/zandro-korvel_$$(sed -n 's/^project(ZandroKorvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$$(dpkg --print-architecture).deb"

test: deps test-normal test-asan

test-normal:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(TIDY)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DKORVEL_SANITIZE=ON -DKORVEL_BENCH=OFF $(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The end-to-end tests ROUNDS times over with every core kept busy (tests/e2e/run-loaded.sh).
ROUNDS ?= 20
e2e-loaded: build
	tests/e2e/run-loaded.sh $(BUILD) $(ROUNDS)

# Every benchmark but the slow kill check (bench-kill): package files, GIF loading and playback
# (offscreen), starting the program under an X server of its own (Xvfb), the clip import, the
# editor's size estimate, korvel pack --batch against one process per package, and a gesture's byte
# budget (last, since it ends with 1 when one of its checks fails).
bench: build
	$(BUILD)/bench/korvel_bench
	$(BUILD)/bench/korvel_animation_bench
	$(BUILD)/bench/korvel_startup_bench
	$(BUILD)/bench/korvel_media_bench
	$(BUILD)/bench/korvel_clip_edit_bench
	$(BUILD)/bench/korvel_estimate_bench
	$(BUILD)/bench/korvel_gif_size_bench
	$(BUILD)/bench/korvel_pack_batch_bench
	$(BUILD)/bench/korvel_sound_bench
	$(BUILD)/bench/korvel_convert_cpu_bench
	$(BUILD)/bench/korvel_start_bench
	$(BUILD)/bench/korvel_budget_bench

# Kills saves at random moments (a few minutes): no torn files, no temporaries left over.
bench-kill: build
	$(BUILD)/bench/korvel_save_kill_bench --rounds 1000
	$(BUILD)/bench/korvel_save_kill_bench --rounds 300 --named

# Builds the libFuzzer targets with clang; run one with e.g. build-fuzz/fuzz/fuzz_gesture_package.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
