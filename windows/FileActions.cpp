// The frame's file commands beside Open: the file on show followed on disk and reloaded when
// another program rewrites it, Next and Previous Tileset in Folder, and files dropped on the
// window. What failed in the background is told on the status bar, not in a box.

#include "TileSetVieverU.h"

#include "core/FolderOrder.h"
#include "core/ReloadNotice.h"
#include "core/ShownText.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"
#include "tileset/TilesetOnShow.h"

#include <filesystem>

namespace {

std::string FileName(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return Utf8FromWide(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// What took a file's place that is not a regular file, looked at without opening it; null
// for a regular file, or none.
const char* NotARegularFile(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "a folder";
    if (attributes & FILE_ATTRIBUTE_DEVICE)
        return "a device";
    return nullptr;
}

} // namespace

void TForm58::AttachFileCommands(HMENU fileMenu)
{
    // Greyed until a file is on show to step from.
    ::InsertMenuW(fileMenu, IdClose, MF_BYCOMMAND | MF_STRING | MF_GRAYED, IdNextFile,
                  L"&Next Tileset in Folder\tCtrl+PgDn");
    ::InsertMenuW(fileMenu, IdClose, MF_BYCOMMAND | MF_STRING | MF_GRAYED, IdPreviousFile,
                  L"&Previous Tileset in Folder\tCtrl+PgUp");
    FFollower.Attach(Handle());
    FFollower.OnChanged = [this] { Reload(true); };
    // The start pane's files open as the menu's do, once the click is over.
    if (FStartPane.Create(FPane.Handle())) {
        FStartPane.OnOpen = [this](size_t place) {
            ::PostMessageW(Handle(), WM_COMMAND, TRecentMenu::IdFirst + place, 0);
        };
        FRecent.OnChanged = [this] { FStartPane.SetRecent(FRecent.List()); };
        FStartPane.SetRecent(FRecent.List());
        FStartPane.Layout(FPath.empty());
    }
}

// After every open that shows its file: the folder is stepped from it, and it is followed.
void TForm58::Opened()
{
    const std::u16string absolute = AbsolutePath(std::u16string(FPath.begin(), FPath.end()));
    FStepBase.assign(absolute.begin(), absolute.end());
    if (!FReloading)
        FFollower.Follow(FStepBase);
    FStatus.SetNotice({});
    for (UINT id : {static_cast<UINT>(IdNextFile), static_cast<UINT>(IdPreviousFile)})
        ::EnableMenuItem(::GetMenu(Handle()), id, MF_BYCOMMAND | MF_ENABLED);
    // The keys go to the window again, not to a file's button that is gone with the pane.
    if (FStartPane.Handle() && ::IsChild(FStartPane.Handle(), ::GetFocus()))
        ::SetFocus(Handle());
    FStartPane.Layout(false);
}

void TForm58::Reload(bool automatic)
{
    if (FPath.empty() || FReloading)
        return;
    const std::wstring path = FPath;
    const std::string name = FileName(path);
    // What is read from here on is what will have been seen: a change that lands while the
    // file is read is told again afterwards.
    const TFollower::TFingerprint snapshot = FFollower.Snapshot();
    // Looked at before anything opens it: whatever took the file's place that is not a
    // regular file is never opened.
    if (const char* kind = NotARegularFile(path)) {
        FFollower.SeenAs(snapshot); // the next change tries again
        FStatus.SetNotice(ShownOnOneLine(ReloadNotice::NotRegular(name, kind)));
        return;
    }
    if (automatic && !TilesetLooksComplete(Utf8FromWide(path))) {
        FFollower.SeenAs(snapshot);
        FStatus.SetNotice(ShownOnOneLine(ReloadNotice::Incomplete(name)));
        return;
    }
    const TPoint keep = FPane.Scroll(); // a reload keeps its place and its selected tile
    const int selected = FPane.Selected();
    std::string failure;
    FReloading = true;
    const bool shown = OpenLevel(path, &failure);
    FReloading = false;
    if (!failure.empty())
        FStatus.SetNotice(ShownOnOneLine(ReloadNotice::Failed(name, failure)));
    if (shown) {
        FPane.Select(selected); // held to the tiles the new content shows
        FPane.ScrollTo(keep);
    }
    FFollower.SeenAs(snapshot);
}

void TForm58::Step(int step)
{
    if (FStepBase.empty())
        return;
    const std::filesystem::path found = NeighbourTileset(std::filesystem::path(FStepBase), step);
    if (found.empty())
        return;
    // The next step goes on from here, whether this one opens or not.
    FStepBase = found.wstring();
    OpenLevel(FStepBase);
}

// The tilesets of a drop, opened one after the other as files handed over are, each after the
// box of the one before; the drop has returned to its source by then.
void TForm58::DropFiles(std::vector<std::wstring> paths)
{
    for (const std::wstring& path : paths)
        FHandOffs.push_back({std::u16string(path.begin(), path.end()), true});
    ::PostMessageW(Handle(), WmHandOffNext, 0, 0);
}
