#include "ui/SessionBus.h"

#include <QByteArray>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// libdbus fails at once on a transport it does not know, without a system call.
constexpr char NoBusAddress[] = "disabled:";

class TSocket {
public:
    explicit TSocket(int fd)
        : fd_(fd) {}
    ~TSocket() {
        if (fd_ >= 0)
            close(fd_);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// False when the deadline passed first. A hang-up or an error counts as ready: the next read or write
// reports it.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, left.count() > 0 ? int(left.count()) : 0);
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

enum class TIo { Done, TimedOut, Closed };

TIo SendAll(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return TIo::TimedOut;
            continue;
        }
        return TIo::Closed;
    }
    return TIo::Done;
}

// Reads until `complete` holds for what was read.
template <class Complete>
TIo ReceiveUntil(int fd, std::string& into, Clock::time_point deadline, Complete complete) {
    while (!complete(into)) {
        if (!WaitFor(fd, POLLIN, deadline))
            return TIo::TimedOut;
        char buffer[512];
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            into.append(buffer, size_t(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return TIo::Closed;
    }
    return TIo::Done;
}

void Append32(std::string& to, std::uint32_t value) {
    // D-Bus messages say their byte order; this one is little-endian ('l').
    for (int shift = 0; shift < 32; shift += 8)
        to += char((value >> shift) & 0xff);
}

// A method call of the bus itself, with at most one text argument.
std::string BusCall(std::string_view member, std::uint32_t serial, std::string_view argument = {}) {
    std::string fields;
    const auto align = [&fields] {
        // Each field is a struct, aligned to 8 bytes; the array starts at offset 16, itself aligned.
        while (fields.size() % 8 != 0)
            fields += '\0';
    };
    const auto field = [&](char code, char type, std::string_view value) {
        align();
        fields += code;
        fields += '\1';
        fields += type;
        fields += '\0';
        Append32(fields, std::uint32_t(value.size()));
        fields += value;
        fields += '\0';
    };
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', member);
    std::string body;
    if (!argument.empty()) {
        // The body's signature: a signature's length is one byte.
        align();
        fields += std::string_view("\x08\x01g\0\x01s\0", 7);
        Append32(body, std::uint32_t(argument.size()));
        body += argument;
        body += '\0';
    }
    std::string message = {'l', '\1', '\0', '\1'}; // method call, no flags, protocol version 1
    Append32(message, std::uint32_t(body.size()));
    Append32(message, serial);
    Append32(message, std::uint32_t(fields.size()));
    message += fields;
    while (message.size() % 8 != 0)
        message += '\0';
    return message + body;
}

// The bus's Hello, the first message of every client: without its reply a client has no name on
// the bus and libdbus goes on waiting. Then the question Qt's accessibility asks the bus first,
// whether the accessibility bus's launcher is there, which it waits 25 s for: a bus that greets its
// clients and then answers no call would hold the window back as long.
constexpr std::uint32_t HelloSerial = 1;
constexpr std::uint32_t QuestionSerial = 2;

std::string HelloAndQuestion() {
    return BusCall("Hello", HelloSerial) + BusCall("NameHasOwner", QuestionSerial, "org.a11y.Bus");
}

// Whether what the bus sent holds a reply (or an error) to the call of `serial`. A stream that is no
// D-Bus counts as an answer: the bus talks, and the client finds out what it says at once.
bool HasReplyTo(std::string_view received, std::uint32_t serial) {
    constexpr size_t FixedHeader = 16;
    while (received.size() >= FixedHeader) {
        const bool little = received[0] == 'l';
        if (!little && received[0] != 'B')
            return true;
        const auto u32 = [&received, little](size_t at) {
            std::uint32_t value = 0;
            for (int i = 0; i < 4; ++i) {
                const auto byte = std::uint32_t(static_cast<unsigned char>(received[at + size_t(i)]));
                value |= byte << (little ? 8 * i : 8 * (3 - i));
            }
            return value;
        };
        const size_t fieldsEnd = FixedHeader + u32(12);
        const size_t total = (fieldsEnd + 7) / 8 * 8 + u32(4);
        if (received.size() < total)
            return false;
        // A method return (2) or an error (3); its fields name the call it answers (5, a 'u').
        const char type = received[1];
        for (size_t at = FixedHeader; (type == 2 || type == 3) && at + 4 <= fieldsEnd;) {
            const char code = received[at];
            const char kind = received[at + 2];
            at += 4;
            if (kind == 'u' || kind == 's' || kind == 'o')
                at = (at + 3) / 4 * 4;
            if (at + 4 > fieldsEnd)
                break;
            if (kind == 'u' && code == 5 && u32(at) == serial)
                return true;
            at += kind == 'u'   ? 4
                  : kind == 'g' ? 2 + size_t(static_cast<unsigned char>(received[at]))
                                : 5 + u32(at);
            at = (at + 7) / 8 * 8;
        }
        received.remove_prefix(total);
    }
    return false;
}

// Authentication as the user this process runs as, then Hello.
TBusState Greet(int fd, Clock::time_point deadline) {
    std::string uid = std::to_string(getuid());
    std::string request("\0AUTH EXTERNAL ", 15);
    static constexpr char hex[] = "0123456789abcdef";
    for (const char c : uid) {
        request += hex[(unsigned char)c >> 4];
        request += hex[(unsigned char)c & 0xf];
    }
    request += "\r\n";
    const auto state = [](TIo io) {
        return io == TIo::TimedOut ? TBusState::Silent : TBusState::Unreachable;
    };
    if (const TIo io = SendAll(fd, request, deadline); io != TIo::Done)
        return state(io);
    std::string reply;
    const auto line = [](const std::string& text) { return text.find("\r\n") != std::string::npos; };
    if (const TIo io = ReceiveUntil(fd, reply, deadline, line); io != TIo::Done)
        return state(io);
    // A rejection is an answer too: the client goes on to another mechanism with a bus that talks.
    if (reply.rfind("OK ", 0) != 0)
        return TBusState::Answering;
    if (const TIo io = SendAll(fd, "BEGIN\r\n" + HelloAndQuestion(), deadline); io != TIo::Done)
        return state(io);
    // What came after the line is the bus's first message already.
    std::string messages = reply.substr(reply.find("\r\n") + 2);
    const auto answered = [](const std::string& text) { return HasReplyTo(text, QuestionSerial); };
    if (const TIo io = ReceiveUntil(fd, messages, deadline, answered); io != TIo::Done)
        return state(io);
    return TBusState::Answering;
}

// Address values escape bytes as %XX.
std::optional<std::string> Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        char digits[3] = {value[i + 1], value[i + 2], '\0'};
        char* end = nullptr;
        const long byte = std::strtol(digits, &end, 16);
        if (end != digits + 2)
            return std::nullopt;
        out += char(byte);
        i += 2;
    }
    return out;
}

