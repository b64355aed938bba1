/*
 * Builds a dialog template in memory, runs it as a modal box and returns the text typed. AskText
 * lays out the header and four items with TTemplate and passes a TAsk through the dialog's
 * creation parameter; AskProcedure fills the controls from it and, on OK, writes the text back
 * into it before the box ends.
 */
#include "GoToTileDialog.h"

#include <cstring>
#include <vector>

namespace {

constexpr WORD PromptId = 100;
constexpr WORD TextId = 101;

// Lives on AskText's stack; the pointers stay valid because the modal call returns only after the
// box has closed.
struct TAsk {
    const std::wstring* Prompt;
    const std::wstring* Initial;
    std::wstring Typed;
};

// A dialog template in memory: the items follow the header, each on a DWORD boundary.
class TTemplate {
public:
    void Word(WORD w) { FBytes.push_back(w); }
    void Text(const std::wstring& text)
    {
        FBytes.insert(FBytes.end(), text.begin(), text.end());
        FBytes.push_back(0);
    }
    void Align()
    {
        // Counted in WORDs, so an odd count is off a DWORD boundary: 17 becomes 18.
        if (FBytes.size() % 2)
            FBytes.push_back(0);
    }
    void Dword(DWORD d)
    {
        Word(LOWORD(d));
        Word(HIWORD(d));
    }
    // An item of a predefined class (0x0080 button, 0x0081 edit, 0x0082 static).
    void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD kind, const std::wstring& text)
    {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        // Announces that the class follows as a number rather than as a name.
        Word(0xFFFF);
        Word(kind);
        Text(text);
        Word(0); // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(FBytes.data()); }

private:
    std::vector<WORD> FBytes; // WORDs from an allocation DWORD-aligned at its start
};

INT_PTR CALLBACK AskProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* ask = reinterpret_cast<const TAsk*>(lParam);
        ::SetDlgItemTextW(dialog, PromptId, ask->Prompt->c_str());
        ::SetDlgItemTextW(dialog, TextId, ask->Initial->c_str());
        HWND text = ::GetDlgItem(dialog, TextId);
        ::SendMessageW(text, EM_SETSEL, 0, -1);
        ::SetFocus(text);
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* ask = reinterpret_cast<TAsk*>(::GetWindowLongPtrW(dialog, DWLP_USER));
            HWND text = ::GetDlgItem(dialog, TextId);
            const int length = ::GetWindowTextLengthW(text);
            // GetWindowTextW also writes a terminator, so four characters typed need room for
            // five; resize then keeps the number really copied.
            ask->Typed.assign(static_cast<size_t>(length) + 1, L'\0');
            ask->Typed.resize(static_cast<size_t>(::GetWindowTextW(text, ask->Typed.data(), length + 1)));
            ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        // Esc and the title bar's close button arrive here too, as IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

std::optional<std::wstring> AskText(HWND owner, const std::wstring& title, const std::wstring& prompt,
                                    const std::wstring& initial)
{
    TTemplate form;
    form.Dword(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    form.Dword(0);
    // Must equal the number of Item calls below, since the system reads that many items from
    // memory.
    form.Word(4); // items
    form.Word(0);
    form.Word(0);
    form.Word(200);
    form.Word(64);
    form.Word(0); // no menu
    form.Word(0); // the dialog class
    form.Text(title);
    // The point size and the typeface are read because DS_SETFONT is set, and must directly follow
    // the title.
    form.Word(8);
    form.Text(L"MS Shell Dlg");
    form.Item(SS_LEFT | SS_NOPREFIX, 7, 7, 186, 10, PromptId, 0x0082, L"");
    form.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 186, 13, TextId, 0x0081, L"");
    form.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 42, 50, 14, IDOK, 0x0080, L"OK");
    form.Item(BS_PUSHBUTTON | WS_TABSTOP, 143, 42, 50, 14, IDCANCEL, 0x0080, L"Cancel");
    TAsk ask{&prompt, &initial, {}};
    // A box that could not be made returns something other than IDOK, so it counts as cancelled.
    if (::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), form.Get(), owner, AskProcedure,
                                  reinterpret_cast<LPARAM>(&ask)) != IDOK)
        return std::nullopt;
    return ask.Typed;
}
