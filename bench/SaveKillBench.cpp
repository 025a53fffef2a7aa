// Kills a process with SIGKILL at random moments while it overwrites one file again and again,
// then checks that the file holds one complete version (never a mix, a truncation or nothing)
// and counts the files a killed save left in the folder, right after the kill and after the
// next save there. Writes in KORVEL_BENCH_DIR (default: the current folder), which should be
// on a real disk.
//
//   korvel_save_kill_bench [--rounds N] [--size BYTES] [--named | --in-place]
//
// --named makes the saves use named temporaries, as on file systems without O_TMPFILE.
// --in-place gives the file a second hard link, so that saves write into it in place: not
// atomic by design, this shows how often a kill then tears the file.
// Exits 1 when any file was torn or any leftover survived the next save.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFileWriter.h"

namespace {

namespace fs = std::filesystem;

int NoTmpfile(int dirfd, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return korvel::SystemOpenAt(dirfd, path, flags, mode);
}

// Version v of the file: its number, then bytes that depend on the number and the position.
// Sizes differ from version to version, so a mix of two shows in the length too.
std::vector<std::uint8_t> Version(std::uint64_t v, std::size_t baseSize) {
    std::vector<std::uint8_t> bytes(baseSize + (v % 7) * 4099);
    std::memcpy(bytes.data(), &v, sizeof v);
    for (std::size_t i = sizeof v; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>((v * 131 + i * 7 + (i >> 12)) & 0xFF);
    }
    return bytes;
}

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool IsWhole(const std::vector<std::uint8_t>& bytes, std::size_t baseSize) {
    if (bytes.size() < sizeof(std::uint64_t)) {
        return false;
    }
    std::uint64_t v = 0;
    std::memcpy(&v, bytes.data(), sizeof v);
    return bytes == Version(v, baseSize);
}

struct Leftovers {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

fs::path SecondLink(const fs::path& target) {
    return target.string() + ".link";
}

Leftovers LeftoversBeside(const fs::path& target) {
    Leftovers found;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        if (entry.path() != target && entry.path() != SecondLink(target)) {
            ++found.files;
            std::error_code ec;
            const auto size = fs::file_size(entry.path(), ec);
            found.bytes += ec ? 0 : size;
        }
    }
    return found;
}

[[noreturn]] void SaveForever(const fs::path& target, std::uint64_t first, std::size_t baseSize,
                              const korvel::FileWriteOps& ops) {
    for (std::uint64_t v = first;; ++v) {
        korvel::WriteFileAtomically(target, Version(v, baseSize), ops);
    }
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 300;
    std::size_t baseSize = 4 << 20;
    bool named = false;
    bool inPlace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--size" && i + 1 < argc) {
            baseSize = static_cast<std::size_t>(std::atoll(argv[++i]));
        } else if (arg == "--named") {
            named = true;
        } else if (arg == "--in-place") {
            inPlace = true;
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--size BYTES] [--named | --in-place]\n", argv[0]);
            return 2;
        }
    }
    baseSize = std::max<std::size_t>(baseSize, 64);
    const korvel::FileWriteOps ops =
        named ? korvel::FileWriteOps{.openat = NoTmpfile} : korvel::FileWriteOps{};

    const char* dir = std::getenv("KORVEL_BENCH_DIR");
    const fs::path folder = fs::path(dir ? dir : ".") / "korvel-kill-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / "g.zrb";
    if (!korvel::WriteFileAtomically(target, Version(0, baseSize), ops)) {
        std::fprintf(stderr, "cannot write %s\n", target.c_str());
        return 2;
    }
    if (inPlace) {
        fs::create_hard_link(target, SecondLink(target));
    }

    // One save's duration sets the range of the random kill moments.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        korvel::WriteFileAtomically(target, Version(1, baseSize), ops);
    }
    const auto saveMicros = std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                   .count() /
               5);

    std::mt19937_64 random(std::random_device{}());
    int torn = 0, roundsWithLeftovers = 0, survivingLeftovers = 0;
    Leftovers afterKills;
    std::uint64_t next = 2;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            SaveForever(target, next, baseSize, ops);
        }
        // Anywhere in the first few saves, including their very start.
        const auto delay = static_cast<long long>(random() % static_cast<std::uint64_t>(3 * saveMicros));
        const timespec pause{static_cast<time_t>(delay / 1000000), static_cast<long>(delay % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        next += 1000;

        if (!IsWhole(ReadAll(target), baseSize)) {
            ++torn;
            std::fprintf(stderr, "round %d: torn file\n", round);
        }
        const Leftovers left = LeftoversBeside(target);
        if (left.files > 0) {
            ++roundsWithLeftovers;
            afterKills.files += left.files;
            afterKills.bytes += left.bytes;
        }
        // The next save in the folder, by a process that lives.
        if (!korvel::WriteFileAtomically(target, Version(next++, baseSize), ops)) {
            std::fprintf(stderr, "round %d: the next save failed\n", round);
            ++torn;
        }
        survivingLeftovers += static_cast<int>(LeftoversBeside(target).files);
    }
    fs::remove_all(folder);

    std::printf("%s, %d kills during overwrites of a %zu-byte file (one save: %lld us)\n",
                inPlace ? "in place"
                : named ? "named temporaries"
                        : "unnamed temporaries",
                rounds, baseSize, saveMicros);
    std::printf("torn files: %d\n", torn);
    std::printf("leftovers right after a kill: %zu files, %ju bytes, in %d rounds\n", afterKills.files,
                afterKills.bytes, roundsWithLeftovers);
    std::printf("leftovers after the next save: %d\n", survivingLeftovers);
    return torn == 0 && survivingLeftovers == 0 ? 0 : 1;
}
