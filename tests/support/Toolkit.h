// Helpers shared by the test programs and the benchmarks, free of any test framework: paths,
// temporary folders, processes, the stand-in agent and a companion, windows and their texts.
#pragma once

#include <windows.h>

#include "Agent.h"
#include "Forms.h"
#include "Process.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace support {

// The build's version as the controller's title bar shows it.
inline constexpr wchar_t kMainCaption[] = L"Tidewake  " TIDEWAKE_VERSION_TEXT;

// What the close guard says while the agent runs, odd capitals and line ends included.
inline constexpr wchar_t kCloseNoticeText[] =
    L"Buffalo LinkStation is still running. It will go in standby If you shut\n\r"
    L"down Windows. However, next time you power on your computer\n\r"
    L"also the linkStation will fire up. If you want to avoid this,\n\r"
    L"please initiate a LinkStation shutdown using [Shutdown LinkStation]\n\r"
    L"button before you log off Windows.\n\r";

// A folder of the build as the test program sees it (a Unix path through Wine's Z: drive).
std::wstring WinPath(const char* unixPath);
std::wstring DistDir();
std::wstring AgentStageDir();
// The running test program's folder.
std::wstring ExeDir();

// A fresh folder under the temporary folder, removed again at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

void WriteFile(const std::wstring& path, const std::string& bytes);
std::string ReadFile(const std::wstring& path);
// The file as text: UTF-16 after a byte-order mark, else single-byte.
std::wstring FileText(const std::wstring& path);
bool Exists(const std::wstring& path);
void CopyInto(const std::wstring& from, const std::wstring& folder);

// The stand-in agent's four files in a folder, the executable under the name given.
void StageAgentCopy(const std::wstring& folder, const std::wstring& exeName = agent::kExecutable);
// The same, started there; returns once the process list shows it (or it has ended). An
// unendable one can be ended by no other process, as an agent of more rights than the user's.
Process StartAgentCopy(const std::wstring& folder, const std::wstring& exeName = agent::kExecutable,
                       bool unendable = false);

// A companion program that keeps running once opened, so that its starts can be counted: the
// stand-in agent under another name, in a folder of its own. Every copy is ended at the end.
class Companion {
public:
    Companion();
    ~Companion();
    const std::wstring& Folder() const { return dir_.Path(); }
    std::wstring Path() const { return dir_ / kName; }
    // How many copies run.
    size_t Running() const;
    // Ends every copy.
    void End() const;

private:
    static constexpr wchar_t kName[] = L"companion.exe";
    TempDir dir_;
};

// Waits (without handling messages of its own) until the condition holds or the time is up.
bool Poll(const std::function<bool()>& done, DWORD ms = 15000);
// Handles messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// What the window shows as its text (WM_GETTEXT, also across processes: GetWindowText of
// another process's edit misses what was typed).
std::wstring Text(HWND w);
// Whether the window is on top of all others that are not.
bool Topmost(HWND w);

// Whether the window is the program's taskbar entry (the application's window), which shares
// the title "Tidewake" with the notices but is none.
bool IsTaskbarEntry(HWND w);
// The process's taskbar entries: its visible top-level windows that are unowned and no tool
// window, or that ask for a taskbar button.
std::vector<HWND> TaskbarEntries(DWORD pid);
// The top-level windows of that process with that caption, the visible ones or all; never the
// taskbar entry. The caption is read without sending to the window, whose thread may be waiting
// for the caller.
std::vector<HWND> WindowsOf(DWORD pid, const std::wstring& caption, bool hiddenToo = false);
// The first visible one, or nullptr.
HWND FindWindowOf(DWORD pid, const std::wstring& caption);
// The form moved to a screen of that DPI, as Windows tells it (WM_DPICHANGED): with the frame that
// it suggests, around the client area scaled.
void MoveToDpi(forms::TForm& form, UINT dpi);
// A canvas of 32-bit pixels with a device context of its own: filled with one colour, or a copy
// of a window's client area as it is on screen.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill);
    explicit Canvas(HWND window);
    HDC dc() const { return dc_.get(); }
    COLORREF At(int x, int y) const;
    // How many pixels are of that colour, and how many are not.
    int Count(COLORREF colour) const;
    int CountOther(COLORREF colour) const;
    // One past the rightmost column with a pixel of neither colour.
    int ReachBeyond(COLORREF a, COLORREF b) const;

private:
    static SIZE ClientSize(HWND window);

    int width_, height_;
    UniqueDC dc_{CreateCompatibleDC(nullptr)};
    UniqueBitmap bitmap_;
    void* bits_ = nullptr;
    std::optional<SelectedObject> selected_;
};
// How far a label's text reaches, in columns from its left edge: as the label paints itself,
// into a canvas with room to spare, and as the text is when drawn in full in the label's font.
struct LabelInk {
    int painted, whole;
};
LabelInk InkOf(HWND label);
// A child window (button, static) with that text.
HWND FindChild(HWND parent, const std::wstring& text);
// A visible descendant of that window class (case ignored).
HWND FindChildOfClass(HWND parent, const std::wstring& cls);

// The text in lower case, for paths and names that Windows compares without case.
std::wstring Lower(std::wstring s);

// All child texts of a window joined by '|'.
std::wstring ChildTexts(HWND w);

// Sets an environment variable for this process and restores it at the end.
class ScopedEnv {
public:
    ScopedEnv(const std::wstring& name, const wchar_t* value);
    ~ScopedEnv();

private:
    std::wstring name_;
    std::wstring old_;
    bool had_;
};

// The scale that programs started from now on see: Wine reports the DPI of this value to every
// program at its start and scales nothing itself. Back to 100 % at the end.
class ScopedScreenDpi {
public:
    explicit ScopedScreenDpi(DWORD dpi) { Set(dpi); }
    ~ScopedScreenDpi() { Set(USER_DEFAULT_SCREEN_DPI); }
    ScopedScreenDpi(const ScopedScreenDpi&) = delete;
    ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

private:
    static void Set(DWORD dpi);
};

// The path below HKEY_CURRENT_USER of a key under Software as the registry helpers take it
// (kPositionKey, with its closing backslash), for the registry's own functions.
std::wstring UserKeyPath(const std::wstring& key);
// Removes that key (as UserKeyPath takes it) and everything below it.
void DeleteUserKey(const std::wstring& key);

}  // namespace support
