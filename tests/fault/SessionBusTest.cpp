// The session bus probe against the kinds of bus a desktop can leave behind: a real bus daemon, one
// that never answers, one that greets and then answers no call, nothing at all.
#include "ui/SessionBus.h"
#include "app/Identity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A guard against a hang: the silent cases take the whole of it.
constexpr std::chrono::milliseconds Patience = 1000ms;

class TTempDir {
public:
    TTempDir() {
        char pattern[] = "/tmp/citygrid-bus-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TTempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

int ListeningSocket(const sockaddr_un& address, socklen_t length) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0);
    EXPECT_EQ(listen(fd, 16), 0);
    return fd;
}

// A Unix socket that listens and does to each connection what `serve` does, on a thread of its own.
// Without `serve` it never accepts: the kernel completes the connection and nobody ever answers,
// which is what a stopped bus daemon does.
class TListener {
public:
    TListener(const std::string& path, std::function<void(int)> serve = nullptr) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        Start(address, socklen_t(sizeof address), std::move(serve));
    }
    static std::unique_ptr<TListener> Abstract(const std::string& name) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
        auto listener = std::unique_ptr<TListener>(new TListener);
        listener->Start(address, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()), nullptr);
        return listener;
    }
    ~TListener() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }

private:
    TListener() = default;
    void Start(const sockaddr_un& address, socklen_t length, std::function<void(int)> serve) {
        fd_ = ListeningSocket(address, length);
        if (!serve)
            return;
        thread_ = std::thread([this, serve = std::move(serve)] {
            while (!stop_) {
                const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0)
                    return;
                serve(client);
                close(client);
            }
        });
    }

    int fd_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

void ReadLine(int fd) {
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') {
    }
}

