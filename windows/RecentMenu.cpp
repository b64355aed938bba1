/*
 * Keeps a list of file paths in the registry and mirrors it in a submenu. Each edit passes through
 * Change, which reads the stored list afresh, replays the edits not yet stored on it, writes the
 * result back and has Update rebuild the menu. FList is the copy the menu is built from, so a
 * command id means a place in FList as it stood at the last Update. Attach must run first, since
 * it makes the submenu and loads the list.
 */
#include "RecentMenu.h"

#include "FileCheck.h"

#include "core/AppIdentity.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"

#include <shlwapi.h>

namespace {

// How many characters a path shows in the menu before it is cut in its middle, keeping its
// file name; as many as the Linux viewer's menu shows.
constexpr UINT ShownCharacters = 60;

std::wstring KeyName()
{
    return WidePath(std::string(SettingsKey) + RecentList::Group);
}

} // namespace

// The submenu is inserted before Update runs, because Update finds it in its parent by handle in
// order to grey it.
void TRecentMenu::Attach(HMENU fileMenu, UINT before)
{
    FParent = fileMenu;
    FMenu = ::CreatePopupMenu();
    ::InsertMenuW(fileMenu, before, MF_BYCOMMAND | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(FMenu),
                  L"Open &Recent");
    FList = ReadStored();
    Update();
}

std::vector<std::string> TRecentMenu::ReadStored() const
{
    HKEY key = nullptr;
    // A key that can't be opened, as before the first store, gives an empty list.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, KeyName().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    std::vector<std::string> texts;
    for (int place = 1; place <= RecentList::Limit; ++place) {
        // A value that is not a string, or too long for any path, reads as empty.
        wchar_t text[32768];
        // Room for one character is held back from the 65536 bytes, leaving 65534, because a
        // registry string may come without its terminator and one is added below.
        DWORD type = 0, size = sizeof text - sizeof(wchar_t);
        const std::wstring name = WidePath(RecentList::EntryName(place));
        if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
            // An empty text holds the place, so later entries keep their position.
            texts.emplace_back();
            continue;
        }
        text[size / sizeof(wchar_t)] = L'\0';
        texts.push_back(Utf8FromWide(text));
    }
    ::RegCloseKey(key);
    return RecentList::FromEntries(texts);
}

// Goes through all places, not just those in use: with three entries, values "4" and up are
// deleted, or a longer list stored earlier would leave its tail behind. The first failure ends the
// loop, with the places already written left as they are.
bool TRecentMenu::Write(const std::vector<std::string>& list)
{
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, KeyName().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::vector<std::string> texts = RecentList::ToEntries(list);
        for (int place = 1; place <= RecentList::Limit && status == ERROR_SUCCESS; ++place) {
            const std::wstring name = WidePath(RecentList::EntryName(place));
            if (static_cast<size_t>(place) > texts.size()) {
                const LSTATUS removed = ::RegDeleteValueW(key, name.c_str());
                if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND)
                    status = removed;
                continue;
            }
            const std::wstring text = WidePath(texts[place - 1]);
            // The size is in bytes and counts the terminator: two characters take 6 bytes.
            status = ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        }
        ::RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS)
        StoreError = L"The list of recent files could not be stored: " + SystemReason(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

void TRecentMenu::Change(const RecentList::TChange& change)
{
    // Queued before the store is tried, so an edit that fails to store is replayed with the next
    // one.
    FChanges.push_back(change);
    // What another viewer stored meanwhile stays, and shows here too from now on.
    const std::vector<std::string> merged = RecentList::Replayed(ReadStored(), FChanges);
    if (Write(merged)) {
        FChanges.clear();
        FList = merged;
    } else {
        // Only the new change is applied, as FList already holds the effect of the earlier
        // unstored ones.
        FList = RecentList::Replayed(FList, {change});
    }
    Update();
}

void TRecentMenu::Opened(const std::wstring& path)
{
    const std::u16string absolute = AbsolutePath(std::u16string(path.begin(), path.end()));
    const std::string file = NativeFromPath(absolute);
    if (!FList.empty() && FList.front() == file)
        return;
    Change({RecentList::TChange::TKind::Pushed, file});
}

bool TRecentMenu::Choose(UINT id, std::wstring& path)
{
    if (id == IdClear) {
        Change({RecentList::TChange::TKind::Cleared, {}});
        return false;
    }
    // An id below IdFirst wraps round to a huge unsigned number, so the one test below rejects it
    // too.
    const size_t place = id - IdFirst;
    if (place >= FList.size())
        return false;
    // Copied, because Change replaces FList.
    const std::string file = FList[place];
    path = WidePath(file);
    if (!CheckRegularFile(path).Regular)
        Change({RecentList::TChange::TKind::Removed, file});
    return true;
}

void TRecentMenu::Update()
{
    if (OnChanged)
        OnChanged();
    if (!FMenu)
        return;
    while (::GetMenuItemCount(FMenu) > 0)
        ::DeleteMenu(FMenu, 0, MF_BYPOSITION);
    for (size_t i = 0; i < FList.size(); ++i) {
        // Cut in its middle by the system's own rule, then shown as the Linux menu shows it.
        const std::wstring whole = WidePath(FList[i]);
        std::wstring shown(whole.size() + 1, L'\0');
        if (!::PathCompactPathExW(shown.data(), whole.c_str(), ShownCharacters + 1, 0))
            shown = whole;
        // The buffer was sized for the whole path; a shortened one ends earlier, at its
        // terminator, and the rest is cut off.
        shown.resize(wcslen(shown.c_str()));
        const std::wstring label =
            WidePath(RecentList::MenuLabel(static_cast<int>(i) + 1, Utf8FromWide(shown)));
        ::AppendMenuW(FMenu, MF_STRING, IdFirst + i, label.c_str());
    }
    if (!FList.empty()) {
        ::AppendMenuW(FMenu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(FMenu, MF_STRING, IdClear, L"&Clear List");
    }
    // Greyed while there is nothing to open.
    for (int i = 0; i < ::GetMenuItemCount(FParent); ++i)
        if (::GetSubMenu(FParent, i) == FMenu)
            ::EnableMenuItem(FParent, static_cast<UINT>(i), MF_BYPOSITION | (FList.empty() ? MF_GRAYED : MF_ENABLED));
}
