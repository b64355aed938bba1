#pragma once

// Follows the file on show: tells when another program has changed it, whether written in
// place or replaced by a rename, once for a burst of changes. It looks at the file's
// attributes on a timer of the window and never opens the file, so a pipe or a device put in
// its place cannot hold the window; a file on another machine is not followed, since asking
// about it may wait on the network.

#include <windows.h>

#include <array>
#include <functional>
#include <string>

class TFollower {
public:
    // As the Linux viewer's follower: changes less than Settle ms apart make one burst, told
    // after at most Longest ms; the file is looked at every Tick ms.
    static constexpr DWORD Settle = 200;
    static constexpr DWORD Longest = 1000;
    static constexpr UINT Tick = 100;
    static constexpr UINT_PTR TimerId = 0x1200;

    using TFingerprint = std::array<unsigned long long, 5>;

    // Told once a burst of changes has settled.
    std::function<void()> OnChanged;

    void Attach(HWND window) { FWindow = window; }
    // Follows path from now on, its present state taken as seen; empty follows nothing.
    void Follow(const std::wstring& path);
    // The file as it is now, for SeenAs once what was read from then is on show.
    TFingerprint Snapshot() const;
    // Takes the file as it was at snapshot as seen: any change since is told.
    void SeenAs(const TFingerprint& snapshot);
    // The window's WM_TIMER of TimerId.
    void OnTimer();

private:
    HWND FWindow = nullptr;
    std::wstring FPath;
    TFingerprint FSeen{};
    TFingerprint FLast{};
    ULONGLONG FBurstBegan = 0;
    ULONGLONG FLastChange = 0;
};
