#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/InstanceChannel.h"
#include "platform/UniqueFd.h"
#include "support/HandOverBytes.h"
#include "support/ServeInNestedLoop.h"
#include "support/TempDir.h"

namespace korvel {
namespace {

// The channel's socket path, or empty when no folder safe for it can be had.
QString SocketPathOrNone() {
    const auto path = InstanceChannel::SocketPath();
    return path ? *path : QString();
}

using namespace std::chrono_literals;
using test::BadRequests;
using test::Be32;
using test::kTakenReply;
using test::Request;
using test::ServeInNestedLoop;
using test::TempDir;
using Paths = std::vector<std::filesystem::path>;

constexpr uid_t kNobody = 65534;

// The bytes of @p paths: paths compare equal part by part, so "/a//b" would pass for "/a/b".
std::vector<std::string> Bytes(const Paths& paths) {
    std::vector<std::string> bytes;
    for (const std::filesystem::path& path : paths) {
        bytes.push_back(path.native());
    }
    return bytes;
}

QString Str(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// This machine's name, as the fallback folder's name carries it.
std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Points the channel at a fresh private folder of this test's own (each test is its own process),
// and its fallback at a cache folder of the test's own.
class InstanceChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", m_cache.path().c_str(), 1);
    }

    // Runs the window thread's events until @p work, running on another thread, is done.
    template <typename T> T Serve(std::future<T> work) {
        QTimer tick; // wakes the event loop, so that the future is looked at often
        tick.start(5);
        const QDeadlineTimer deadline(20s);
        while (work.wait_for(0s) != std::future_status::ready && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return work.get();
    }

    bool HandOverServed(const Paths& paths, int timeoutMs = 2000) {
        return Serve(
            std::async(std::launch::async, [=] { return InstanceChannel::HandOver(paths, timeoutMs); }));
    }

    TempDir m_runtime;
    TempDir m_cache;
};

// What a hand-written client saw of the receiver.
struct Exchange {
    bool connected = false;
    std::string reply;
    bool closedByPeer = false;
};

UniqueFd ConnectTo(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    return fd;
}

// Sends @p bytes as they are and collects what comes back until the receiver closes or @p wait ends.
Exchange RawExchange(const std::string& path, const std::string& bytes, std::chrono::milliseconds wait = 3s) {
    Exchange result;
    const UniqueFd fd = ConnectTo(path);
    result.connected = fd.valid();
    if (!fd.valid()) {
        return result;
    }
    // The receiver may hang up halfway; that is what some cases expect.
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    const QDeadlineTimer deadline(wait);
    while (!deadline.hasExpired()) {
        pollfd p{fd.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.remainingTime())) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n <= 0) {
            result.closedByPeer = true;
            break;
        }
        result.reply.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

TEST_F(InstanceChannelTest, HandsOverPathsExactlyAsGiven) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    const QString socketPath = SocketPathOrNone();
    EXPECT_EQ(socketPath, Str(m_runtime / "zandro-korvel.socket"));
    std::vector<Paths> received;
    QObject::connect(&channel, &InstanceChannel::FilesReceived,
                     [&](const Paths& p) { received.push_back(p); });

    const Paths paths = {
        "/home/ana/My Gestures/wave hello.zrb",   "/home/ana/line\nbreak.zrb",
        "/home/ana/Übungen/ça va – 日本語 😀.zrb", "/home/ana/$(rm -rf ~); `id` '\"*.zrb",
        "/relative/../stays as sent/./x.zrb",     "//doubled//slashes/.zrb",
    };
    EXPECT_TRUE(HandOverServed(paths));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(Bytes(received[0]), Bytes(paths));

