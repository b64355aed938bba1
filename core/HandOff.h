#pragma once

// What the running window opens when a second start hands it a path: the received text as it
// is when it names an existing regular file at the moment of receipt, otherwise the text cut
// at most three units past its last '.' (TrimToPath), which mends a record that carries
// trailing junk after the suffix. The caller supplies the check, so that it decides when the file system is
// asked (once, at receipt), and the rule itself never touches a file.

#include "platform/CopyData.h"

#include <functional>
#include <string>
#include <string_view>

// Whether a path names an existing regular file (links followed), as the caller checks it.
using TFileExists = std::function<bool(std::u16string_view path)>;

// The path to open for the received text.
std::u16string HandOffPath(std::u16string_view received, const TFileExists& exists);
// The same for a whole record: its text as ReceivedText reads it.
std::u16string HandOffPath(const TCopyDataStruct& record, const TFileExists& exists);
