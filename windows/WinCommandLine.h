#pragma once

// The Windows viewer's command line, split as the design has it: characters U+0001 to
// U+0020 separate arguments; a double quote starts or ends a quoted stretch in which they do
// not, and is itself dropped; there is no escape character. The first element is the
// program's own name.

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::wstring> SplitCommandLine(std::wstring_view line)
{
    std::vector<std::wstring> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && line[i] >= 1 && line[i] <= 0x20)
            ++i;
        if (i >= line.size() || line[i] == 0)
            break;
        std::wstring argument;
        bool quoted = false;
        for (; i < line.size() && line[i] != 0 && (quoted || line[i] > 0x20); ++i) {
            if (line[i] == L'"')
                quoted = !quoted;
            else
                argument += line[i];
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}
