/*
 * Shows the program's notification-area icon through Shell_NotifyIconW under one fixed id, with
 * clicks reported to the owner window as kCallbackMessage. The state picks the icon resource, and
 * the tip is always stored with kTipPrefix in front. Update does nothing when neither state nor
 * tip changed, and falls back to Restore when the shell rejects the change. The constructor adds
 * the icon and the destructor removes it.
 */
#include "TrayIcon.h"

#include <shellapi.h>

#include <cwchar>

namespace {

constexpr wchar_t kTipPrefix[] = L"Tidewake - ";

}  // namespace

PowerState StateShown(bool shutdownMode, bool waiting, bool indicatorOn, bool asked) {
    // With shutdownMode set, a wait shows as Booting; without it, the wait shows as ShuttingDown.
    if (waiting) return shutdownMode ? PowerState::Booting : PowerState::ShuttingDown;
    if (indicatorOn) return PowerState::On;
    // NotAnswering needs asked and shutdownMode together, with the indicator off.
    return asked && shutdownMode ? PowerState::NotAnswering : PowerState::Off;
}

std::wstring TrayTip(PowerState state, const TrayFacts& facts) {
    // Without an address the window, too, only says what it guesses.
    const wchar_t* is = facts.host.empty() ? L"LinkStation seems to be " : L"LinkStation is ";
    switch (state) {
    case PowerState::Off: return is + std::wstring(L"off");
    case PowerState::On: return is + std::wstring(L"on");
    case PowerState::NotAnswering: return L"LinkStation does not answer at " + facts.host;
    default: break;
    }
    // Only the waiting states reach this point. With secondsLeft at 125, this gives " 2:05 left",
    // or " warning in 2:05" when untilWarning is set.
    wchar_t left[32];
    swprintf(left, 32, facts.untilWarning ? L" warning in %d:%02d" : L" %d:%02d left",
             facts.secondsLeft / 60, facts.secondsLeft % 60);
    return facts.status + left;
}

const wchar_t* TrayIconName(PowerState state) {
    constexpr const wchar_t* kNames[] = {L"TRAYOFF", L"TRAYBOOT", L"TRAYON", L"TRAYDOWN",
                                         L"TRAYSILENT"};
    // Indexed by the enum's numeric value, so the order of this array must follow PowerState.
    return kNames[static_cast<int>(state)];
}

UINT TrayIcon::TaskbarCreated() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

TrayIcon::TrayIcon(HWND owner, PowerState state, const std::wstring& tip)
    : owner_(owner), state_(state), tip_(kTipPrefix + tip) {
    Restore();
}

TrayIcon::~TrayIcon() {
    Remove();
}

NOTIFYICONDATAW TrayIcon::Data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kId;
    data.uFlags = flags;
    data.uCallbackMessage = kCallbackMessage;
    // Shared icons: loaded once, never destroyed by us.
    data.hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), TrayIconName(state_),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // Longer tips are cut to fit. The last character stays zero from data{}, so the tip is always
    // terminated.
    wcsncpy(data.szTip, tip_.c_str(), std::size(data.szTip) - 1);
    return data;
}

void TrayIcon::Restore() {
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // NIM_ADD fails when the icon is already there, and then the existing one is modified instead.
    if (!Shell_NotifyIconW(NIM_ADD, &data)) Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::Update(PowerState state, const std::wstring& tip) {
    if (state == state_ && kTipPrefix + tip == tip_) return;
    state_ = state;
    tip_ = kTipPrefix + tip;
    NOTIFYICONDATAW data = Data(NIF_ICON | NIF_TIP);
    // A shell that was not there at the start may be now.
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) Restore();
}

void TrayIcon::Balloon(const std::wstring& text) {
    NOTIFYICONDATAW data = Data(NIF_INFO);
    // The balloon text is cut like the tip, with its terminator kept.
    wcsncpy(data.szInfo, text.c_str(), std::size(data.szInfo) - 1);
    wcsncpy(data.szInfoTitle, L"Tidewake", std::size(data.szInfoTitle) - 1);
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::Remove() {
    // No flags are set, because a deletion only needs the window and the id.
    NOTIFYICONDATAW data = Data(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
}
