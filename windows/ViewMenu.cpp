/*
 * Builds the View menu's items, carries out their commands on the pane, and moves the view
 * settings between the pane and the registry. The pane holds every setting, and the menu keeps
 * only its handles, so Update can redraw checks, texts and greying from the pane at any time.
 * AddItems has to come first, since Update does nothing until it has a menu. A command goes to the
 * pane and then through Update; a zoom made elsewhere, by the wheel for instance, shows here only
 * when Update is called.
 */
#include "ViewMenu.h"

#include "GoToTileDialog.h"

#include "core/AppIdentity.h"
#include "core/GoToTile.h"
#include "core/ViewStore.h"
#include "platform/WidePath.h"

#include <algorithm>

namespace {

std::wstring Wide(const std::string& utf8)
{
    return WidePath(utf8);
}

// Replaces the item's text alone: with only MIIM_STRING in the mask, its check, greying and id
// stay as they were. The system only reads the string, hence the cast.
void SetItemText(HMENU menu, UINT id, const std::wstring& text)
{
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = const_cast<wchar_t*>(text.c_str());
    ::SetMenuItemInfoW(menu, id, FALSE, &item);
}

} // namespace

// The first item goes in before actualSize, the others to the end of the menu, so the order of
// these calls is the order shown. The key after each tab is only text; AddKeys makes it work.
void TViewMenu::AddItems(HMENU view, UINT actualSize)
{
    FView = view;
    ::InsertMenuW(view, actualSize, MF_BYCOMMAND | MF_STRING, IdZoomBelow, L"Zoom Out &Below Actual Size\tCtrl+Shift+-");
    ::AppendMenuW(view, MF_STRING, IdFitWidth, L"Fit &Width\tCtrl+W");
    ::AppendMenuW(view, MF_STRING, IdFitWhole, L"Fit Whole &Set\tCtrl+Shift+W");
    ::AppendMenuW(view, MF_STRING | MF_GRAYED, IdZoomLevel, L"Zoom: 1\u00D7");
    ::AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(view, MF_STRING, IdGrid, L"&Grid\tCtrl+Shift+G");
    ::AppendMenuW(view, MF_STRING, IdNumbers, L"Tile &Numbers\tCtrl+Shift+N");
    ::AppendMenuW(view, MF_STRING, IdPartialRow, L"Show &Last Partial Row\tCtrl+Shift+R");
    // Once attached with MF_POPUP the submenu belongs to view and is destroyed with it, so it is
    // not freed separately.
    FColumns = ::CreatePopupMenu();
    ::AppendMenuW(FColumns, MF_STRING, IdColumnsTen, L"&Ten");
    ::AppendMenuW(FColumns, MF_STRING, IdColumnsFit, L"As Many as &Fit the Pane");
    ::AppendMenuW(view, MF_POPUP, reinterpret_cast<UINT_PTR>(FColumns), L"&Columns");
    ::AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(view, MF_STRING, IdGoToTile, L"Go to &Tile...\tCtrl+G");
    Update();
}

// With FVIRTKEY the letters are virtual key codes, so they are capitals whether or not Shift is
// held. Zoom Out Below has two entries: the main minus key and the one on the number pad.
void TViewMenu::AddKeys(std::vector<ACCEL>& keys)
{
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, VK_OEM_MINUS, IdZoomBelow});
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, VK_SUBTRACT, IdZoomBelow});
    keys.push_back({FCONTROL | FVIRTKEY, 'W', IdFitWidth});
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, 'W', IdFitWhole});
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, 'G', IdGrid});
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, 'N', IdNumbers});
    keys.push_back({FCONTROL | FSHIFT | FVIRTKEY, 'R', IdPartialRow});
    keys.push_back({FCONTROL | FVIRTKEY, 'G', IdGoToTile});
}

// An id that is not the menu's returns false before Update, leaving the caller to try it
// elsewhere. The switches negate what the pane says, not the check mark.
bool TViewMenu::Command(UINT id, HWND owner)
{
    switch (id) {
    case IdZoomBelow: FPane.ZoomBelow(); break;
    case IdFitWidth: FPane.FitWidth(); break;
    case IdFitWhole: FPane.FitWhole(); break;
    case IdGrid: FPane.SetGrid(!FPane.Grid()); break;
    case IdNumbers: FPane.SetNumbers(!FPane.Numbers()); break;
    case IdPartialRow: FPane.SetPartialRow(!FPane.PartialRow()); break;
    case IdGoToTile: GoToTile(owner); break;
    case IdColumnsTen: FPane.SetFitColumns(false); break;
    case IdColumnsFit: FPane.SetFitColumns(true); break;
    default: return false;
    }
    Update();
    return true;
}

