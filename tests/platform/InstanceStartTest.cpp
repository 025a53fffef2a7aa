#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/InstanceStart.h"
#include "platform/UniqueFd.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using Role = InstanceStart::Role;
using test::TempDir;
using Paths = std::vector<std::filesystem::path>;

// Each test is its own user, as far as the channel can tell: a runtime folder of its own.
class InstanceStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", m_cache.path().c_str(), 1);
    }

    // Runs the window thread's events until every one of @p work is done.
    template <typename T> std::vector<T> Serve(std::vector<std::future<T>>& work) {
        QTimer tick; // wakes the event loop, so that the futures are looked at often
        tick.start(5);
        const QDeadlineTimer deadline(30s);
        const auto allDone = [&] {
            for (auto& w : work) {
                if (w.wait_for(0s) != std::future_status::ready) {
                    return false;
                }
            }
            return true;
        };
        while (!allDone() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        std::vector<T> results;
        for (auto& w : work) {
            results.push_back(w.get());
        }
        return results;
    }

    std::string SocketPath() const { return (m_runtime / "zandro-korvel.socket").string(); }

    TempDir m_runtime;
    TempDir m_cache;
};

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// How a start that ran on another thread ended (its channel, if any, stays on that thread).
struct Settled {
    Role role;
    QString problem;
};

std::future<Settled> SettleAsync(Paths paths, std::chrono::milliseconds patience) {
    return std::async(std::launch::async, [paths, patience] {
        const InstanceStart::Outcome outcome = InstanceStart::Settle(paths, patience);
        return Settled{outcome.role, outcome.problem};
    });
}