    // A request close to the size limit arrives in many pieces and is taken all the same.
    Paths many;
    for (int i = 0; i < 260; ++i) {
        many.emplace_back("/" + std::string(3990, char('a' + i % 26)) + std::to_string(i));
    }
    ASSERT_GT(InstanceChannel::EncodeRequest(many)->size(), 1000 * 1000);
    EXPECT_TRUE(HandOverServed(many));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(Bytes(received[1]), Bytes(many));
}

TEST_F(InstanceChannelTest, HandOverFailsQuicklyWhenNoProgramAnswers) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceChannel::HandOver({"/a.zrb"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);

    // A program that accepts the connection but never confirms: the sender gives up in time and
    // does not pretend the files were taken.
    const UniqueFd mute(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (m_runtime / "zandro-korvel.socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(mute.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(mute.get(), 4), 0);
    const auto muteStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(InstanceChannel::HandOver({"/a.zrb"}, 300));
    const auto waited = std::chrono::steady_clock::now() - muteStart;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 2s);
}

TEST_F(InstanceChannelTest, AStaleSocketIsTakenOverAndALiveOneIsNot) {
    // A program that ended without cleaning up leaves its socket file behind.
    const std::string path = (m_runtime / "zandro-korvel.socket").string();
    {
        const UniqueFd dead(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(dead.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(InstanceChannel::HandOver({"/a.zrb"}));

    auto first = std::make_unique<InstanceChannel>();
    ASSERT_TRUE(first->Listen());
    int firstGot = 0, secondGot = 0;
    QObject::connect(first.get(), &InstanceChannel::FilesReceived, [&] { ++firstGot; });

    // A second start finds the first one alive: it must neither listen nor take the name away.
    InstanceChannel second;
    QObject::connect(&second, &InstanceChannel::FilesReceived, [&] { ++secondGot; });
    EXPECT_FALSE(second.Listen());
    EXPECT_FALSE(second.IsListening());
    EXPECT_TRUE(HandOverServed({"/b.zrb"}));
    EXPECT_EQ(firstGot, 1);
    EXPECT_EQ(secondGot, 0);

    // Once the first has ended, the next start gets the channel.
    first.reset();
    EXPECT_TRUE(second.Listen());
    EXPECT_TRUE(HandOverServed({"/c.zrb"}));
    EXPECT_EQ(secondGot, 1);
}

TEST_F(InstanceChannelTest, HostileRequestsAreDroppedAndTheChannelKeepsWorking) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    int received = 0;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&] { ++received; });
    const std::string path = SocketPathOrNone().toStdString();

    const std::string valid = Request({"/a.zrb"});
    const std::string overLimit =
        std::string("ZKOP\x01", 5) + Be32(InstanceChannel::kMaxRequestBytes - 9 + 1);
    // Besides the malformed requests, one over the limit that goes on sending.
    std::vector<test::BadRequest> cases = BadRequests();
    cases.push_back({"over the limit, streamed", overLimit + std::string(2 * 1024 * 1024, 'x')});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange =
            Serve(std::async(std::launch::async, [&] { return RawExchange(path, c.bytes); }));
        EXPECT_TRUE(exchange.connected);
        EXPECT_EQ(exchange.reply, "");
        EXPECT_TRUE(exchange.closedByPeer);
        EXPECT_EQ(received, 0);
    }
    // The hand-made request is the one HandOver sends, and it is taken.
    EXPECT_EQ(InstanceChannel::EncodeRequest({"/a.zrb"})->toStdString(), valid);
    const Exchange taken = Serve(std::async(std::launch::async, [&] { return RawExchange(path, valid); }));
    EXPECT_EQ(taken.reply, kTakenReply);
    EXPECT_EQ(received, 1);
    EXPECT_TRUE(HandOverServed({"/b.zrb"}));
    EXPECT_EQ(received, 2);
}

// Paths travel as the file system's bytes: a name that is not UTF-8 arrives as the same bytes.
TEST_F(InstanceChannelTest, NamesThatAreNotUtf8ArriveByteForByte) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    Paths got;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&](const Paths& files) { got = files; });
    const std::string latin1 = "/tmp/bad\xFF\xFEname \xE9.zrb";
    EXPECT_EQ(InstanceChannel::EncodeRequest({latin1})->toStdString(), Request({latin1}));
    ASSERT_TRUE(HandOverServed({latin1}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.front().native(), latin1);
}