// The socket address of one "unix:" entry with a path or an abstract name; nothing for any other.
std::optional<std::pair<sockaddr_un, socklen_t>> UnixSocketOf(std::string_view entry) {
    constexpr std::string_view transport = "unix:";
    if (entry.substr(0, transport.size()) != transport)
        return std::nullopt;
    entry.remove_prefix(transport.size());
    std::string path;
    bool abstract = false;
    while (!entry.empty()) {
        const size_t comma = entry.find(',');
        const std::string_view pair = entry.substr(0, comma);
        entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = pair.substr(0, equals);
        if (key == "path" || key == "abstract") {
            const std::optional<std::string> value = Unescape(pair.substr(equals + 1));
            if (!value)
                return std::nullopt;
            path = *value;
            abstract = key == "abstract";
        }
    }
    sockaddr_un socketAddress = {};
    socketAddress.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof socketAddress.sun_path)
        return std::nullopt;
    std::memcpy(socketAddress.sun_path + offset, path.data(), path.size());
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return std::make_pair(socketAddress, length);
}

} // namespace

std::optional<std::string> SessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return std::nullopt;
    const std::string socketPath = std::string(runtime) + "/bus";
    struct stat status = {};
    if (stat(socketPath.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != getuid())
        return std::nullopt;
    return "unix:path=" + socketPath;
}

TBusState ProbeBus(const std::string& address, std::chrono::milliseconds patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    std::string_view entries = address;
    while (!entries.empty()) {
        const size_t semicolon = entries.find(';');
        const std::string_view entry = entries.substr(0, semicolon);
        entries = semicolon == std::string_view::npos ? std::string_view() : entries.substr(semicolon + 1);
        if (entry.empty())
            continue;
        const auto socketAddress = UnixSocketOf(entry);
        if (!socketAddress)
            return TBusState::Unknown;
        const TSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (socket.Fd() < 0)
            return TBusState::Unknown;
        if (connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&socketAddress->first),
                    socketAddress->second) != 0) {
            // A full backlog: the bus accepts nobody, and libdbus's blocking connect would wait for it.
            if (errno == EAGAIN)
                return TBusState::Silent;
            // A client tries the next entry.
            continue;
        }
        return Greet(socket.Fd(), deadline);
    }
    return TBusState::Unreachable;
}

TSessionBusProbe::TSessionBusProbe()
    : address_(SessionBusAddress()) {
    // With AT_SPI_BUS_ADDRESS set, the bridge goes straight to that bus and never asks the session bus.
    if (!qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        return;
    if (!address_) {
        state_ = TBusState::Absent;
        return;
    }
    // Without a thread, as if there were no probe: Qt finds what it finds.
    thread_ = TSideThread([this] { state_ = ProbeBus(*address_, Patience); });
}

TSessionBusProbe::~TSessionBusProbe() = default;

TBusState TSessionBusProbe::Settle(const char* programName) {
    thread_.Join();
    if (state_ == TBusState::Silent || state_ == TBusState::Absent)
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(NoBusAddress));
    if (state_ == TBusState::Silent) {
        std::fprintf(stderr,
                     "%s: the session bus (%s) did not answer within %lld s; the program goes on "
                     "without it, out of reach of screen readers.\n",
                     programName, address_->c_str(), static_cast<long long>(Patience.count() / 1000));
        std::fflush(stderr);
    }
    return state_;
}
