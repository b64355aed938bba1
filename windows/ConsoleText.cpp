/*
 * Writes text to a standard stream of a windowed program, in pieces, until all is out or a call
 * fails. StreamHandle picks the destination, and whether that handle has a console mode decides
 * between UTF-16 and plain bytes. Failures are silent.
 */
#include "ConsoleText.h"

#include "platform/WidePath.h"

#include <algorithm>

namespace {

bool Usable(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The stream's handle; without one, the console of the program that started the viewer.
HANDLE StreamHandle(DWORD stream)
{
    HANDLE handle = ::GetStdHandle(stream);
    if (Usable(handle) && ::GetFileType(handle) != FILE_TYPE_UNKNOWN)
        return handle;
    // The static runs this once, so the attach is tried a single time and its result, good or bad,
    // serves later calls. Access denied means the process already has a console, which will do.
    static HANDLE console = [] {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED)
            return INVALID_HANDLE_VALUE; // started from no console
        return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    }();
    return console;
}

} // namespace

void WriteStandard(DWORD stream, std::string_view utf8)
{
    HANDLE handle = StreamHandle(stream);
    if (!Usable(handle))
        return;
    DWORD mode = 0, written = 0;
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = WidePath(utf8);
        for (size_t done = 0; done < wide.size(); done += written) {
            const DWORD ask = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
            // A call that succeeds but writes nothing also ends the loop, which would otherwise
            // never advance.
            if (!::WriteConsoleW(handle, wide.data() + done, ask, &written, nullptr) || written == 0)
                return;
        }
        return;
    }
    for (size_t done = 0; done < utf8.size(); done += written) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(utf8.size() - done, 1 << 20));
        if (!::WriteFile(handle, utf8.data() + done, ask, &written, nullptr) || written == 0)
            return;
    }
}