TEST_F(InstanceChannelTest, AStalledSenderIsCutOff) {
    InstanceChannel channel;
    channel.SetPeerTimeout(200ms);
    ASSERT_TRUE(channel.Listen());
    int received = 0;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&] { ++received; });
    const std::string path = SocketPathOrNone().toStdString();

    // Half a request, then nothing; and a connection that never sends at all.
    const std::string half = Request({"/a.zrb"}).substr(0, 12);
    for (const std::string& bytes : {half, std::string()}) {
        const auto start = std::chrono::steady_clock::now();
        const Exchange exchange =
            Serve(std::async(std::launch::async, [&] { return RawExchange(path, bytes, 5s); }));
        EXPECT_TRUE(exchange.closedByPeer);
        EXPECT_EQ(exchange.reply, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    }
    EXPECT_EQ(received, 0);
    EXPECT_TRUE(HandOverServed({"/b.zrb"}));
    EXPECT_EQ(received, 1);
}

TEST_F(InstanceChannelTest, HandOverSendsNothingItMayNotSend) {
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    int received = 0;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&] { ++received; });

    const Paths tooMuch(300, "/" + std::string(4000, 'x'));
    const Paths refused[] = {
        {},
        {"/a.zrb", "b.zrb"},
        {":/resource.zrb"},
        {std::string("/a\0b.zrb", 8)},
        {"/" + std::string(InstanceChannel::kMaxPathBytes, 'x')},
        tooMuch,
    };
    for (const Paths& paths : refused) {
        EXPECT_FALSE(InstanceChannel::EncodeRequest(paths).has_value());
        EXPECT_FALSE(HandOverServed(paths));
    }
    EXPECT_EQ(received, 0);
}

// Connections that ended give their place back at once, even while a nested loop runs (a message
// box's for a handed-over file, say), where deferred deletion would wait for that loop to end.
TEST_F(InstanceChannelTest, EndedConnectionsFreeTheirPlaceWhateverLoopRuns) {
    InstanceChannel channel;
    channel.SetPeerTimeout(100ms);
    ASSERT_TRUE(channel.Listen());
    const std::string path = SocketPathOrNone().toStdString();
    constexpr int kMoreThanServedAtOnce = 12;

    int received = 0;
    std::vector<bool> stalledCutOff;
    std::vector<bool> nestedTaken;
    int depth = 0;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&](const Paths& paths) {
        ++received;
        if (paths.front() == "/first.zrb") {
            // Inside the first file's loop: senders that stall, each one served (not turned away at
            // once) and cut off when its time is up.
            for (int i = 0; i < kMoreThanServedAtOnce; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const Exchange exchange = ServeInNestedLoop(
                    std::async(std::launch::async, [&] { return RawExchange(path, {}, 5s); }));
                stalledCutOff.push_back(exchange.closedByPeer &&
                                        std::chrono::steady_clock::now() - start >= 90ms);
            }
        }
        // Each file keeps its loop up while the next one is handed over.
        if (++depth <= kMoreThanServedAtOnce) {
            const bool taken = ServeInNestedLoop(
                std::async(std::launch::async, [] { return InstanceChannel::HandOver({"/nested.zrb"}); }));
            nestedTaken.push_back(taken);
        }
    });
    EXPECT_TRUE(HandOverServed({"/first.zrb"}));
    EXPECT_EQ(stalledCutOff, std::vector<bool>(kMoreThanServedAtOnce, true));
    EXPECT_EQ(nestedTaken, std::vector<bool>(kMoreThanServedAtOnce, true));
    EXPECT_EQ(received, 1 + kMoreThanServedAtOnce);
}

