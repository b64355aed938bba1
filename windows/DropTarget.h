#pragma once

// The frame as an OLE drop target, as Explorer's drags find it: a drag whose files hold no
// tileset is refused while it is over the window (the pointer says so), and a drop's tilesets
// are handed on in their order. OLE must be initialised on the window's thread.

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

class TDropTarget final : public IDropTarget {
public:
    TDropTarget() = default;
    TDropTarget(const TDropTarget&) = delete;
    TDropTarget& operator=(const TDropTarget&) = delete;

    // The tilesets of a drop, told after the drop has returned to its source.
    std::function<void(std::vector<std::wstring>)> OnDrop;

    bool Register(HWND window);
    // Before the window is destroyed.
    void Revoke();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    // The frame owns the object: COM's references never delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    HWND FWindow = nullptr;
    DWORD FEffect = DROPEFFECT_NONE; // what the drag's entry decided, kept while it moves
};

// The names of the files a drag carries (CF_HDROP), in their order; none for other data.
std::vector<std::wstring> DraggedFiles(IDataObject* data);