TEST_F(InstanceStartTest, OneStartReceivesAndEveryOtherHandsItsFilesToIt) {
    InstanceStart::Outcome first = InstanceStart::Settle({"/first.zrb"});
    ASSERT_EQ(first.role, Role::Receiving);
    ASSERT_TRUE(first.channel && first.channel->IsListening());
    EXPECT_TRUE(first.problem.isEmpty());
    Paths received;
    QObject::connect(first.channel.get(), &InstanceChannel::FilesReceived, [&](const Paths& paths) {
        received.insert(received.end(), paths.begin(), paths.end());
    });

    // More starts at once than the program serves at a time: those turned away come back.
    constexpr int kStarts = 20;
    std::vector<std::future<Settled>> starts;
    Paths sent;
    for (int i = 0; i < kStarts; ++i) {
        sent.push_back("/race/" + std::to_string(i) + ".zrb");
        starts.push_back(SettleAsync({sent.back()}, 20s));
    }
    for (const Settled& settled : Serve(starts)) {
        EXPECT_EQ(settled.role, Role::HandedOver);
        EXPECT_TRUE(settled.problem.isEmpty()) << settled.problem.toStdString();
    }
    std::sort(received.begin(), received.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(received, sent);

    // A start without files runs beside the program, as it always did, and says nothing.
    const auto start = std::chrono::steady_clock::now();
    const InstanceStart::Outcome bare = InstanceStart::Settle({});
    EXPECT_EQ(bare.role, Role::Alone);
    EXPECT_FALSE(bare.channel);
    EXPECT_TRUE(bare.problem.isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);

    // Once the program lets the channel go (it is ending), the next start receives.
    first.channel->Close();
    const InstanceStart::Outcome next = InstanceStart::Settle({"/next.zrb"});
    EXPECT_EQ(next.role, Role::Receiving);
}

// The holder has the channel but runs no event loop yet (it is still making its windows): the
// starts wait for it instead of giving up after one try.
TEST_F(InstanceStartTest, StartsWaitForAProgramStillStarting) {
    InstanceStart::Outcome first = InstanceStart::Settle({});
    ASSERT_EQ(first.role, Role::Receiving);
    Paths received;
    QObject::connect(first.channel.get(), &InstanceChannel::FilesReceived, [&](const Paths& paths) {
        received.insert(received.end(), paths.begin(), paths.end());
    });
    std::vector<std::future<Settled>> starts;
    for (int i = 0; i < 3; ++i) {
        starts.push_back(SettleAsync({"/" + std::to_string(i) + ".zrb"}, 20s));
    }
    std::this_thread::sleep_for(2500ms); // longer than one hand-over waits
    for (auto& s : starts) {
        EXPECT_EQ(s.wait_for(0s), std::future_status::timeout) << "gave up on a program still starting";
    }
    for (const Settled& settled : Serve(starts)) {
        EXPECT_EQ(settled.role, Role::HandedOver);
    }
    EXPECT_EQ(received.size(), 3u);
}

// A holder that never answers (hung) is given up on in time: the start runs on its own and
// says why.
TEST_F(InstanceStartTest, AProgramThatNeverAnswersIsGivenUpInTime) {
    const UniqueFd lock(::open((SocketPath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    const UniqueFd mute(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(SocketPath());
    ASSERT_EQ(::bind(mute.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(mute.get(), 4), 0);

    const auto start = std::chrono::steady_clock::now();
    const InstanceStart::Outcome outcome = InstanceStart::Settle({"/a.zrb"}, 700ms);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.role, Role::Alone);
    EXPECT_FALSE(outcome.channel);
    EXPECT_EQ(outcome.problem, QStringLiteral("the running program does not take files"));
    EXPECT_GE(waited, 650ms);
    EXPECT_LT(waited, 3s);
}

// A holder whose socket was removed under it cannot be reached; the start does not wait out its
// whole patience for a socket that will not come back.
TEST_F(InstanceStartTest, AProgramWithoutItsSocketIsGivenUpOnSoon) {
    const UniqueFd lock(::open((SocketPath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
    const auto start = std::chrono::steady_clock::now();
    const InstanceStart::Outcome outcome = InstanceStart::Settle({"/a.zrb"}, 20s);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.role, Role::Alone);
    EXPECT_EQ(outcome.problem, QStringLiteral("the running program cannot be reached (its socket is gone)"));
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 5s);
}

// A program killed outright leaves its socket and its lock file; neither keeps the next start
// from becoming the program, at once.
TEST_F(InstanceStartTest, AKilledProgramDoesNotStopTheNextStart) {
    const std::string lockPath = SocketPath() + ".lock";
    const sockaddr_un address = AddressOf(SocketPath());
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent may have threads.
        const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || fd < 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0) {
            ::_exit(1);
        }
        const char byte = 'r';
        if (::write(ready[1], &byte, 1) != 1) {
            ::_exit(1); // the parent then sees no byte and fails
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(std::filesystem::exists(SocketPath()));
    ASSERT_TRUE(std::filesystem::exists(lockPath));

    const auto start = std::chrono::steady_clock::now();
    InstanceStart::Outcome outcome = InstanceStart::Settle({"/a.zrb"});
    EXPECT_EQ(outcome.role, Role::Receiving);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    Paths received;
    QObject::connect(outcome.channel.get(), &InstanceChannel::FilesReceived, [&](const Paths& paths) {
        received.insert(received.end(), paths.begin(), paths.end());
    });
    std::vector<std::future<Settled>> next;
    next.push_back(SettleAsync({"/b.zrb"}, 10s));
    EXPECT_EQ(Serve(next).front().role, Role::HandedOver);
    EXPECT_EQ(received, Paths{"/b.zrb"});
}

// Where the channel cannot serve, the start runs on its own and says why in one line.
TEST_F(InstanceStartTest, WithoutAChannelTheStartRunsAloneAndSaysWhy) {
    // Another program runs; this start's names cannot be sent.
    InstanceStart::Outcome first = InstanceStart::Settle({});
    ASSERT_EQ(first.role, Role::Receiving);
    const Paths tooLong = {"/" + std::string(5000, 'x')};
    InstanceStart::Outcome outcome = InstanceStart::Settle(tooLong);
    EXPECT_EQ(outcome.role, Role::Alone);
    EXPECT_FALSE(outcome.channel);
    EXPECT_FALSE(outcome.problem.isEmpty());
    first.channel.reset();

    // No folder fit for the channel: the runtime folder is missing and the fallback is not ours
    // alone.
    ::unsetenv("XDG_RUNTIME_DIR");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const auto fallback = m_cache / (std::string("zandro-korvel-") + host);
    std::filesystem::create_directory(fallback);
    ::chmod(fallback.c_str(), 0755);
    for (const Paths& paths : {Paths{}, Paths{"/a.zrb"}}) {
        outcome = InstanceStart::Settle(paths);
        EXPECT_EQ(outcome.role, Role::Alone);
        EXPECT_FALSE(outcome.channel);
        EXPECT_TRUE(
            outcome.problem.startsWith(QStringLiteral("no channel for handing files to a running program: ")))
            << outcome.problem.toStdString();
        EXPECT_FALSE(outcome.problem.contains(QLatin1Char('\n')));
    }
}

} // namespace
} // namespace korvel