// A real bus daemon of its own, listening at `path`; ready once it has printed its address.
class TBusDaemon {
public:
    explicit TBusDaemon(const std::string& path) {
        int out[2];
        EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string address = "--address=unix:path=" + path;
        const char* argv[] = {"dbus-daemon",     "--session",     "--nofork", "--nopidfile",
                              "--print-address", address.c_str(), nullptr};
        EXPECT_EQ(posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        ReadLine(out[0]);
        close(out[0]);
    }
    ~TBusDaemon() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// A bus that authenticates the client, then sends `messages` as its answers and holds the
// connection until the probe closes it.
std::function<void(int)> Authenticating(std::string messages) {
    return [messages = std::move(messages)](int client) {
        ReadLine(client);
        const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n" + messages;
        EXPECT_GT(write(client, ok.data(), ok.size()), 0);
        char buffer[256];
        while (read(client, buffer, sizeof buffer) > 0) {
        }
    };
}

// A reply of the bus, little-endian: a method return (2) or an error (3) to the call of `serial`,
// with no body and the one header field that names the call it answers.
std::string Reply(char type, char serial) {
    return std::string(
        {'l', type, '\0', '\1', 0, 0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 5, 1, 'u', 0, serial, 0, 0, 0});
}

struct TBusCase {
    const char* name;
    // What listens where, made in the directory given; kept until the probe is done.
    std::function<std::shared_ptr<void>(const std::string& dir)> make;
    // The address probed, from the directory.
    std::function<std::string(const std::string& dir)> address;
    TBusState expected;
};

std::string InDir(const std::string& dir, const char* rest) {
    return "unix:path=" + dir + rest;
}

const TBusCase busCases[] = {
    {"a bus daemon", [](const std::string& d) { return std::make_shared<TBusDaemon>(d + "/bus"); },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Answering},
    {"a bus daemon at an escaped path",
     [](const std::string& d) { return std::make_shared<TBusDaemon>(d + "/b-us"); },
     [](const std::string& d) { return InDir(d, "/b%2dus"); }, TBusState::Answering},
    {"nothing listening first, then a bus daemon",
     [](const std::string& d) { return std::make_shared<TBusDaemon>(d + "/bus"); },
     [](const std::string& d) { return InDir(d, "/none;") + InDir(d, "/bus"); }, TBusState::Answering},
    {"a bus that refuses the mechanism",
     [](const std::string& d) {
         return std::make_shared<TListener>(d + "/bus", [](int client) {
             ReadLine(client);
             const char rejected[] = "REJECTED DBUS_COOKIE_SHA1\r\n";
             EXPECT_GT(write(client, rejected, sizeof rejected - 1), 0);
         });
     },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Answering},
    {"a socket that takes connections and never answers",
     [](const std::string& d) { return std::make_shared<TListener>(d + "/bus"); },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Silent},
    {"a bus that authenticates and never says hello",
     [](const std::string& d) {
         return std::make_shared<TListener>(d + "/bus", [](int client) {
             ReadLine(client);
             const char ok[] = "OK 0123456789abcdef0123456789abcdef\r\n";
             EXPECT_GT(write(client, ok, sizeof ok - 1), 0);
             // Holds the connection until the probe gives up and closes it.
             char buffer[256];
             while (read(client, buffer, sizeof buffer) > 0) {
             }
         });
     },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Silent},
    {"a bus that says hello and then answers no call",
     [](const std::string& d) {
         return std::make_shared<TListener>(d + "/bus", Authenticating(Reply(2, 1)));
     },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Silent},
    {"a bus that says hello and refuses the call",
     [](const std::string& d) {
         return std::make_shared<TListener>(d + "/bus", Authenticating(Reply(2, 1) + Reply(3, 2)));
     },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Answering},
    {"an abstract socket that never answers",
     [](const std::string& d) { return TListener::Abstract(d.substr(5) + "-abstract"); },
     [](const std::string& d) { return "unix:abstract=" + d.substr(5) + "-abstract"; }, TBusState::Silent},
    {"nothing at the path", [](const std::string&) { return nullptr; },
     [](const std::string& d) { return InDir(d, "/none"); }, TBusState::Unreachable},
    {"a socket that hangs up at once",
     [](const std::string& d) { return std::make_shared<TListener>(d + "/bus", [](int) {}); },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Unreachable},
    {"a TCP address", [](const std::string&) { return nullptr; },
     [](const std::string&) { return std::string("tcp:host=localhost,port=1"); }, TBusState::Unknown},
    {"autolaunch", [](const std::string&) { return nullptr; },
     [](const std::string&) { return std::string("autolaunch:"); }, TBusState::Unknown},
    {"a unix entry without a socket's path", [](const std::string&) { return nullptr; },
     [](const std::string&) { return std::string("unix:tmpdir=/tmp"); }, TBusState::Unknown},
    {"a broken escape", [](const std::string&) { return nullptr; },
     [](const std::string& d) { return InDir(d, "/b%zzus"); }, TBusState::Unknown},
};

class ProbeBusTest : public ::testing::TestWithParam<TBusCase> {};

TEST_P(ProbeBusTest, TellsWhatTheBusDid) {
    const TBusCase& row = GetParam();
    const TTempDir dir;
    const std::shared_ptr<void> bus = row.make(dir.Path());
    EXPECT_EQ(ProbeBus(row.address(dir.Path()), Patience), row.expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Buses, ProbeBusTest, ::testing::ValuesIn(busCases),
                         [](const ::testing::TestParamInfo<TBusCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

// Sets and restores the variables the probe reads.
class TEnvironment {
public:
    TEnvironment(const std::optional<std::string>& address, const std::optional<std::string>& runtime) {
        Set("DBUS_SESSION_BUS_ADDRESS", address);
        Set("XDG_RUNTIME_DIR", runtime);
        Set("AT_SPI_BUS_ADDRESS", std::nullopt);
    }
    ~TEnvironment() {
        for (const auto& [name, value] : saved_)
            Set(name, value);
    }
    static std::optional<std::string> Get(const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

private:
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (saved_.size() < 3)
            saved_.emplace_back(name, Get(name.c_str()));
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(SessionBusAddress, IsTheVariableElseTheUsersBusSocketElseNone) {
    const TTempDir dir;
    const TTempDir withBus;
    const TListener socket(withBus.Path() + "/bus");
    const TTempDir withFile;
    close(open((withFile.Path() + "/bus").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    struct Row {
        std::optional<std::string> address, runtime;
        std::optional<std::string> expected;
    } rows[] = {
        {"unix:path=/run/user/1000/bus", withBus.Path(), "unix:path=/run/user/1000/bus"},
        {std::nullopt, withBus.Path(), "unix:path=" + withBus.Path() + "/bus"},
        {"", withBus.Path(), "unix:path=" + withBus.Path() + "/bus"},
        {std::nullopt, dir.Path(), std::nullopt},
        {std::nullopt, withFile.Path(), std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        const TEnvironment environment(row.address, row.runtime);
        EXPECT_EQ(SessionBusAddress(), row.expected)
            << row.address.value_or("(unset)") << " with " << row.runtime.value_or("(unset)");
    }
}

// The probe as the program runs it, on the variables it reads: what it leaves in
// DBUS_SESSION_BUS_ADDRESS and what it says.
struct TProbeCase {
    const char* name;
    // What listens where, made in the directory given; kept until the probe is done.
    std::function<std::shared_ptr<void>(const std::string& dir)> make;
    // The address the variable holds, from the directory; none: the variable is unset and the
    // directory is the user's runtime directory.
    std::function<std::optional<std::string>(const std::string& dir)> address;
    TBusState expected;
    // Whether the probe gives the bus up, saying so on standard error.
    bool said;
    // Whether the address becomes "disabled:", so that Qt's connection fails at once.
    bool disabled;
};

const TProbeCase probeCases[] = {
    {"ASilentBusIsReplacedByNoneAndSaidOnStandardError",
     [](const std::string& d) { return std::make_shared<TListener>(d + "/bus"); },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Silent, true, true},
    {"ABusDaemonIsLeftAsItIsAndNothingIsSaid",
     [](const std::string& d) { return std::make_shared<TBusDaemon>(d + "/bus"); },
     [](const std::string& d) { return InDir(d, "/bus"); }, TBusState::Answering, false, false},
    {"WithoutAnyBusNoneIsStartedAndNothingIsSaid", [](const std::string&) { return nullptr; },
     [](const std::string&) { return std::nullopt; }, TBusState::Absent, false, true},
    {"NothingListeningIsLeftToTheClientThatFailsAtOnce", [](const std::string&) { return nullptr; },
     [](const std::string& d) { return InDir(d, "/none"); }, TBusState::Unreachable, false, false},
};

class SessionBusProbe : public ::testing::TestWithParam<TProbeCase> {};

TEST_P(SessionBusProbe, SettlesOnWhatTheBusDid) {
    const TProbeCase& row = GetParam();
    const TTempDir dir;
    const std::shared_ptr<void> bus = row.make(dir.Path());
    const std::optional<std::string> address = row.address(dir.Path());
    const TEnvironment environment(address, address ? std::nullopt : std::optional(dir.Path()));
    testing::internal::CaptureStderr();
    TSessionBusProbe probe;
    EXPECT_EQ(probe.Settle(ProgramIdentity.name), row.expected);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              row.said ? "citygrid: the session bus (" + address.value_or("") +
                             ") did not answer within 1 s; the program goes on without it, out of reach of "
                             "screen readers.\n"
                       : "");
    EXPECT_EQ(TEnvironment::Get("DBUS_SESSION_BUS_ADDRESS"),
              row.disabled ? std::optional<std::string>("disabled:") : address);
}

INSTANTIATE_TEST_SUITE_P(Buses, SessionBusProbe, ::testing::ValuesIn(probeCases),
                         [](const ::testing::TestParamInfo<TProbeCase>& info) { return info.param.name; });

} // namespace
