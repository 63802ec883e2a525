// Drives the shipped Tidewake.exe from outside, the way a user does: a staged copy of the program
// folder, its windows found across processes, and the inputs a user has.
#pragma once

#include "Support.h"

#include <windows.h>

#include <functional>
#include <string>

namespace driver {

using support::FindWindowOf;
using support::kMainCaption;
using support::Poll;
using support::Text;
using support::Topmost;

// The id of a running agent, or 0.
DWORD AgentId();

// A child's place in its parent's client area.
RECT ClientRect(HWND child);
RECT ScreenRect(HWND w);
int Position(HWND bar);
int Maximum(HWND bar);

// A visible top-level window of that process with that caption, waited for until it shows and
// its thread takes messages; nullptr if it never does.
HWND WaitForWindow(DWORD pid, const std::wstring& caption);

// A left click in the middle of a control.
void Click(HWND control);
// The control with the keyboard focus in that window's thread, or nullptr.
HWND Focused(HWND window);
// Characters typed into the control that has the keyboard focus of that window's thread.
void Type(HWND window, const std::wstring& text);

// The program folder (Tidewake.exe with data\anhalten.exe and the agent's four files) in a fresh
// temporary folder, a private AppData inherited by the program, no saved window position and no
// agent running.
class StagedProgram {
public:
    StagedProgram();
    ~StagedProgram();
    std::wstring operator/(const std::wstring& name) const { return program_ / name; }
    const std::wstring& Folder() const { return program_.Path(); }
    // A file of its data folder.
    std::wstring Data(const std::wstring& name) const { return program_ / (L"data\\" + name); }
    std::wstring SettingsFile() const { return Data(L"TidewakeSettings.ini"); }
    std::wstring AgentFolder() const { return appData_ / L"Tidewake"; }
    // The controller built to trust the test stopper, and the stand-in stopper in the shipped
    // one's place.
    void UseTestStopper() const;

private:
    support::TempDir program_;
    support::TempDir appData_;
    support::ScopedEnv env_{L"AppData", appData_.Path().c_str()};
};

}  // namespace driver
