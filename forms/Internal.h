// What the rooms of the forms library share among themselves and its users need not see.
#pragma once

#include "Control.h"

#include <windows.h>

namespace forms {

// Our own window classes, registered by the application object; all go to WindowProcThunk.
inline constexpr wchar_t kFormClass[] = L"TidewakeForm";
inline constexpr wchar_t kLabelClass[] = L"TidewakeLabel";
inline constexpr wchar_t kSpeedButtonClass[] = L"TidewakeSpeedButton";

LRESULT CALLBACK WindowProcThunk(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// The control object of one of our windows; none for the application's window.
TControl* ControlOf(HWND h);

// A function of Windows 10 that older Windows lacks: null there.
template <class F>
F User32Function(const char* name) {
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace forms
