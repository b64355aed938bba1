#pragma once

// The few local-socket services the single-instance hand-off needs, on POSIX sockets, so a
// second start can deliver its message without any GUI toolkit or display.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The receiver's two replies: the first as soon as it holds the whole message, the second
// once it has handled it. A receiver may send the second alone. A receiver that ends in order
// before it has handled the message says so instead, at any point.
inline constexpr uint8_t ReplyAcknowledged = 0x06;
inline constexpr uint8_t ReplyHandled = 0x00;
inline constexpr uint8_t ReplyNotHandled = 0x15;

// The socket's file name (without session key or extension) for the window of class
// windowClass and title title.
std::string WindowSocketStem(const std::string& windowClass, const std::string& title);

// A listening socket at path, non-blocking and closed on exec; -1 with errno on failure.
// With replaceStale, whatever is left at path is removed first: only the holder of the
// instance lock may do that, since no live listener can then own it.
int ListenAt(const std::string& path, bool replaceStale);

// Whether the process at the other end of the connected local socket fd runs as this user.
bool PeerIsSameUser(int fd);

// Whether the other end of the connected socket fd has closed it; unread bytes do not count.
bool PeerHasLeft(int fd);

enum class TSendOutcome {
    NoListener,        // nothing accepts connections at the path, or its backlog is full
    Dropped,           // the receiver ended the connection before acknowledging the message
    NoAcknowledgement, // no acknowledgement came by the deadline
    Abandoned,         // acknowledged, then the connection ended before the final reply
    Replied,           // delivered and handled
    NotHandled,        // the receiver ended in order without handling it
};

// Connects to path, sends message and waits for the receiver's acknowledgement until
// ackDeadline (without one: for ever), then, without a time-out, for its final reply.
TSendOutcome SendAndWaitForReply(const std::string& path, const std::vector<uint8_t>& message,
                                 std::optional<std::chrono::steady_clock::time_point> ackDeadline = std::nullopt);
