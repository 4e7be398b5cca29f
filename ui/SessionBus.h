#pragma once

#include "ui/SideThread.h"

#include <chrono>
#include <optional>
#include <string>

// What a session bus does when a client greets it: authentication, then the bus's Hello, then the
// first call Qt's accessibility makes.
enum class TBusState {
    Answering,   // it answered the greeting and the call
    Silent,      // it took the connection (or left it waiting), or greeted and then left the call
                 // unanswered, in the time allowed
    Unreachable, // nothing listens there, or it hung up: a client fails at once
    Unknown,     // no address that can be tried here (autolaunch, TCP): left to the client
    Absent,      // no session bus address at all
};

// The address a D-Bus client uses for the session bus: DBUS_SESSION_BUS_ADDRESS, else the user's
// bus socket in XDG_RUNTIME_DIR, else none.
std::optional<std::string> SessionBusAddress();

// Greets the bus at an address in DBUS_SESSION_BUS_ADDRESS's form (";"-separated entries tried in
// order, as a client does), waiting at most `patience` in all. Never blocks beyond it.
TBusState ProbeBus(const std::string& address, std::chrono::milliseconds patience);

// Qt's accessibility bridge connects to the session bus the first time anything asks whether
// accessibility is on (an edit box does, as soon as its text is set), and libdbus waits for the
// bus's answer without end. The probe greets the bus on a thread of its own while Qt starts up; a
// bus found silent is kept out of the program's reach before anything can ask, so that the window
// comes up without it. A bus that answers costs no wait beyond its answer. Without any session bus
// libdbus would start one for the display (dbus-launch), which can take seconds (three where it
// cannot write its note of the bus to a read-only home) and leaves a bus behind that nobody else
// uses; the program does without instead.
class TSessionBusProbe {
public:
    static constexpr std::chrono::milliseconds Patience{1000};

    TSessionBusProbe();
    ~TSessionBusProbe();
    TSessionBusProbe(const TSessionBusProbe&) = delete;
    TSessionBusProbe& operator=(const TSessionBusProbe&) = delete;

    // Waits for the probe (never longer than Patience from its start); if the bus is silent or
    // there is none, points this process's session bus address at nothing, so Qt's connection
    // fails at once and accessibility stays off. A silent bus is said on standard error, in a line
    // that begins with programName. Returns what the bus did.
    TBusState Settle(const char* programName);

private:
    std::optional<std::string> address_;
    TBusState state_ = TBusState::Unknown;
    TSideThread thread_;
};