// Each folder rule, with the fallback folder placed in a cache folder of the test's own.
TEST_F(InstanceChannelTest, TheSocketLivesOnlyInAFolderPrivateToTheUser) {
    TempDir tmp;
    ::setenv("XDG_CACHE_HOME", tmp.path().c_str(), 1);
    const auto fallback = tmp / ("zandro-korvel-" + HostName());
    const QString fallbackSocket = Str(fallback / "zandro-korvel.socket");
    const auto modeOf = [](const std::filesystem::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    };
    const auto resetFallback = [&] { std::filesystem::remove_all(fallback); };

    EXPECT_EQ(SocketPathOrNone(), Str(m_runtime / "zandro-korvel.socket"));
    ::setenv("XDG_RUNTIME_DIR", (m_runtime.path().string() + "//").c_str(), 1);
    EXPECT_EQ(SocketPathOrNone(), Str(m_runtime / "zandro-korvel.socket"));
    EXPECT_FALSE(std::filesystem::exists(fallback));

    // Runtime folders that are not to be trusted: the program's own folder is used instead.
    std::filesystem::create_directory(m_runtime / "open");
    ::chmod((m_runtime / "open").c_str(), 0777);
    std::filesystem::create_directory(m_runtime / "private");
    ::chmod((m_runtime / "private").c_str(), 0700);
    std::filesystem::create_directory_symlink(m_runtime / "private", m_runtime / "link");
    const std::string tooLong = (m_runtime / std::string(100, 'd')).string();
    std::filesystem::create_directory(tooLong);
    ::chmod(tooLong.c_str(), 0700);
    const struct {
        const char* name;
        std::optional<std::string> value; // nothing: unset
    } untrusted[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"relative", "run/user"},
        {"missing", "/nonexistent/run"},
        {"world-writable", (m_runtime / "open").string()},
        {"a link", (m_runtime / "link").string()},
        {"too long for a socket address", tooLong},
    };
    for (const auto& c : untrusted) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        resetFallback();
        EXPECT_EQ(SocketPathOrNone(), fallbackSocket);
        EXPECT_EQ(modeOf(fallback), 0700u);
    }

    // A folder we make is 0700 whatever the umask.
    ::unsetenv("XDG_RUNTIME_DIR");
    resetFallback();
    const mode_t oldMask = ::umask(0277);
    EXPECT_EQ(SocketPathOrNone(), fallbackSocket);
    ::umask(oldMask);
    EXPECT_EQ(modeOf(fallback), 0700u);

    // A fallback folder that is not plainly ours is refused, and left as it is.
    resetFallback();
    std::filesystem::create_directory(fallback);
    ::chmod(fallback.c_str(), 0755);
    EXPECT_EQ(SocketPathOrNone(), QString());
    EXPECT_EQ(modeOf(fallback), 0755u);
    InstanceChannel channel;
    EXPECT_FALSE(channel.Listen());
    EXPECT_FALSE(InstanceChannel::HandOver({"/a.zrb"}));

    resetFallback();
    std::filesystem::create_directory_symlink(m_runtime / "private", fallback);
    EXPECT_EQ(SocketPathOrNone(), QString());

    resetFallback();
    test::WriteBytes(fallback, {'x'});
    EXPECT_EQ(SocketPathOrNone(), QString());

    if (::geteuid() == 0) {
        // Folders of another user, runtime and fallback alike.
        resetFallback();
        std::filesystem::create_directory(m_runtime / "theirs");
        ::chmod((m_runtime / "theirs").c_str(), 0700);
        ASSERT_EQ(::chown((m_runtime / "theirs").c_str(), kNobody, kNobody), 0);
        ::setenv("XDG_RUNTIME_DIR", (m_runtime / "theirs").c_str(), 1);
        EXPECT_EQ(SocketPathOrNone(), fallbackSocket);
        ::unsetenv("XDG_RUNTIME_DIR");
        ASSERT_EQ(::chown(fallback.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(SocketPathOrNone(), QString());
    }
}

// Without a runtime folder the channel lives in the user's own cache folder, where no other user
// can prepare a folder first, as anyone can in the shared temporary folder.
TEST_F(InstanceChannelTest, WithoutARuntimeFolderTheChannelLivesInTheUsersCache) {
    ::unsetenv("XDG_RUNTIME_DIR");
    TempDir tmp;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const auto squatted = tmp / ("korvel-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(squatted);
    ::chmod(squatted.c_str(), 0755);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(squatted.c_str(), kNobody, kNobody), 0);
    }
    TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::string folderName = "zandro-korvel-" + HostName();

    const struct {
        const char* name;
        std::optional<std::string> cacheHome; // nothing: unset
        std::filesystem::path folder;
    } cases[] = {
        {"cache folder set", m_cache.path().string(), m_cache / folderName},
        {"cache folder set but missing", (home / "made/for/it").string(), home / "made/for/it" / folderName},
        {"relative cache folder, which is ignored", "cache", home / ".cache" / folderName},
        {"no cache folder", std::nullopt, home / ".cache" / folderName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cacheHome) {
            ::setenv("XDG_CACHE_HOME", c.cacheHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        std::filesystem::remove_all(home / ".cache");
        std::filesystem::remove_all(home / "made");
        EXPECT_EQ(SocketPathOrNone(), Str(c.folder / "zandro-korvel.socket"));
        // Every folder made on the way is the user's alone, whatever the umask.
        for (auto folder = c.folder; folder != home.path() && folder != m_cache.path();
             folder = folder.parent_path()) {
            struct stat st {};
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        }
        InstanceChannel channel;
        ASSERT_TRUE(channel.Listen());
        int received = 0;
        QObject::connect(&channel, &InstanceChannel::FilesReceived, [&] { ++received; });
        EXPECT_TRUE(HandOverServed({"/a.zrb"}));
        EXPECT_EQ(received, 1);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(squatted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(InstanceChannelTest, AnotherUsersRequestIsRefused) {
    // Our own peers pass; a descriptor that is no socket does not.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const UniqueFd a(pair[0]), b(pair[1]);
    EXPECT_TRUE(InstanceChannel::PeerIsCurrentUser(a.get()));
    const UniqueFd file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(InstanceChannel::PeerIsCurrentUser(file.get()));
    EXPECT_FALSE(InstanceChannel::PeerIsCurrentUser(-1));

    if (::geteuid() != 0) {
        GTEST_SKIP() << "a process of another user can only be made as root";
    }
    InstanceChannel channel;
    ASSERT_TRUE(channel.Listen());
    int received = 0;
    QObject::connect(&channel, &InstanceChannel::FilesReceived, [&] { ++received; });
    const std::string path = SocketPathOrNone().toStdString();
    // Suppose the folder's protection failed: the other user reaches the socket, and the check
    // of its user id is all that is left.
    ASSERT_EQ(::chmod(m_runtime.path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

    enum ChildResult { kRefused = 10, kAnswered, kCannotConnect, kCannotSwitchUser };
    const std::string request = Request({"/etc/shadow"});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on: the parent may have threads.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(kCannotSwitchUser);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::_exit(kCannotConnect);
        }
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char byte = 0;
        const bool answered = ::poll(&p, 1, 5000) > 0 && ::recv(fd, &byte, 1, 0) > 0;
        ::_exit(answered ? kAnswered : kRefused);
    }
    const int status = Serve(std::async(std::launch::async, [child] {
        int s = 0;
        ::waitpid(child, &s, 0);
        return s;
    }));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotSwitchUser) {
        GTEST_SKIP() << "cannot switch to another user here";
    }
    EXPECT_EQ(WEXITSTATUS(status), kRefused);
    EXPECT_EQ(received, 0);
    ASSERT_EQ(::chmod(m_runtime.path().c_str(), 0700), 0); // else the sender would not use it
    EXPECT_TRUE(HandOverServed({"/a.zrb"}));
    EXPECT_EQ(received, 1);
}

} // namespace
} // namespace korvel
