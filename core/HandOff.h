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

// How long a second start waits for the running viewer (its window or socket to appear, and
// then its answer to the record) before it shows the file in a window of its own.
inline constexpr int DefaultHandOffWaitMs = 10000;
// The environment variable that shortens that wait, in milliseconds, so that tests need not
// sit through it; it can only shorten it (kept within 100 ms and the default).
inline constexpr char HandOffWaitVariable[] = "TNX_HANDOFF_WAIT_MS";
// The wait that variable's value asks for (null when unset): a whole number, decimal or 0x
// hexadecimal, kept within 100 ms and the default; the default when it is anything else.
int HandOffWaitMsFrom(const char* value);
// The exit status of a second start whose file was not opened: it names no regular file, or
// the running viewer ended in order before it opened it.
inline constexpr int FileNotOpenedStatus = 1;

// A wait as the messages say it: "10 s", or "250 ms" when not whole seconds.
std::string WaitText(int ms);
// What a second start says when its argument names no file to hand over; name as it may be
// shown on a terminal, reason the system's.
std::string NothingHandedText(std::string_view name, std::string_view reason);
// What a start says when it shows its file itself, and why.
std::string ShowingItselfText(std::string_view why, std::string_view name);
// Why, when the running viewer took no record within ms.
std::string NoAnswerText(int ms);
// What a start says when the running viewer ended with its file still waiting to be opened.
std::string EndedBeforeOpenedText(std::string_view name);
