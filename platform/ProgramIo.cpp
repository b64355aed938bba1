#include "ProgramIo.h"

#include <iostream>
#include <streambuf>

#ifdef _WIN32
#include "WidePath.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

#ifdef _WIN32
namespace {

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// UTF-8 text to a console as UTF-16. A character cut between two writes waits for its rest.
class TConsoleBuffer : public std::streambuf {
public:
    explicit TConsoleBuffer(HANDLE console) : FConsole(console) {}

protected:
    int_type overflow(int_type c) override
    {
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
        static TConsoleBuffer buffer(output);
        std::cout.flush();
        std::cout.rdbuf(&buffer);
    }
    if (IsConsole(error)) {
        static TConsoleBuffer buffer(error);
        std::cerr.rdbuf(&buffer);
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
