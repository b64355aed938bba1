#pragma once

// File > Open Recent: the tilesets opened last, newest first, by the rules of core/RecentList,
// kept in the registry under the viewer's key, in a key of their own beside the placement
// values (one string value a place, "1" the newest).

#include <windows.h>

#include "core/RecentList.h"

#include <functional>
#include <string>
#include <vector>

class TRecentMenu {
public:
    // The menu commands: one for each place, then Clear List.
    static constexpr UINT IdFirst = 1200;
    static constexpr UINT IdClear = IdFirst + RecentList::Limit;

    // Reads the stored list and puts the submenu into fileMenu before the item before.
    void Attach(HMENU fileMenu, UINT before);

    // A file opened: first in the list, stored at once.
    void Opened(const std::wstring& path);
    // Whether id is one of this menu's commands.
    static bool Handles(UINT id) { return id >= IdFirst && id <= IdClear; }
    // Does the command: Clear List, or gives the path of the place chosen in path (a path
    // that is gone leaves the list, and is still given, for the usual box). False when id
    // names no entry.
    bool Choose(UINT id, std::wstring& path);

    const std::vector<std::string>& List() const { return FList; }
    // Told after every change of the list.
    std::function<void()> OnChanged;
    // Told when the list could not be stored, with the system's reason.
    std::wstring StoreError;

private:
    void Change(const RecentList::TChange& change);
    std::vector<std::string> ReadStored() const;
    bool Write(const std::vector<std::string>& list);
    void Update();

    HMENU FParent = nullptr;
    HMENU FMenu = nullptr;
    std::vector<std::string> FList; // UTF-8
    // What this viewer did since its last store, done again to the list as stored then.
    std::vector<RecentList::TChange> FChanges;
};
