#pragma once

// The few local-socket services the single-instance hand-off needs, on POSIX sockets, so a
// second start can deliver its message without any GUI toolkit or display.

#include <cstdint>
#include <string>
#include <vector>

// The path of the socket on which the window of class windowClass and title title listens,
// inside folder. Empty when it would not fit a local socket address.
std::string WindowSocketPath(const std::string& folder, const std::string& windowClass,
                             const std::string& title);

// Whether the process at the other end of the connected local socket fd runs as this user.
bool PeerIsSameUser(int fd);

enum class TSendOutcome {
    NoListener, // nothing listens at the path: no window to deliver to
    Replied,    // the message was delivered and the receiver has replied
    Broken,     // the connection broke before the reply came
};

// Connects to path, sends message and waits, without a time-out, for the receiver's
// one-byte reply or the end of the connection.
TSendOutcome SendAndWaitForReply(const std::string& path, const std::vector<uint8_t>& message);
