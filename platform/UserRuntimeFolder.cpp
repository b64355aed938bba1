/*
 * Turns the session's environment into a folder, a lock name and a socket path. SessionPlaceInputs
 * gathers the environment, and InstancePlace works from those inputs and the file system, trying
 * the runtime folder first and the home cache second. Names are derived without any randomness, so
 * two processes with the same inputs arrive at the same place. IsPrivateFolder decides in both
 * cases whether a folder may be used.
 */
#include "UserRuntimeFolder.h"

#include <string_view>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char HomeCache[] = ".cache";
constexpr char HomeFolderPrefix[] = "tarnix-tileset-viewer";
// File names stay well within NAME_MAX whatever the session is called.
constexpr size_t MaxFileName = 200;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Plain characters as they are, every other byte as _XX, so that no two sessions share a name.
std::string Escaped(const std::string& text)
{
    // ":0" becomes "_3A0". The underscore is not plain, so it is itself written as _5F and cannot
    // be mistaken for the start of an escape.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        if (Plain(c)) {
            out += c;
        } else {
            // char may be signed; without the cast a byte above 127 could give a negative index
            // into hex.
            const auto byte = static_cast<uint8_t>(c);
            out += '_';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

std::string ShortHash(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 1099511628211ull;
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

// stem, keyed by the session; a hash of it when that would make too long a file name.
std::string SessionName(const std::string& stem, const std::string& session)
{
    // The stem is part of what is hashed, so a lock and a socket with different stems keep
    // different names even when both are shortened.
    const std::string name = session.empty() ? stem : stem + "-" + Escaped(session);
    return name.size() <= MaxFileName ? name : "tnx-" + ShortHash(name);
}

bool MakePrivateFolder(const std::string& path, std::string* error)
{
    // An existing entry is accepted here whatever it is; the check that follows turns down a link,
    // a plain file or a folder open to others.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!IsPrivateFolder(path)) {
        if (error)
            *error = path + " is not a private folder of this user";
        return false;
    }
    return true;
}

} // namespace

std::string XDisplayOf(const std::string& display)
{
    // [host]:display[.screen]: the screens of one display are one session.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return display;
    // Searching from the last colon keeps dots in the host name out of it: "a.b:0.1" becomes
    // "a.b:0". A dot not followed by digits alone leaves the name whole.
    const size_t dot = display.find('.', colon);
    if (dot == std::string::npos)
        return display;
    const bool screen = dot + 1 < display.size() &&
                        display.find_first_not_of("0123456789", dot + 1) == std::string::npos;
    return screen ? display.substr(0, dot) : display;
}

TSessionPlaceInputs SessionPlaceInputs()
{
    TSessionPlaceInputs inputs;
    inputs.RuntimeFolder = Environment("XDG_RUNTIME_DIR");
    inputs.Home = Environment("HOME");
    if (inputs.Home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
            inputs.Home = user->pw_dir;
    }
    // The first variable that is set and not empty names the session; with none, Session stays
    // empty and the stems are used bare.
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_ID"}) {
        inputs.Session = Environment(name);
        if (!inputs.Session.empty()) {
            if (std::string_view(name) == "DISPLAY")
                inputs.Session = XDisplayOf(inputs.Session);
            break;
        }
    }
    // The zeroed buffer and the size less one keep the name terminated even if gethostname cuts it
    // short.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0)
        inputs.Host = host;
    return inputs;
}

std::optional<TInstancePlace> InstancePlace(const TSessionPlaceInputs& inputs, const std::string& lockStem,
                                            const std::string& socketStem, std::string* error)
{
    TInstancePlace place;
    place.LockName = SessionName(lockStem, inputs.Session);
    const std::string socketName = SessionName(socketStem, inputs.Session) + ".sock";

    const std::string& runtime = inputs.RuntimeFolder;
    if (!runtime.empty() && runtime[0] == '/' && IsPrivateFolder(runtime)) {
        place.Folder = runtime;
        place.SocketPath = runtime + "/" + socketName;
        // A path that is too long falls through to the home folder, where Folder and SocketPath
        // are both set again.
        if (place.SocketPath.size() <= MaxLocalSocketPath())
            return place;
    }

    if (inputs.Home.empty() || inputs.Home[0] != '/') {
        if (error)
            *error = "neither $XDG_RUNTIME_DIR nor the home folder is usable";
        return std::nullopt;
    }
    const std::string cache = inputs.Home + "/" + HomeCache;
    // The cache folder may already exist with any permissions, as the privacy check applies to the
    // folder made inside it.
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + cache + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string host = Escaped(inputs.Host);
    place.Folder = cache + "/" + HomeFolderPrefix + (host.empty() ? "" : "-" + host.substr(0, 64));
    if (!MakePrivateFolder(place.Folder, error))
        return std::nullopt;
    place.SocketPath = place.Folder + "/" + socketName;
    // The short name is always 25 characters, "tnx-", 16 hex digits and ".sock", so from here only
    // the folder's length can make the path too long.
    if (place.SocketPath.size() > MaxLocalSocketPath())
        place.SocketPath = place.Folder + "/tnx-" + ShortHash(socketName) + ".sock";
    if (place.SocketPath.size() > MaxLocalSocketPath()) {
        if (error)
            *error = "the path of " + place.Folder + " is too long for a local socket";
        return std::nullopt;
    }
    return place;
}

bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link to a private folder is refused too. The mask 077
    // covers every group and other bit: 0700 passes, 0750 does not.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

std::size_t MaxLocalSocketPath()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}
