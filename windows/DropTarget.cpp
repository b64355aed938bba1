/*
 * Decides whether a drag is welcome and passes on the tilesets of a drop. DragEnter reads the file
 * list and stores its verdict in FEffect, DragOver repeats that verdict while the pointer moves,
 * and DragLeave or Drop clears it. Drop reads and filters the list afresh, since DragEnter stops
 * at the first match.
 */
#include "DropTarget.h"

#include "core/OpenableName.h"

#include <shellapi.h>

namespace {

// wchar_t is 16 bits on Windows, so copying unit by unit loses nothing.
std::u16string Utf16(const std::wstring& path)
{
    return std::u16string(path.begin(), path.end());
}

// A drop only ever copies: taking it as a move would let the source delete the file.
DWORD Taken(bool anyTileset, DWORD allowed)
{
    return anyTileset && (allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

} // namespace

std::vector<std::wstring> DraggedFiles(IDataObject* data)
{
    std::vector<std::wstring> files;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // After a successful GetData the medium is the caller's to release, even when it turns out to
    // hold nothing usable.
    if (!data || FAILED(data->GetData(&format, &medium)))
        return files;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
        HDROP drop = static_cast<HDROP>(medium.hGlobal);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            // The length asked for leaves out the terminating null, so the buffer has one more
            // character, and the string is then cut to what was copied.
            path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
            files.push_back(std::move(path));
        }
    }
    ::ReleaseStgMedium(&medium);
    return files;
}

bool TDropTarget::Register(HWND window)
{
    FWindow = window;
    return SUCCEEDED(::RegisterDragDrop(window, this));
}

void TDropTarget::Revoke()
{
    if (FWindow)
        ::RevokeDragDrop(FWindow);
    FWindow = nullptr;
}

HRESULT TDropTarget::QueryInterface(REFIID id, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT TDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    // One tileset is enough to take the drag: the rest are looked at when it is dropped.
    bool anyTileset = false;
    // On entry the effect holds what the source allows. Without copy among it the drag is refused
    // anyway, so the list is not read.
    if (effect && (*effect & DROPEFFECT_COPY))
        for (const std::wstring& path : DraggedFiles(data))
            if ((anyTileset = IsDroppedTileset(Utf16(path))))
                break;
    FEffect = Taken(anyTileset, effect ? *effect : 0);
    if (effect)
        *effect = FEffect;
    return S_OK;
}

HRESULT TDropTarget::DragOver(DWORD, POINTL, DWORD* effect)
{
    // OLE passes no data object here, so the answer rests on FEffect.
    if (effect)
        *effect = Taken(FEffect != DROPEFFECT_NONE, *effect);
    return S_OK;
}

HRESULT TDropTarget::DragLeave()
{
    FEffect = DROPEFFECT_NONE;
    return S_OK;
}

HRESULT TDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    std::vector<std::wstring> tilesets;
    if (effect && (*effect & DROPEFFECT_COPY))
        for (std::wstring& path : DraggedFiles(data))
            if (IsDroppedTileset(Utf16(path)))
                tilesets.push_back(std::move(path));
    // OLE sends no DragLeave after a drop, so the verdict is cleared here.
    FEffect = DROPEFFECT_NONE;
    if (effect)
        *effect = Taken(!tilesets.empty(), *effect);
    if (!tilesets.empty() && OnDrop)
        OnDrop(std::move(tilesets));
    return S_OK;
}
