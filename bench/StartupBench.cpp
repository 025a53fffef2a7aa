// Starting the program, as a user does, under an X server of its own (Xvfb): the time from the
// start of the process until its main window maps, with nothing, a 3 MB or a 30 MB package on
// the command line, and a minimal Qt main window (korvel_minimal_main_window) for comparison; and the peak
// memory of the process over 1.5 s after the map (frames decoding and playing), with the 30 MB package
// against an empty start.
//
// The map is seen as X sees it: a MapNotify on the root window (no window manager runs, and
// --no-splash keeps the splash from mapping first). Each start gets folders of its own for
// settings and the single-instance channel, and ends (SIGTERM) before the next begins. All of
// them share one session bus of the benchmark's own, as the programs of a desktop session do.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "BenchPackages.h"
#include "ReportingDaemon.h"
#include "SessionBus.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Xserver {
    std::optional<korvel::bench::ReportingDaemon> server;
    std::string display;
    xcb_connection_t* connection = nullptr;
};

Xserver g_x;
fs::path g_dir;
std::string g_busAddress;
std::map<std::string, std::vector<double>> g_results; // name -> samples

bool StartXserver() {
    const korvel::bench::ReportingDaemon& server = g_x.server.emplace(std::vector<std::string>{
        "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
    if (server.Line().empty()) {
        return false;
    }
    g_x.display = ":" + server.Line();
    g_x.connection = xcb_connect(g_x.display.c_str(), nullptr);
    if (xcb_connection_has_error(g_x.connection)) {
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(g_x.connection)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(g_x.connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(g_x.connection);
    return true;
}

void StopXserver() {
    if (g_x.connection) {
        xcb_disconnect(g_x.connection);
    }
    g_x.server.reset();
}

// Drops the events of earlier starts.
void DrainEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(g_x.connection)) {
        std::free(event);
    }
}

// Waits up to @p timeout for a top-level window to map; false on timeout.
bool WaitForMap(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const int fd = xcb_get_file_descriptor(g_x.connection);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(g_x.connection)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped) {
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left.count()));
    }
}

struct Run {
    double mapMs = 0;
    double peakMb = 0;
    bool ok = false;
};

// Starts @p program with @p args, waits for its window to map, keeps it @p hold longer, ends it.
Run StartOnce(const std::string& program, const std::vector<std::string>& args,
              std::chrono::milliseconds hold) {
    Run run;
    const fs::path home = g_dir / "home";
    fs::remove_all(home);
    fs::create_directories(home / "config");
    fs::create_directories(home / "cache");
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    std::vector<std::string> env = {"DISPLAY=" + g_x.display,
                                    "HOME=" + home.string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string(),
                                    "XDG_CACHE_HOME=" + (home / "cache").string(),
                                    "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
                                    "QT_QPA_PLATFORM=xcb"};
    if (!g_busAddress.empty()) {
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + g_busAddress);
    }
    if (const char* path = std::getenv("PATH")) {
        env.push_back(std::string("PATH=") + path);
    }
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    DrainEvents();
    pid_t pid = -1;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    run.ok = WaitForMap(std::chrono::seconds(20));
    run.mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::this_thread::sleep_for(hold);
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const fs::path& Package(std::size_t megabytes) {
    static std::map<std::size_t, fs::path> made;
    auto& path = made[megabytes];
    if (path.empty()) {
        path = g_dir / ("gesture-" + std::to_string(megabytes) + "mb.zrb");
        korvel::bench::WritePackage(path, korvel::bench::NoiseAnimation(megabytes * 1000 * 1000));
    }
    return path;
}

