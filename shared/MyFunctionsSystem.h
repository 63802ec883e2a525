// Registry, version text, special folders, main window placement and file existence.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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
// Deletes the file at the path, or the directory link standing there (never what it leads to).
bool DeleteFileOrLink(const std::wstring& path);
