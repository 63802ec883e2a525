// Owners for Win32 handles and drawing state, so that every handle is released and every
// selection undone on every path. Free of the forms library: the stopper and the stand-in agent
// use it too.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// Calls the release function on the handle when the owner goes.
template <auto Release>
struct Releaser {
    template <class H>
    void operator()(H h) const {
        Release(h);
    }
};
template <class H, auto Release>
using UniqueOf = std::unique_ptr<std::remove_pointer_t<H>, Releaser<Release>>;

using UniqueHandle = UniqueOf<HANDLE, CloseHandle>;
using UniqueKey = UniqueOf<HKEY, RegCloseKey>;
using UniqueLibrary = UniqueOf<HMODULE, FreeLibrary>;

// What CreateFile gives, owned; empty when it failed (it fails with INVALID_HANDLE_VALUE, not
// with a null handle).
inline UniqueHandle OwnedFile(HANDLE created) {
    return UniqueHandle(created == INVALID_HANDLE_VALUE ? nullptr : created);
}
using UniqueFont = UniqueOf<HFONT, DeleteObject>;
using UniqueBitmap = UniqueOf<HBITMAP, DeleteObject>;
using UniqueBrush = UniqueOf<HBRUSH, DeleteObject>;
// A device context of our own (CreateCompatibleDC).
using UniqueDC = UniqueOf<HDC, DeleteDC>;

// A window's device context (GetDC), given back to the window when it goes.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~WindowDC() { ReleaseDC(window_, dc_); }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context; the one it replaced goes back in when it goes, so a
// font or bitmap is never deleted while selected.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(dc_, previous_); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};
