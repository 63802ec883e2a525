// How Tidewake lives beside its user all day, hung onto the main window from outside its
// designed handlers: the window menu's own items, the notification-area icon, presses handed
// over by a later start or asked for on the command line, and the minimised start.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "CommandLine.h"
#include "SingleInstance.h"
#include "TaskbarProgress.h"
#include "TrayIcon.h"
#include "Unit1.h"
#include "WindowMenu.h"

// Opens a file or folder as the shell does; false when it cannot.
using ShellOpener = std::function<bool(const std::wstring& path)>;
bool OpenWithShell(const std::wstring& path);

class DailyUse {
public:
    // Reads its own setting and hooks into the main window; call before the window is shown.
    // The window menu opens the data folder and the user guide with open; a wait's progress goes
    // to the taskbar button that makeTaskbar gives.
    DailyUse(TForm1& form, const CommandLine& command, ShellOpener open = OpenWithShell,
             TaskbarProgress::Maker makeTaskbar = MakeTaskbarList);
    ~DailyUse();
    DailyUse(const DailyUse&) = delete;
    DailyUse& operator=(const DailyUse&) = delete;

    // The notification-area icon while it is shown.
    const TrayIcon* Tray() const { return tray_ ? &*tray_ : nullptr; }
    // Visible, not minimised, and no other window over it.
    bool InFront() const;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                 DWORD_PTR self);
    LRESULT Handle(HWND window, UINT msg, WPARAM wp, LPARAM lp);
    void SetTrayShown(bool shown);
    void ShowTray();
    // Whenever the window tells of a change.
    void Changed(const PowerView& shown);
    void Act(RemoteCommand command);
    void TrayClick(LPARAM mouse);
    void TrayMenu();
    // A notice names what could not be opened.
    void Open(const std::wstring& path);

    TForm1& form_;
    std::optional<TrayIcon> tray_;
    TaskbarProgress taskbar_;
    ShellOpener open_;
    WindowMenu menu_;
    PowerPress startPress_;
    bool hideWhenActivated_ = false;
    PowerState lastState_ = PowerState::Off;
};