void TViewMenu::Update()
{
    if (!FView)
        return;
    const Zoom::TLevel level = FPane.Level();
    // Step 0 is the bottom of the scale, so there Zoom Out Below is greyed.
    const int step = Zoom::StepOf(level);
    ::EnableMenuItem(FView, IdZoomBelow, MF_BYCOMMAND | (step > 0 ? MF_ENABLED : MF_GRAYED));
    SetItemText(FView, IdZoomLevel, L"Zoom: " + Wide(Zoom::Text(level)));
    // The menu says where grid and numbers show.
    SetItemText(FView, IdGrid,
                Zoom::GridShows(level) ? std::wstring(L"&Grid\tCtrl+Shift+G")
                                       : L"&Grid (shows from zoom " + Wide(Zoom::Text({Zoom::GridFrom, 1})) +
                                             L")\tCtrl+Shift+G");
    SetItemText(FView, IdNumbers,
                Zoom::NumbersShow(level) ? std::wstring(L"Tile &Numbers\tCtrl+Shift+N")
                                         : L"Tile &Numbers (show from zoom " + Wide(Zoom::Text({Zoom::NumbersFrom, 1})) +
                                               L")\tCtrl+Shift+N");
    ::CheckMenuItem(FView, IdGrid, MF_BYCOMMAND | (FPane.Grid() ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(FView, IdNumbers, MF_BYCOMMAND | (FPane.Numbers() ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuItem(FView, IdPartialRow, MF_BYCOMMAND | (FPane.PartialRow() ? MF_CHECKED : MF_UNCHECKED));
    ::CheckMenuRadioItem(FColumns, IdColumnsTen, IdColumnsFit, FPane.FitColumns() ? IdColumnsFit : IdColumnsTen,
                         MF_BYCOMMAND);
    ::EnableMenuItem(FView, IdGoToTile, MF_BYCOMMAND | (FPane.ShownTiles() > 0 ? MF_ENABLED : MF_GRAYED));
}

void TViewMenu::GoToTile(HWND owner)
{
    const int shown = FPane.ShownTiles();
    if (shown == 0)
        return;
    // With nothing selected Selected() is negative, and the box starts at 0.
    const std::optional<std::wstring> typed = AskText(owner, L"Go to Tile", Wide(GoToTile::Prompt(shown)),
                                                      std::to_wstring(std::max(0, FPane.Selected())));
    if (!typed)
        return;
    // The answer is for the sheet on show now: a hand-off may have opened another meanwhile.
    const GoToTile::TAnswer answer = GoToTile::Answer(Utf8FromWide(*typed), FPane.ShownTiles(), FPane.HiddenPartialTiles());
    // A negative Tile means the answer was refused, and Refusal then holds the reason to show.
    if (answer.Tile >= 0)
        FPane.Select(answer.Tile);
    else
        ::MessageBoxW(owner, Wide(answer.Refusal).c_str(), Wide(ApplicationTitle).c_str(), MB_OK | MB_ICONWARNING);
}

// Stored columns of 0 mean as many as fit; any other number gives the designed ten. Update runs
// once at the end, when the pane has all the settings.
ViewStore::TView TViewMenu::Read(const Placement::TValueReader& read)
{
    const ViewStore::TView view = ViewStore::Read(read);
    FPane.ZoomTo(view.Level);
    FPane.SetGrid(view.Grid);
    FPane.SetNumbers(view.TileNumbers);
    FPane.SetPartialRow(view.PartialRow);
    FPane.SetFitColumns(view.Columns == 0);
    Update();
    return view;
}

void TViewMenu::Write(HKEY key, bool palette) const
{
    ViewStore::TView view;
    view.Level = FPane.Level();
    view.Grid = FPane.Grid();
    view.TileNumbers = FPane.Numbers();
    view.Palette = palette;
    view.PartialRow = FPane.PartialRow();
    view.Columns = FPane.FitColumns() ? 0 : TileGrid::DesignedColumns;
    for (const auto& [name, value] : ViewStore::ToStore(view)) {
        // REG_DWORD wants exactly four bytes at an address, so each value is first copied into a
        // DWORD.
        const DWORD stored = static_cast<DWORD>(value);
        if (::RegSetValueExW(key, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                             sizeof stored) != ERROR_SUCCESS)
            return; // as the placement: the values before it are written, those after it not
    }
    // A value that was never stored makes the delete fail and changes nothing, so the result is
    // not looked at. A failed write above returns before this, and the old values then stay.
    for (const char* name : ViewStore::NotStored(view))
        ::RegDeleteValueW(key, Wide(name).c_str());
}
