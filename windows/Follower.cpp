/*
 * Compares fingerprints of one file on each timer tick and calls OnChanged when they have settled
 * on something other than what is on show. FLast is the latest fingerprint and FSeen the one on
 * show; OnTimer never moves FSeen, so the owner must call SeenAs or Follow, or the same change is
 * told again.
 */
#include "Follower.h"

#include "core/OpenableName.h"

namespace {

unsigned long long Joined(DWORD high, DWORD low)
{
    return static_cast<unsigned long long>(high) << 32 | low;
}

} // namespace

void TFollower::Follow(const std::wstring& path)
{
    const std::u16string name(path.begin(), path.end());
    FPath = path.empty() || NamesNetworkPath(name) || NamesDeviceOrPipe(name) ? std::wstring() : path;
    FSeen = FLast = Snapshot();
    FBurstBegan = 0;
    if (!FWindow)
        return;
    if (FPath.empty())
        ::KillTimer(FWindow, TimerId);
    else
        ::SetTimer(FWindow, TimerId, Tick, nullptr);
}

// The last element is 1 for a file that answered, so a missing file, all zeros, differs even from
// an empty one.
TFollower::TFingerprint TFollower::Snapshot() const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (FPath.empty() || !::GetFileAttributesExW(FPath.c_str(), GetFileExInfoStandard, &data))
        return {};
    // A file put in its place by a rename has a creation time of its own.
    return {Joined(data.nFileSizeHigh, data.nFileSizeLow),
            Joined(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            Joined(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime), data.dwFileAttributes, 1};
}

void TFollower::SeenAs(const TFingerprint& snapshot)
{
    FSeen = snapshot;
}

void TFollower::OnTimer()
{
    if (FPath.empty())
        return;
    const TFingerprint now = Snapshot();
    const ULONGLONG time = ::GetTickCount64();
    if (now != FLast) {
        FLast = now;
        FLastChange = time;
        if (FBurstBegan == 0)
            FBurstBegan = time;
    }
    if (FLast == FSeen) {
        FBurstBegan = 0;
        return;
    }
    if (FBurstBegan == 0) // a change that came while a reload read the file
        FBurstBegan = FLastChange = time;
    // A single change noticed at 1000 ms is told at about 1200; a file that changes at every tick
    // is told at about 2000.
    if (time - FLastChange >= Settle || time - FBurstBegan >= Longest) {
        FBurstBegan = 0;
        if (OnChanged)
            OnChanged();
    }
}