// One round starts the minimal Qt window, the empty program and the program with the 3 MB and
// with the 30 MB package, one after another. The ratios are taken round by round, so that a
// machine whose speed drifts moves all four of a round alike, and their medians are printed.
// Each start leaves the X server and the system some clearing up after it (most after the
// 30 MB one), which slows the start after it: the rounds go through four orders in turn in which
// each follows each of the others once.
void BM_MainWindowMapRounds(benchmark::State& state) {
    const struct Case {
        std::string name;
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {"minimal-qt", KORVEL_MINIMAL_PATH, {}},
        {"empty", KORVEL_APP_PATH, {"--no-splash"}},
        {"3MB", KORVEL_APP_PATH, {"--no-splash", Package(3).string()}},
        {"30MB", KORVEL_APP_PATH, {"--no-splash", Package(30).string()}},
    };
    static constexpr std::array<std::array<std::size_t, 4>, 4> kOrders{
        {{0, 1, 3, 2}, {1, 2, 0, 3}, {2, 3, 1, 0}, {3, 0, 2, 1}}};
    std::size_t order = 0;
    for (auto _ : state) {
        std::map<std::string, double> round;
        double total = 0;
        for (const std::size_t which : kOrders[order]) {
            const Case& c = cases[which];
            const Run run = StartOnce(c.program, c.args, std::chrono::milliseconds(0));
            if (!run.ok) {
                state.SkipWithError("a window did not map");
                return;
            }
            round[c.name] = run.mapMs;
            total += run.mapMs;
            g_results["map " + c.name].push_back(run.mapMs);
        }
        g_results["ratio empty / minimal Qt"].push_back(round["empty"] / round["minimal-qt"]);
        g_results["ratio 3 MB / empty"].push_back(round["3MB"] / round["empty"]);
        g_results["ratio 30 MB / empty"].push_back(round["30MB"] / round["empty"]);
        state.SetIterationTime(total / 1000.0);
        order = (order + 1) % kOrders.size();
    }
}
BENCHMARK(BM_MainWindowMapRounds)->Iterations(24)->UseManualTime()->Unit(benchmark::kMillisecond);

// state.range(0): the package's megabytes, 0 for an empty start.
void BM_PeakMemory(benchmark::State& state) {
    const long mb = state.range(0);
    std::vector<std::string> args = {"--no-splash"};
    if (mb > 0) {
        args.push_back(Package(static_cast<std::size_t>(mb)).string());
    }
    const std::string name = mb > 0 ? std::to_string(mb) + "MB" : "empty";
    for (auto _ : state) {
        const Run run = StartOnce(KORVEL_APP_PATH, args, std::chrono::milliseconds(1500));
        if (!run.ok) {
            state.SkipWithError("the window did not map");
            break;
        }
        g_results["peak " + name].push_back(run.peakMb);
        state.counters["peak_mb"] = run.peakMb;
    }
    state.SetLabel(name);
}
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(30)->Iterations(3)->Unit(benchmark::kSecond);

void PrintSummary() {
    const auto median = [](const std::string& key) { return Median(g_results[key]); };
    const double empty = median("map empty");
    if (empty > 0) {
        std::printf(
            "main window map, median: minimal Qt %.1f ms, empty %.1f ms, 3 MB %.1f ms, 30 MB %.1f ms\n",
            median("map minimal-qt"), empty, median("map 3MB"), median("map 30MB"));
        std::printf("ratios, median of the rounds': empty / minimal Qt %.2f, 3 MB / empty %.2f, "
                    "30 MB / empty %.2f\n",
                    median("ratio empty / minimal Qt"), median("ratio 3 MB / empty"),
                    median("ratio 30 MB / empty"));
    }
    const double peakEmpty = median("peak empty");
    if (peakEmpty > 0 && !g_results["peak 30MB"].empty()) {
        const double bytes = static_cast<double>(fs::file_size(Package(30))) / (1024.0 * 1024.0);
        const double over = median("peak 30MB") - peakEmpty;
        std::printf(
            "peak memory: empty %.1f MiB, 30 MB package %.1f MiB: %.1f MiB over, %.2f x the package\n",
            peakEmpty, median("peak 30MB"), over, over / bytes);
    }
}

} // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/korvel-startup-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    g_dir = dir;
    if (!StartXserver()) {
        std::fprintf(stderr, "korvel_startup_bench: could not start Xvfb\n");
        StopXserver();
        return 1;
    }
    const korvel::bench::SessionBus bus;
    g_busAddress = bus.Address();
    if (g_busAddress.empty()) {
        std::fprintf(stderr,
                     "korvel_startup_bench: no dbus-daemon, so each start launches a bus of its own\n");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    StopXserver();
    fs::remove_all(g_dir);
    return 0;
}
