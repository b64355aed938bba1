#include "UserRuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char FallbackParent[] = "/tmp";
constexpr char FallbackPrefix[] = "tarnix-tileset-viewer-";

} // namespace

bool IsPrivateFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

std::size_t MaxLocalSocketPath()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

std::optional<std::string> UserRuntimeFolder(std::string* error)
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && IsPrivateFolder(xdg))
        return std::string(xdg);

    const std::string fallback =
        std::string(FallbackParent) + "/" + FallbackPrefix + std::to_string(::getuid());
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + fallback + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!IsPrivateFolder(fallback)) {
        if (error)
            *error = fallback + " is not a private folder of this user";
        return std::nullopt;
    }
    return fallback;
}
