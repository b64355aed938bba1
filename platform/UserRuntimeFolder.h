#pragma once

// The per-user private folder for the single-instance lock and the hand-off socket.

#include <optional>
#include <string>

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user that no one else
// may enter (0700); otherwise /tmp/tarnix-tileset-viewer-<uid>, created 0700 and refused when
// it is anything but a private folder of this user. TMPDIR plays no part, since it differs
// between launchers and the two starts must meet in the same place. Empty when no private
// folder can be had; error then says why.
std::optional<std::string> UserRuntimeFolder(std::string* error = nullptr);

// True when path is a real folder (not a link) owned by this user with no access for others.
bool IsPrivateFolder(const std::string& path);

// The longest path a local socket may have (sun_path less its terminating zero).
std::size_t MaxLocalSocketPath();
