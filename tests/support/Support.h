// Helpers shared by the test programs: paths, temporary folders, processes, answering dialogs.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace support {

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
bool Exists(const std::wstring& path);
void CopyInto(const std::wstring& from, const std::wstring& folder);

// A started process, ended again (if still running) at the end.
class Process {
public:
    Process() = default;
    // The security descriptor, in the system's descriptor language, guards the process against
    // other processes.
    explicit Process(const std::wstring& exe, const std::wstring& dir = L"",
                     const wchar_t* securityText = nullptr);
    Process(Process&& o) noexcept;
    Process& operator=(Process&& o) noexcept;
    ~Process();
    DWORD Id() const { return pi_.dwProcessId; }
    HANDLE Handle() const { return pi_.hProcess; }
    bool Running() const;
    // Exit code once ended within the wait, or STILL_ACTIVE.
    DWORD Wait(DWORD ms = 10000) const;

private:
    PROCESS_INFORMATION pi_{};
};

// The stand-in agent's four files in a folder, the executable under the name given.
void StageAgentCopy(const std::wstring& folder, const std::wstring& exeName = L"REDodovevar.exe");
// The same, started there; returns once the process list shows it (or it has ended). An
// unendable one can be ended by no other process, as an agent of more rights than the user's.
Process StartAgentCopy(const std::wstring& folder, const std::wstring& exeName = L"REDodovevar.exe",
                       bool unendable = false);

// Every running process whose executable name contains the text is ended.
void KillAll(const std::wstring& nameText);

// Handles messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A visible top-level window of this process with that caption, or nullptr.
HWND FindOwnWindow(const std::wstring& caption);
// A child window (button, static) with that text.
HWND FindChild(HWND parent, const std::wstring& text);
// A visible descendant of that window class (case ignored).
HWND FindChildOfClass(HWND parent, const std::wstring& cls);

// Answers the next window with the caption from another thread, the way a user would, while
// the test's thread sits in the window's modal loop. The answer gets the window's handle.
class Answer {
public:
    Answer(std::wstring caption, std::function<void(HWND)> act);
    ~Answer();
    // Whether the window was found and answered.
    bool Done() const { return done_; }
    // The window's texts as seen when it was found.
    std::wstring Text() const { return text_; }

private:
    std::thread worker_;
    bool done_ = false;
    std::wstring text_;
};

// Ready-made answers.
void PressButton(HWND dialog, const std::wstring& caption);
void PressKey(HWND dialog, UINT vk);
void CloseBox(HWND dialog);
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

// Removes HKEY_CURRENT_USER\Software\<key> and everything below it.
void DeleteUserKey(const std::wstring& key);

}  // namespace support
