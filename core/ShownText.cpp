#include "ShownText.h"

#include "platform/NativePath.h"

#include <cstdint>
#include <cstdio>

namespace {

// Whether c acts on the text around it instead of showing.
bool Acts(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Walks text: kept(bytes) for each run of characters that show as they are, acting(c) for
// each character that acts, invalid(byte) for each byte outside valid UTF-8.
template <typename TKept, typename TActing, typename TInvalid>
void Walk(std::string_view text, TKept kept, TActing acting, TInvalid invalid)
{
    size_t run = 0;
    size_t i = 0;
    const auto flush = [&] {
        if (i > run)
            kept(text.substr(run, i - run));
    };
    while (i < text.size()) {
        char32_t c = 0;
        const size_t length = DecodeOne(text.substr(i), c);
        if (length > 0 && !Acts(c)) {
            i += length;
            continue;
        }
        flush();
        if (length == 0)
            invalid(static_cast<uint8_t>(text[i])), i += 1;
        else
            acting(c), i += length;
        run = i;
    }
    flush();
}

} // namespace

std::string ShownOnOneLine(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    Walk(
        text, [&](std::string_view part) { shown += part; },
        [&](char32_t c) {
            if (c < 0x20 || c == 0x7F) {
                // The control pictures U+2400 + c and U+2421, in UTF-8.
                shown += "\xE2\x90";
                shown += static_cast<char>(c == 0x7F ? 0xA1 : 0x80 + c);
            } else {
                shown += "<U+" + Hex(c, 4) + ">";
            }
        },
        [&](uint8_t byte) { shown += "<" + Hex(byte, 2) + ">"; });
    return shown;
}

std::string EscapedForTerminal(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    Walk(
        text, [&](std::string_view part) { escaped += part; },
        [&](char32_t c) { escaped += c <= 0x7F ? "\\x" + Hex(c, 2) : "\\u" + Hex(c, 4); },
        [&](uint8_t byte) { escaped += "\\x" + Hex(byte, 2); });
    return escaped;
}
