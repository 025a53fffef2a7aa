// Starts the desktop program without a file, as a whole process, in an X server of its own
// (Xvfb), and measures the time from the start of the process until its main window is mapped;
// the same for a minimal Qt program that only shows a QMainWindow, and for one that shows a
// main window furnished the plain Qt way with the kinds of bars and windows the program's has.
// Prints the median and the fastest start of each and the median of the rounds' ratios (a round
// starts each once, so a machine whose speed drifts moves all three alike). The program starts
// without its splash (--no-splash), which would otherwise stand for a set time before the main
// window.
//
// Then the hand-over: a first start with a package, to its main window mapped, against a second
// start with another package, to the first program's main window named after that package (the
// second start hands it over and ends). A hand-over should take well under twice a first start;
// one that takes longer waits for something.
//
//   korvel_start_bench [--rounds N] [--program PATH] [--minimal PATH]
//
// Each empty start gets fresh runtime and settings folders, so that every start becomes the
// program (none hands over to an earlier one) and none reads another's settings; each round of
// the hand-over gets folders of its own. All of them share one session bus of the benchmark's
// own, as the programs of a desktop session do.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

#include "BenchPackages.h"
#include "ReportingDaemon.h"
#include "SessionBus.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
            bool quiet) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> names;
    for (const std::string& setting : extraEnvironment) {
        names.push_back(setting.substr(0, setting.find('=') + 1));
    }
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const bool replaced = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return std::strncmp(*e, n.c_str(), n.size()) == 0;
        });
        if (!replaced) {
            envp.push_back(*e);
        }
    }
    for (const std::string& setting : extraEnvironment) {
        envp.push_back(const_cast<char*>(setting.c_str()));
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return -1;
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// An X server of its own: Xvfb on the first free display it finds.
struct XServer {
    korvel::bench::ReportingDaemon server{
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}};
    std::string display = server.Line().empty() ? std::string() : ":" + server.Line();
};

