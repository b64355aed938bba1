/*
 * Runs the three export commands along one path: refuse what cannot be exported, ask for a file
 * name, build the data, write it and tell any failure. AskSavePath and Written are shared by all
 * three, while FolderOf and BaseNameOf derive the suggested place and name from the path of the
 * current file. A cancelled dialog ends a command without a word, and so does a successful write.
 */
#include "ExportActions.h"

#include "core/AppIdentity.h"
#include "core/PaletteView.h"
#include "core/ShownText.h"
#include "exporter/IndexedSheet.h"
#include "exporter/PaletteFile.h"
#include "exporter/PngSheet.h"
#include "platform/AnsiText.h"
#include "platform/WidePath.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <optional>

namespace ExportActions {

namespace {

void Tell(HWND owner, const std::string& text, UINT icon)
{
    ::MessageBoxW(owner, WidePath(ShownOnOneLine(text)).c_str(), WidePath(ApplicationTitle).c_str(), MB_OK | icon);
}

// The Save dialog with name suggested in folder; the chosen path, or none when cancelled.
std::optional<std::wstring> AskSavePath(HWND owner, const wchar_t* title, const wchar_t* filter, const wchar_t* suffix,
                                        const std::wstring& folder, const std::wstring& name)
{
    // The dialog reads the suggestion from this buffer and writes the chosen path back into it, so
    // it is far larger than the name.
    std::wstring file(32768, L'\0');
    // As many characters are replaced as are put in, so the buffer keeps its size. A name too long
    // is cut to 32767, which leaves the last null in place.
    file.replace(0, std::min(name.size(), file.size() - 1), name.substr(0, file.size() - 1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrTitle = title;
    // The filter is a list of label and pattern pairs that ends with two nulls: the callers write
    // the first, and the string literal's own terminator is the second.
    dialog.lpstrFilter = filter;
    dialog.lpstrDefExt = suffix;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    // The working folder stays where it is; a file that exists is replaced only when confirmed.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    // The call returns zero for an error of the dialog as well as for Cancel, so both end as no
    // path.
    if (!::GetSaveFileNameW(&dialog))
        return std::nullopt;
    // The string is still 32768 long here; it is cut at the first null so that the padding does
    // not become part of the path.
    file.resize(std::wcslen(file.c_str()));
    return file;
}

void Written(HWND owner, const TilesetExport::TWriteResult& written)
{
    if (!written.Ok())
        Tell(owner, written.Message, MB_ICONERROR); // it names the file and the reason
}

} // namespace

std::wstring FolderOf(const std::wstring& path)
{
    // A path given relative (at the start, by a hand-off) names its folder from the working
    // folder, which the dialogs leave as it is.
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // Zero means the call failed, and a length not below the buffer's size means the path did not
    // fit. In both cases the path is used as it was given.
    if (length > 0 && length < full.size())
        full.resize(length);
    else
        full = path;
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

// Only the last suffix goes: "castle.v2.tnx" gives "castle.v2". A dot at the very start is not
// taken for a suffix, so ".tnx" stays whole instead of becoming empty.
std::wstring BaseNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
}

void ExportSheet(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current)
{
    if (tileset.Indices.Height() == 0) {
        Tell(owner, "There is no sheet to export", MB_ICONINFORMATION);
        return;
    }
    const std::optional<std::wstring> path = AskSavePath(owner, L"Export Sheet", L"PNG image (*.png)\0*.png\0", L"png",
                                                         FolderOf(current), BaseNameOf(current) + L".png");
    if (!path)
        return;
    try {
        Written(owner, TilesetExport::WriteIndexedPng(TilesetExport::SheetIndicesOf(tileset, false), Utf8FromWide(*path)));
    } catch (const std::bad_alloc&) {
        Tell(owner, "Memory ran out, so the sheet was not exported", MB_ICONERROR);
    }
}

void ExportTile(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current, int tile, int anchor,
                bool partialRow, int columns)
{
    // A tile of -1 stands for no selection. The upper limit depends on partialRow, so a tile in
    // the last partial row may pass only while that row is shown.
    if (tile < 0 || tile >= TilesetExport::ReachableTiles(tileset, partialRow)) {
        Tell(owner, "Select a tile first: click it, or use Go to Tile.", MB_ICONINFORMATION);
        return;
    }
    const std::wstring name = WidePath(PaletteView::ExportTileName(Utf8FromWide(BaseNameOf(current)), tile, anchor, columns));
    const std::optional<std::wstring> path =
        AskSavePath(owner, L"Export Tile", L"PNG image (*.png)\0*.png\0", L"png", FolderOf(current), name);
    if (!path)
        return;
    // The try covers building the image as well as writing it, since either may need a lot of
    // memory.
    try {
        Written(owner, TilesetExport::WriteIndexedPng(TilesetExport::TilesIndicesOf(tileset, tile, anchor, partialRow, columns),
                                                      Utf8FromWide(*path)));
    } catch (const std::bad_alloc&) {
        Tell(owner, "Memory ran out, so the tiles were not exported", MB_ICONERROR);
    }
}

void ExportPalette(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current)
{
    const std::optional<std::wstring> path = AskSavePath(
        owner, L"Export Palette",
        L"GIMP palette (*.gpl)\0*.gpl\0JASC palette (*.pal)\0*.pal\0Adobe colour table (*.act)\0*.act\0", L"gpl",
        FolderOf(current), BaseNameOf(current) + L".gpl");
    if (!path)
        return;
    const std::string native = Utf8FromWide(*path);
    // The format follows from the returned path, not from the filter picked in the dialog, whose
    // index is not read. A suffix that gives no format ends here, before anything is written.
    const std::optional<TilesetExport::TPaletteFormat> format = TilesetExport::PaletteFormatOf(native);
    if (!format) {
        Tell(owner, "There is no palette to export as that file", MB_ICONERROR);
        return;
    }
    // The title ends at its first null; in a field filled to the end, find returns npos and substr
    // takes the whole.
    const std::string title = tileset.TitleField.substr(0, tileset.TitleField.find('\0'));
    Written(owner, TilesetExport::WritePaletteFile(tileset.Palette, *format, native, AnsiToUtf8(title)));
}

} // namespace ExportActions
