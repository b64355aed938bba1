/*
 * Builds each notice as a new string, the failure first and the shared ending last, so that all
 * three close alike.
 */
#include "ReloadNotice.h"

namespace ReloadNotice {

namespace {

// Brings its own semicolon, so the words before it must not end in a full stop.
constexpr std::string_view KeptText = "; the sheet shown is the one read before";

} // namespace

std::string NotRegular(std::string_view name, std::string_view kind)
{
    return "Reloading " + std::string(name) + " failed: it is " + std::string(kind) + " now, not a regular file" +
           std::string(KeptText);
}

std::string Incomplete(std::string_view name)
{
    return std::string(name) + " is incomplete (still being written?)" + std::string(KeptText);
}

std::string Failed(std::string_view name, std::string_view reason)
{
    return "Reloading " + std::string(name) + " failed: " + std::string(reason) + std::string(KeptText);
}

} // namespace ReloadNotice