// The next event of @p x, waiting for it until @p giveUp; false when none came by then.
bool NextEvent(Display* x, Clock::time_point giveUp, XEvent& event) {
    while (!XPending(x)) {
        if (Clock::now() >= giveUp) {
            return false;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(x), &readable);
        timeval wait{0, 100'000};
        select(ConnectionNumber(x) + 1, &readable, nullptr, nullptr, &wait);
    }
    XNextEvent(x, &event);
    return true;
}

void SkipPendingEvents(Display* x) {
    while (XPending(x)) {
        XEvent skipped;
        XNextEvent(x, &skipped);
    }
}

// A process started and the first top-level window it mapped.
struct Started {
    pid_t pid = -1;
    std::optional<double> seconds; // from the start of the process until the map
    Window window = None;
};

// Starts @p args and waits up to 20 s for a top-level window of it to map; the process runs on.
Started StartToWindow(Display* x, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment) {
    SkipPendingEvents(x);
    const Clock::time_point start = Clock::now();
    Started started;
    started.pid = Spawn(args, environment, true);
    if (started.pid < 0) {
        return started;
    }
    const Clock::time_point giveUp = start + std::chrono::seconds(20);
    XEvent event;
    while (!started.seconds && NextEvent(x, giveUp, event)) {
        if (event.type == MapNotify && !event.xmap.override_redirect) {
            started.seconds = std::chrono::duration<double>(Clock::now() - start).count();
            started.window = event.xmap.window;
        }
    }
    return started;
}

// The seconds from the start of @p args until a top-level window of it is mapped.
std::optional<double> TimeToWindow(Display* x, const std::vector<std::string>& args,
                                   const std::vector<std::string>& environment) {
    const Started started = StartToWindow(x, args, environment);
    if (started.pid >= 0) {
        Stop(started.pid);
    }
    return started.seconds;
}

// The name @p window shows (_NET_WM_NAME, UTF-8), or empty.
std::string WindowName(Display* x, Window window) {
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(x, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (type == utf8 && format == 8) {
            text.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return text;
}

// The seconds from the start of @p args until @p window (another program's, watched for
// property changes) is named @p name; nothing when that took over 20 s, or when the start did
// not end with status 0 (it did not hand its files over).
std::optional<double> TimeToName(Display* x, Window window, const std::string& name,
                                 const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment) {
    SkipPendingEvents(x);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(args, environment, true);
    if (pid < 0) {
        return std::nullopt;
    }
    std::optional<double> seconds;
    const Clock::time_point giveUp = start + std::chrono::seconds(20);
    XEvent event;
    while (!seconds && NextEvent(x, giveUp, event)) {
        if (event.type == PropertyNotify && event.xproperty.window == window &&
            WindowName(x, window) == name) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    int status = 0;
    pid_t ended = 0;
    while (ended == 0 && Clock::now() < giveUp) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended < 0 && errno == EINTR) {
            ended = 0;
        } else if (ended == 0) {
            usleep(10'000);
        }
    }
    if (ended != pid) {
        Stop(pid); // still running: it became a program of its own
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return seconds;
}

// What a start gets besides this process's own environment: the X server, its folders and the
// session bus.
std::vector<std::string> Environment(const std::string& display, const fs::path& runtime,
                                     const fs::path& config, const fs::path& cache,
                                     const std::string& busAddress) {
    std::vector<std::string> environment = {
        "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime.string(),
        "XDG_CONFIG_HOME=" + config.string(), "XDG_CACHE_HOME=" + cache.string()};
    if (!busAddress.empty()) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
    }
    return environment;
}

// A window that goes while the benchmark still asks about it is no reason to end.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

struct Figures {
    double median = 0;
    double fastest = 0;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 30;
    std::string program = KORVEL_PROGRAM_PATH;
    std::string minimal = KORVEL_MINIMAL_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--program") == 0) {
            program = argv[i + 1];
        } else if (std::strcmp(argv[i], "--minimal") == 0) {
            minimal = argv[i + 1];
        }
    }
    const XServer server;
    if (server.display.empty()) {
        std::fprintf(stderr, "korvel_start_bench: Xvfb could not be started\n");
        return 1;
    }
    Display* x = XOpenDisplay(server.display.c_str());
    if (!x) {
        std::fprintf(stderr, "korvel_start_bench: cannot open display %s\n", server.display.c_str());
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XFlush(x);

    char pattern[] = "/tmp/korvel-start-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    const korvel::bench::SessionBus bus;
    if (bus.Address().empty()) {
        std::fprintf(stderr, "korvel_start_bench: no dbus-daemon, so each start launches a bus of its own\n");
    }
    std::vector<double> programTimes;
    std::vector<double> minimalTimes;
    std::vector<double> furnishedTimes;
    std::vector<double> minimalRatios;
    std::vector<double> furnishedRatios;
    bool failed = false;
    // One round of each first, not counted: it brings the libraries into the page cache.
    for (int round = -1; round < rounds && !failed; ++round) {
        const fs::path runtime = dir / ("run-" + std::to_string(round + 1));
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const std::vector<std::string> environment =
            Environment(server.display, runtime, dir / "config", dir / "cache", bus.Address());
        // Each start leaves the X server and the system some clearing up after it, which slows
        // the start after it a little: the rounds go through the six orders of the three in
        // turn, which has each follow each of the others as often (also from one round to the
        // next).
        const std::array<std::vector<std::string>, 3> starts{
            {{program, "--no-splash"}, {minimal}, {minimal, "--furnished"}}};
        static constexpr std::array<std::array<std::size_t, 3>, 6> kOrders{
            {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}}};
        std::array<std::optional<double>, starts.size()> times{};
        for (const std::size_t which : kOrders[static_cast<std::size_t>(round + 1) % kOrders.size()]) {
            times[which] = TimeToWindow(x, starts[which], environment);
        }
        const auto& [started, shown, furnished] = times;
        if (!started || !shown || !furnished) {
            std::fprintf(stderr, "korvel_start_bench: %s showed no window\n",
                         started ? minimal.c_str() : program.c_str());
            failed = true;
        } else if (round >= 0) {
            programTimes.push_back(*started);
            minimalTimes.push_back(*shown);
            furnishedTimes.push_back(*furnished);
            minimalRatios.push_back(*started / *shown);
            furnishedRatios.push_back(*started / *furnished);
        }
    }

    // The hand-over, in rounds of its own, again after one not counted.
    std::vector<double> firstTimes;
    std::vector<double> handOverTimes;
    std::vector<double> handOverRatios;
    const fs::path first = dir / "first.zrb";
    const fs::path handed = dir / "handed.zrb";
    if (!failed) {
        korvel::bench::WritePackage(first, korvel::bench::NoiseAnimation(0));
        fs::copy_file(first, handed);
    }
    for (int round = -1; round < rounds && !failed; ++round) {
        const fs::path folder = dir / ("hand-over-" + std::to_string(round + 1));
        const fs::path runtime = folder / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const std::vector<std::string> environment =
            Environment(server.display, runtime, folder / "config", folder / "cache", bus.Address());
        const Started running = StartToWindow(x, {program, "--no-splash", first.string()}, environment);
        std::optional<double> handOver;
        if (running.seconds) {
            XSelectInput(x, running.window, PropertyChangeMask);
            handOver = TimeToName(x, running.window, "Zandro Korvel - handed.zrb", {program, handed.string()},
                                  environment);
            XSelectInput(x, running.window, NoEventMask);
        }
        if (running.pid >= 0) {
            Stop(running.pid);
        }
        if (!running.seconds || !handOver) {
            std::fprintf(stderr, "korvel_start_bench: %s\n",
                         running.seconds ? "a start with a package did not hand it to the running program"
                                         : "a first start with a package showed no window");
            failed = true;
        } else if (round >= 0) {
            firstTimes.push_back(*running.seconds);
            handOverTimes.push_back(*handOver);
            handOverRatios.push_back(*handOver / *running.seconds);
        }
    }
    XCloseDisplay(x);
    fs::remove_all(dir);
    if (failed) {
        return 1;
    }
    const Figures korvel = Summary(programTimes);
    const Figures qt = Summary(minimalTimes);
    const Figures plain = Summary(furnishedTimes);
    std::printf("empty start to the main window mapped, %d rounds (median, fastest)\n", rounds);
    std::printf("  zandro-korvel --no-splash:  %6.1f ms  %6.1f ms\n", korvel.median * 1000,
                korvel.fastest * 1000);
    std::printf("  minimal QMainWindow:        %6.1f ms  %6.1f ms\n", qt.median * 1000, qt.fastest * 1000);
    std::printf("  furnished QMainWindow:      %6.1f ms  %6.1f ms\n", plain.median * 1000,
                plain.fastest * 1000);
    std::printf("  ratio to the minimal window: %.2f x (at most 1.6 x wanted)\n",
                Summary(minimalRatios).median);
    std::printf("  ratio to the furnished one:  %.2f x\n", Summary(furnishedRatios).median);
    const Figures firstStart = Summary(firstTimes);
    const Figures handOver = Summary(handOverTimes);
    std::printf("start with a package to its window in the running program, %d rounds (median, fastest)\n",
                rounds);
    std::printf("  first start to its main window: %6.1f ms  %6.1f ms\n", firstStart.median * 1000,
                firstStart.fastest * 1000);
    std::printf("  hand-over to the running one:   %6.1f ms  %6.1f ms\n", handOver.median * 1000,
                handOver.fastest * 1000);
    std::printf("  ratio to the first start: %.2f x (under 2 x wanted)\n", Summary(handOverRatios).median);
    return 0;
}
