/*
 * Registers .tnx files for the current user, or takes that registration back, when the command
 * line asks for it, and hands the caller an exit status. RunFileTypeSwitch picks Register or
 * Unregister; both build the same two registry paths, one for the ProgId and one for the
 * extension, and report through Tell. Register writes the ProgId's own texts before it touches the
 * extension, so a failure there leaves the extension as it was. Unregister clears the extension's
 * default only where it names this ProgId. No state is kept in memory between calls: what one
 * switch wrote, the other finds in the registry.
 */
#include "FileType.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

namespace {

// Relative to HKEY_CURRENT_USER; the closing backslash lets a ProgId or an extension be appended
// directly.
constexpr wchar_t Classes[] = L"Software\\Classes\\";
constexpr wchar_t Extension[] = L".tnx";
constexpr wchar_t ProgId[] = L"Orlundsoft.TarnixTileset";
constexpr wchar_t TypeName[] = L"Tarnix tileset";
// The tileset type's icon among the program's resources (its resource number, negated).
constexpr wchar_t IconIndex[] = L",-2";

// Standard output, or else the console of the program that started the viewer (a window
// program has none of its own).
void Tell(const std::wstring& line)
{
    // A redirected output handle is preferred; the parent's console is tried just when there is
    // none. With neither, the line is dropped and the exit status alone tells the result.
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((output == nullptr || output == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
        output = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = line + L"\r\n";
    DWORD written = 0, mode = 0;
    // GetConsoleMode succeeds for a console, which takes UTF-16 as it is; for a file or a pipe it
    // fails, and the text goes out as UTF-8 below.
    if (::GetConsoleMode(output, &mode)) {
        ::WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
    // The first call measures, the second converts. The length is given without the terminator, so
    // no null byte reaches the output.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    ::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The system's text for a registry status, without its closing full stop and line break so that it
// can end a message: "Access is denied.\r\n" becomes "Access is denied". A status the system has
// no text for gives its number, such as "error 5".
std::wstring Reason(LSTATUS status)
{
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = text ? text : L"error " + std::to_wstring(status);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.'))
        reason.pop_back();
    return reason;
}

// This program's own path, however long.
std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        // A path that does not fit is cut and the returned length equals the buffer's size, so
        // only a smaller length proves the path whole; otherwise the buffer doubles, 260 to 520 to
        // 1040, and the call is repeated.
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Creates the key where it is missing; a null name sets the key's default value. The size is in
// bytes and counts the terminator: "Tarnix tileset" has 14 characters, so 30 bytes are written.
LSTATUS SetText(const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    return ::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The key's default text; empty when it or the value is missing.
std::wstring DefaultText(const std::wstring& key)
{
    // RegGetValueW accepts the expandable type only together with RRF_NOEXPAND; the text is
    // compared as stored, so it must not be expanded anyway.
    constexpr DWORD Types = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, Types, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return {};
    // Sizes are in bytes here. The 24 characters of ProgId with their terminator take 50, which
    // gives a buffer of 26 characters; wcslen then cuts the value back to 24.
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, Types, nullptr, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(std::wcslen(value.c_str()));
    return value;
}

// Removes key when nothing is left in it.
void RemoveIfEmpty(const std::wstring& key)
{
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 1, values = 1;
    const LSTATUS status = ::RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                              nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(opened);
    // A default text counts as a value, so an extension that another program has claimed keeps its
    // key.
    if (status == ERROR_SUCCESS && subkeys == 0 && values == 0)
        ::RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
}

int Register()
{
    const std::wstring program = OwnPath();
    if (program.empty()) {
        Tell(L"TileSetViewer: cannot tell this program's own path: " + Reason(static_cast<LSTATUS>(::GetLastError())));
        return 1;
    }
    const std::wstring progId = std::wstring(Classes) + ProgId;
    const std::wstring extension = std::wstring(Classes) + Extension;
    // The open command: the program's path quoted (it may hold blanks), the file as "%1".
    LSTATUS status = SetText(progId, nullptr, TypeName);
    // Each step runs only while the earlier ones succeeded, so status still holds the first error
    // when it is reported.
    if (status == ERROR_SUCCESS)
        status = SetText(progId + L"\\DefaultIcon", nullptr, program + IconIndex);
    if (status == ERROR_SUCCESS)
        status = SetText(progId + L"\\shell\\open\\command", nullptr, L"\"" + program + L"\" \"%1\"");
    // Here the value's name carries the ProgId and its data stays empty, so other programs'
    // entries in the same key are left alone.
    if (status == ERROR_SUCCESS)
        status = SetText(extension + L"\\OpenWithProgids", ProgId, L"");
    const std::wstring owner = DefaultText(extension);
    // An empty owner means the default is free; our own ProgId means an earlier registration,
    // which is simply written again.
    const bool taken = owner.empty() || owner == ProgId;
    if (status == ERROR_SUCCESS && taken)
        status = SetText(extension, nullptr, ProgId);
    if (status != ERROR_SUCCESS) {
        Tell(L"TileSetViewer: cannot register the .tnx file type under HKEY_CURRENT_USER\\Software\\Classes: " +
             Reason(status));
        return 1;
    }
    ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    Tell(L"Registered .tnx files for this user (HKEY_CURRENT_USER\\Software\\Classes\\" + std::wstring(ProgId) +
         L"), opened by " + program);
    if (!taken)
        Tell(L".tnx files stay with " + owner + L" by default; the viewer is among their \"Open with\" programs");
    return 0;
}

int Unregister()
{
    const std::wstring progId = std::wstring(Classes) + ProgId;
    const std::wstring extension = std::wstring(Classes) + Extension;
    bool removed = false;
    LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, progId.c_str());
    if (status == ERROR_SUCCESS) {
        removed = true;
        status = ::RegDeleteKeyW(HKEY_CURRENT_USER, progId.c_str());
    }
    // ERROR_FILE_NOT_FOUND from either call means the key is already gone, which is the wanted
    // result, so the extension is still tidied up.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        Tell(L"TileSetViewer: cannot remove HKEY_CURRENT_USER\\" + progId + L": " + Reason(status));
        return 1;
    }
    if (::RegDeleteKeyValueW(HKEY_CURRENT_USER, (extension + L"\\OpenWithProgids").c_str(), ProgId) == ERROR_SUCCESS)
        removed = true;
    // Checked at the moment of removal: a default that has since passed to another program stays.
    if (DefaultText(extension) == ProgId &&
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, extension.c_str(), nullptr) == ERROR_SUCCESS)
        removed = true;
    // The subkey goes first, since the extension's key does not count as empty while it still
    // holds one.
    RemoveIfEmpty(extension + L"\\OpenWithProgids");
    RemoveIfEmpty(extension);
    if (removed) {
        ::SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        Tell(L"Removed the viewer's .tnx file type for this user (HKEY_CURRENT_USER\\Software\\Classes)");
    } else {
        Tell(L"The viewer's .tnx file type was not registered for this user: nothing to remove");
    }
    return 0;
}

} // namespace

std::optional<int> RunFileTypeSwitch(const std::vector<std::wstring>& arguments)
{
    // Only the first argument after the program's name is looked at; a switch further on is not
    // recognised and the viewer starts.
    if (arguments.size() < 2 || (arguments[1] != RegisterFileTypeOption && arguments[1] != UnregisterFileTypeOption))
        return std::nullopt;
    if (arguments.size() > 2) {
        Tell(L"TileSetViewer: " + arguments[1] + L" takes no file");
        return 2;
    }
    return arguments[1] == RegisterFileTypeOption ? Register() : Unregister();
}
