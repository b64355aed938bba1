/*
 * Holds the rules and wording for handing a file to a running viewer: which path to open, how long
 * to wait, and what to say when it fails. Nothing here touches a file; the caller's check decides.
 */
#include "HandOff.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

std::u16string HandOffPath(std::u16string_view received, const TFileExists& exists)
{
    // The trimmed text is not checked again, so the result may name no file.
    return exists(received) ? std::u16string(received) : TrimToPath(received);
}

std::u16string HandOffPath(const TCopyDataStruct& record, const TFileExists& exists)
{
    return HandOffPath(std::u16string_view(ReceivedText(record)), exists);
}

std::string WaitText(int ms)
{
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string NothingHandedText(std::string_view name, std::string_view reason)
{
    return "cannot open " + std::string(name) + ": " + std::string(reason) +
           "; nothing was handed to the running viewer";
}

std::string ShowingItselfText(std::string_view why, std::string_view name)
{
    return std::string(why) + "; showing " + std::string(name) + " in a window of its own";
}

std::string EndedBeforeOpenedText(std::string_view name)
{
    return "the running viewer ended before it opened " + std::string(name);
}

std::string NoAnswerText(int ms)
{
    return "the running viewer did not answer within " + WaitText(ms);
}

int HandOffWaitMsFrom(const char* value)
{
    if (!value || !*value)
        return DefaultHandOffWaitMs;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    const long asked = std::strtol(value, &end, 0);
    // Text after the number, as in "500ms", rejects the whole value.
    if (errno != 0 || *end != '\0' || asked < INT_MIN || asked > INT_MAX)
        return DefaultHandOffWaitMs;
    // "20" becomes 100, and "0x1F4" gives 500.
    return std::clamp(static_cast<int>(asked), 100, DefaultHandOffWaitMs);
}
