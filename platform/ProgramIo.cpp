/*
 * Gives a command-line program UTF-8 arguments, terminal checks and readable console output on
 * both kinds of system. On Windows the raw wide command line is split by hand, because only the
 * splitter still knows whether a wildcard stood outside quotes; marked arguments are then expanded
 * to sorted file names and converted to UTF-8. Console output goes the other way: a stream buffer
 * collects UTF-8 and hands whole characters to the console as UTF-16. It replaces the buffers of
 * the standard streams, so it must be installed before the text it is meant to carry is written.
 */
#include "ProgramIo.h"

#include <algorithm>
#include <iostream>
#include <streambuf>

#ifdef _WIN32
#include "WidePath.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cwchar>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
namespace {

// The names that match pattern (a wildcard in its last part only, as FindFirstFileExW reads
// it), each after the pattern's folder, in the order Explorer lists them; none when nothing
// matches.
std::vector<std::wstring> MatchingNames(const std::wstring& pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
            names.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // Ordinal and case-blind, so the order does not hang on the user's locale. Sorting comes
    // before the folder is added, which is the same for all the names.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    const size_t cut = pattern.find_last_of(L"\\/:");
    if (cut != std::wstring::npos)
        for (std::wstring& name : names)
            name.insert(0, pattern, 0, cut + 1);
    return names;
}

} // namespace
#endif

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    const wchar_t* line = ::GetCommandLineW();
    const std::vector<TToolArgument> split =
        SplitToolCommandLine(std::u16string(line, line + std::wcslen(line)));
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program's name, which the splitter puts first even for an empty
    // line.
    for (size_t i = 1; i < split.size(); ++i) {
        const std::wstring text(split[i].Text.begin(), split[i].Text.end());
        std::vector<std::wstring> names;
        if (split[i].Wildcard)
            names = MatchingNames(text);
        // A pattern without matches is passed on as typed, so the program can name it in its own
        // error message.
        if (names.empty())
            arguments.push_back(Utf8FromWide(text));
        for (const std::wstring& name : names)
            arguments.push_back(Utf8FromWide(name));
    }
    return arguments;
#else
    // Needs argc to be at least 1.
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

#ifdef _WIN32
namespace {

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console handle, which rules out files, pipes and the NUL
    // device. A process without standard streams can get a null handle.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// UTF-8 text to a console as UTF-16. A character cut between two writes waits for its rest.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}

protected:
    int_type overflow(int_type c) override
    {
        // No put area is ever set up, so single characters arrive here and longer text in xsputn.
        // Text without a line feed stays pending until the stream is flushed.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            FPending.push_back(traits_type::to_char_type(c));
            if (c == '\n')
                Flush();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        FPending.append(text, static_cast<size_t>(count));
        if (FPending.find('\n') != std::string::npos)
            Flush();
        return count;
    }
    int sync() override
    {
        Flush();
        return 0;
    }

private:
    void Flush()
    {
        // Up to the last whole character: a lead byte whose sequence is not complete stays.
        size_t end = FPending.size();
        // Three bytes back is enough, as the longest sequence has four. With E2 82 at the end,
        // back 2 finds a lead byte of length 3, so both bytes stay; once AC follows, length 3 is
        // no longer more than back 3 and all of it goes out.
        for (size_t back = 1; back <= 3 && back <= FPending.size(); ++back) {
            const unsigned char byte = static_cast<unsigned char>(FPending[FPending.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            if (length > back)
                end = FPending.size() - back;
            break;
        }
        const std::wstring wide = WidePath(FPending.substr(0, end));
        // Dropped whether or not the write succeeds, so a failing console does not make the
        // pending text grow.
        FPending.erase(0, end);
        DWORD written = 0;
        if (!wide.empty())
            ::WriteConsoleW(FConsole, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }

    HANDLE FConsole;
    std::string FPending;
};

} // namespace
#endif

void UseConsoleText()
{
#ifdef _WIN32
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (IsConsole(output)) {
        // Static because std::cout keeps using the buffer after this function returns.
        static TConsoleBuffer buffer(output);
        // Text already held by the old buffer must come out ahead of what the new one writes.
        std::cout.flush();
        std::cout.rdbuf(&buffer);
    }
    if (IsConsole(error)) {
        static TConsoleBuffer buffer(error);
        std::cerr.rdbuf(&buffer);
        // Flushes after each output operation, so an error message without a line feed shows at
        // once.
        std::cerr.setf(std::ios::unitbuf);
    }
#endif
}

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return IsConsole(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream))));
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

void SetBinaryMode(std::FILE* stream)
{
#ifdef _WIN32
    (void)::_setmode(::_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

std::vector<TToolArgument> SplitToolCommandLine(std::u16string_view line)
{
    line = line.substr(0, line.find(u'\0'));
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::vector<TToolArgument> arguments;
    size_t i = 0;
    // The program's name.
    TToolArgument name;
    // Backslashes are plain here, as paths need them. Characters between the closing quote and the
    // next blank still belong to the name: "C:\a b"x gives C:\a bx.
    if (i < line.size() && line[i] == u'"') {
        const size_t end = line.find(u'"', 1);
        name.Text = line.substr(1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1);
        i = end == std::u16string_view::npos ? line.size() : end + 1;
    }
    for (; i < line.size() && !blank(line[i]); ++i)
        name.Text += line[i];
    arguments.push_back(std::move(name));
    while (i < line.size() && blank(line[i]))
        ++i;
    if (i == line.size())
        return arguments;
    // The others: quotes counts the quotes that make the stretch quoted (0 or 1 between two
    // characters), backslashes those just appended.
    TToolArgument argument;
    int quotes = 0;
    size_t backslashes = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        if (blank(c) && quotes == 0) {
            arguments.push_back(std::move(argument));
            argument = {};
            backslashes = 0;
            while (i < line.size() && blank(line[i]))
                ++i;
            continue;
        }
        if (c == u'\\') {
            argument.Text += c;
            ++backslashes;
            ++i;
            continue;
        }
        if (c == u'"') {
            // The backslashes were appended as they came; now that a quote follows, half of them
            // go. With three, one is removed and the last of the remaining two becomes the quote,
            // leaving \". With two, one stays and the quote opens or closes a stretch.
            argument.Text.resize(argument.Text.size() - backslashes / 2);
            if (backslashes % 2 == 1)
                argument.Text.back() = u'"';
            else
                ++quotes;
            backslashes = 0;
            // In "a""b" the quote after a raises quotes to 2 and the next to 3, which adds a
            // literal quote and ends the stretch; b is then unquoted and the result is a"b.
            for (++i; i < line.size() && line[i] == u'"'; ++i) {
                if (++quotes == 3) {
                    argument.Text += u'"';
                    quotes = 0;
                }
            }
            // Two means an opening and a closing quote with no third after them: the stretch is
            // over.
            if (quotes == 2)
                quotes = 0;
            continue;
        }
        // One unquoted wildcard marks the whole argument, while "*" in quotes leaves it unmarked.
        if ((c == u'*' || c == u'?') && quotes == 0)
            argument.Wildcard = true;
        argument.Text += c;
        backslashes = 0;
        ++i;
    }
    // The last argument ends with the line, even inside a quoted stretch that was never closed.
    arguments.push_back(std::move(argument));
    return arguments;
}
