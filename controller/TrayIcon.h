// The icon in the notification area: a picture and a tooltip for each state of the power
// cycle, balloons, and the way back after the shell restarts.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

enum class PowerState { Off, Booting, On, ShuttingDown };

// The state as the window shows it: during a wait the power mode says which one runs; between
// waits the indicator says on or off (it follows the disk's answers once an address is set).
PowerState StateShown(bool shutdownMode, bool waiting, bool indicatorOn);
// The tooltip: during a wait the status text with the time left ("1:35 left").
std::wstring TrayTip(PowerState state, const std::wstring& status, int secondsLeft);
// The icon resource of a state.
const wchar_t* TrayIconName(PowerState state);

class TrayIcon {
public:
    // What the shell sends the owner window for clicks on the icon (lParam: the mouse message).
    static constexpr UINT kCallbackMessage = WM_APP + 1;
    // Broadcast by the shell when it starts anew: every icon must be added again.
    static UINT TaskbarCreated();

    // Adds the icon for that state.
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
