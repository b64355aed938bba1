#pragma once

// Where the single-instance lock and the hand-off socket of one graphical session live: a
// private folder of this user that no other user can create or enter first.

#include <cstddef>
#include <optional>
#include <string>

// What the place depends on, read from the environment by SessionPlaceInputs.
struct TSessionPlaceInputs {
    std::string RuntimeFolder; // $XDG_RUNTIME_DIR
    std::string Home;          // $HOME, else the home of the password database
    std::string Session;       // $WAYLAND_DISPLAY, else $DISPLAY, else $XDG_SESSION_ID
    std::string Host;          // the machine's name: a home may be shared between machines
};

// An X display name without its screen number (":0.0" is the display ":0").
std::string XDisplayOf(const std::string& display);

TSessionPlaceInputs SessionPlaceInputs();

struct TInstancePlace {
    std::string Folder;
    std::string LockName;   // the lock's name inside Folder, without ".lock"
    std::string SocketPath; // within MaxLocalSocketPath()
};

// The place for a lock named lockStem and a socket named socketStem, both keyed by the
// session so that each graphical session has its own viewer:
// - $XDG_RUNTIME_DIR when it is an absolute, private folder and the socket's path fits;
// - else HOME/.cache/tarnix-tileset-viewer-HOST, created 0700 and subject to the same checks,
//   the socket named by a short hash of its name when the full name would not fit.
// TMPDIR and /tmp play no part: another user could create the folder there first. Empty when
// no private folder can be had; error then says why.
std::optional<TInstancePlace> InstancePlace(const TSessionPlaceInputs& inputs, const std::string& lockStem,
                                            const std::string& socketStem, std::string* error = nullptr);

// True when path is a real folder (not a link) owned by this user with no access for others.
bool IsPrivateFolder(const std::string& path);

// The longest path a local socket may have (sun_path less its terminating zero).
std::size_t MaxLocalSocketPath();
