// The icon in the notification area: a picture and a tooltip for each state of the power
// cycle, balloons, and the way back after the shell restarts.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "Messages.h"

// NotAnswering: between waits, the agent runs but the LinkStation at its address does not answer.
enum class PowerState { Off, Booting, On, ShuttingDown, NotAnswering };

// The state as the window shows it: during a wait the power mode says which one runs; between
// waits the indicator says on or off (it follows the disk's answers once an address is set).
PowerState StateShown(bool shutdownMode, bool waiting, bool indicatorOn, bool asked);

// What the tooltip tells beyond the state.
struct TrayFacts {
    // The status text over the bar during a wait.
    std::wstring status;
    int secondsLeft = 0;
    // The wait goes on because the disk does not answer yet: the time left runs to the warning.
    bool untilWarning = false;
    // Where the disk is asked; empty when it is not, and on and off are only guessed.
    std::wstring host;
};
// The tooltip's text after the program's name: during a wait the status text with what the
// time left counts down to ("1:35 left", "warning in 2:52").
std::wstring TrayTip(PowerState state, const TrayFacts& facts);
// The icon resource of a state.
const wchar_t* TrayIconName(PowerState state);

class TrayIcon {
public:
    // What the shell sends the owner window for clicks on the icon and its balloon (lParam: the
    // mouse message, or NIN_BALLOONUSERCLICK).
    static constexpr UINT kCallbackMessage = kTrayCallbackMessage;
    // Broadcast by the shell when it starts anew: every icon must be added again.
    static UINT TaskbarCreated();

    // Adds the icon for that state. A tooltip starts with the program's name.
    TrayIcon(HWND owner, PowerState state, const std::wstring& tip);
    // Removes it: no ghost icon outlives the program.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void Update(PowerState state, const std::wstring& tip);
    void Balloon(const std::wstring& text);
    // Adds the icon again, as it was; for TaskbarCreated.
    void Restore();
    // Removes the icon now, for a session that ends without destructors running.
    void Remove();

    PowerState State() const { return state_; }
    const std::wstring& Tip() const { return tip_; }
    static constexpr UINT kId = 1;

private:
    NOTIFYICONDATAW Data(UINT flags) const;
    HWND owner_;
    PowerState state_;
    std::wstring tip_;
};
