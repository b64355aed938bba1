// InputFile on Windows: the reason comes from CreateFileW, and standard input is held in a
// temporary file that the system deletes when its last handle closes, however the process
// ends.

#include "InputFile.h"

#include "WidePath.h"
#include "WindowsErrors.h"

#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace InputFile {

std::string WhyNotReadable(const std::string& path)
{
    // Backup semantics let a folder open, so that it can be told apart from a missing file.
    HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::strerror(ErrnoOfWindowsError(::GetLastError()));
    std::string reason;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        reason = std::strerror(ErrnoOfWindowsError(::GetLastError()));
    else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        reason = std::strerror(EISDIR);
    else if (::GetFileType(handle) != FILE_TYPE_DISK)
        reason = "Not a regular file";
    ::CloseHandle(handle);
    return reason;
}

TStandardInput::TStandardInput(int handle) : FHandle(handle) {}

TStandardInput::~TStandardInput()
{
    ::_close(FHandle); // the file goes with its last handle
}

std::unique_ptr<TStandardInput> TStandardInput::Read(int64_t limit, std::string& error)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"tnx", 0, name)) {
        error = std::strerror(ErrnoOfWindowsError(::GetLastError()));
        return nullptr;
    }
    // Others may open it (the loader does) only while sharing its deletion.
    HANDLE file = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = std::strerror(ErrnoOfWindowsError(::GetLastError()));
        ::DeleteFileW(name);
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
    if (fd < 0) {
        ::CloseHandle(file);
        error = std::strerror(EMFILE);
        return nullptr;
    }
    std::unique_ptr<TStandardInput> input(new TStandardInput(fd));
    input->FPath = Utf8FromWide(name);
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    std::vector<char> buffer(size_t(1) << 20);
    int64_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE)
                break; // the writer closed the pipe: the end
            error = std::strerror(ErrnoOfWindowsError(::GetLastError()));
            return nullptr;
        }
        if (got == 0)
            break;
        total += got;
        if (total > limit) {
            error = "standard input holds more than " + std::to_string(limit >> 20) + " MiB, more than any tileset";
            return nullptr;
        }
        DWORD put = 0;
        if (!::WriteFile(file, buffer.data(), got, &put, nullptr) || put != got) {
            error = std::strerror(ErrnoOfWindowsError(::GetLastError()));
            return nullptr;
        }
    }
    return input;
}

} // namespace InputFile
