#pragma once

// What the notice says when the file on show changed on disk and could not be shown anew:
// the same words on every edition. name is the file's name as it is shown; UTF-8.

#include <string>
#include <string_view>

namespace ReloadNotice {

// Something that is no regular file (kind: "a pipe", "a folder" …) took the file's place.
std::string NotRegular(std::string_view name, std::string_view kind);
// The file looks cut short, most likely because another program is still writing it.
std::string Incomplete(std::string_view name);
// The open failed, for reason.
std::string Failed(std::string_view name, std::string_view reason);

} // namespace ReloadNotice
