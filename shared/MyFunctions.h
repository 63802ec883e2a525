// The makers' utility unit, compiled into both programs. Each group of functions lives in a
// file of its own, so that the stopper links only the process functions.
#pragma once

#include "Dialogs.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A kernel handle closed with CloseHandle when it goes.
struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// ---- Process lookup and termination (MyFunctionsProcess.cpp) ----

// The id of the last process, in the platform's list order, whose executable file name
// contains the text (case-sensitive); 0 when none does, the text is empty or no list can be had.
DWORD GetProcessIdByName(std::wstring_view text);
// Ends the process at once with exit code 0; id 0 ends nothing. No outcome is reported.
void KillProcessById(DWORD id);
// Whether a process list entry's name matches the search text.
bool ProcessNameMatches(std::wstring_view exeName, std::wstring_view text);

// ---- Registry, version and folder helpers (MyFunctionsSystem.cpp) ----

// HKEY_CURRENT_USER\Software\<key>, value <name> as REG_DWORD; the key is created as needed.
bool WriteRegInteger(const std::wstring& key, const std::wstring& name, std::int32_t value);
// The stored REG_DWORD, or the default for anything else; never creates the key.
std::int32_t ReadRegInteger(const std::wstring& key, const std::wstring& name, std::int32_t def);
// "v<major>.<minor> R<release> Build <build>" of the running executable; raises EOSError.
std::wstring GetVersionText();
std::wstring FileVersionText(const std::wstring& path);
std::wstring FormatVersionText(DWORD fileVersionMS, DWORD fileVersionLS);
// The operating-system error for the calling thread's last-error code.
[[noreturn]] void RaiseLastOSError();
std::wstring OSErrorMessage(DWORD code);
// A shell special folder (a CSIDL value); empty when the shell cannot resolve it.
std::wstring GetSpecialFolderPath(int csidl);
// Nearest integer, a half going to the even neighbour.
int RoundHalfEven(double value);

// ---- Notice dialog (MyFunctionsNotice.cpp) ----

// A modal message dialog just above the mouse cursor, above all windows while open, with the
// caption given, English button captions and the sound of its type. Returns the modal result.
std::uint16_t ShowNotice(const std::wstring& message, const std::wstring& caption,
                         forms::TMsgDlgType type, forms::TMsgDlgButtons buttons,
                         std::int32_t extra);
// Brings this program to the foreground, so that a notice gets the input focus.
void ForceForegroundWindow();

struct NoticeGeometry {
    int cursorX, cursorY;  // (0, 0) when the cursor cannot be read
    int width, height;     // the dialog's outer size
    int totalWidth;        // the first two monitors' widths together
    int monitorHeight;     // the monitor that holds the dialog
};
// Top-left corner of the notice: its bottom edge on the cursor, kept 15 pixels inside the
// total width and 15 from the top, 40 from the monitor's bottom; the later bound wins.
POINT PlaceNotice(const NoticeGeometry& g);
// German captions that a platform may supply become English.
std::wstring TranslateButtonCaption(std::wstring caption);

// ---- Main window placement (MyFunctionsSystem.cpp) ----

struct ScreenFit {
    int width, height;              // the window's outer size
    int screenWidth, screenHeight;  // the primary screen, task bar included
};
// Centred on the primary screen, halves rounded to even.
POINT CentreOnScreen(const ScreenFit& f);
// Kept 40 pixels above the bottom and 25 left of the right edge, then at least 25 from the
// top and left: the minimum wins on a screen too small for the window.
POINT ClampToScreen(POINT leftTop, const ScreenFit& f);

// A file (not a folder) at the path, links followed.
bool FileExists(const std::wstring& path);
