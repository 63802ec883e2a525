/*
 * Attaches to the main form through a window subclass, the application's hooks and the form's
 * change callback, and drives from them the window menu entries, the notification-area icon, the
 * taskbar button's progress and commands handed over by a later start. Changed is the hub: each
 * change the form reports may hide a minimised start, make the press asked for on the command
 * line, and update the taskbar, the icon and its balloon. Handle answers copy-data requests at
 * once but acts on them later through a posted message. The destructor undoes every hook the
 * constructor sets.
 */
#include "DailyUse.h"

#include <commctrl.h>

#include "AddressDialog.h"
#include "Agent.h"
#include "AutoStart.h"
#include "Guards.h"
#include "Messages.h"
#include "MyFunctions.h"
#include "Settings.h"

using namespace forms;

namespace {

constexpr UINT_PTR kSubclassId = 0x7444;
enum TrayCommand : UINT { kTrayPower = 1, kTrayShow, kTrayExit };

// A non-empty host tells the state whether the disk is asked at all.
PowerState StateOf(const PowerView& shown) {
    return StateShown(shown.shutdownNext, shown.waiting, shown.indicatorOn, !shown.host.empty());
}

std::wstring TipOf(const PowerView& shown) {
    return TrayTip(StateOf(shown),
                   {shown.status, shown.secondsLeft, shown.answerAwaited, shown.host});
}

}  // namespace

bool OpenWithShell(const std::wstring& path) {
    SHELLEXECUTEINFOW info{sizeof info};
    // The notice says it instead of the shell's own box.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = path.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

// The menu's callbacks capture this, so they may run only while this object lives; the destructor
// removes the subclass that delivers the window menu's commands to them.
DailyUse::DailyUse(TForm1& form, const CommandLine& command, ShellOpener open,
                   TaskbarProgress::Maker makeTaskbar)
    : form_(form),
      taskbar_(Application.Handle(), std::move(makeTaskbar)),
      open_(std::move(open)),
      menu_(form.Handle(),
            {
                {L"Start with Windows", StartsWithWindows,
                 [] { SetStartWithWindows(!StartsWithWindows()); }},
                {L"Show in notification area", [this] { return tray_.has_value(); },
                 [this] { SetTrayShown(!tray_); }},
                {L"LinkStation address...", nullptr,
                 [this] {
                     // The dialog hands back an address only through this callback, and the form
                     // stores it.
                     TAddressForm(form_.LinkStation(), [this](const LinkStationAddress& address) {
                         form_.SetLinkStationAddress(address);
                     }).ShowModal();
                 }},
                // The pin, for the keyboard.
                {L"Stay on top", [this] { return form_.FormStyle() == TFormStyle::fsStayOnTop; },
                 [this] { form_.StayOnTopBtnClick(&form_.StayOnTopBtn); }},
                {L"Open data folder", nullptr, [this] { Open(agent::DataFolder()); }},
                {L"User guide", nullptr,
                 [this] { Open(agent::ExecutableFolder() + L"\\USER-GUIDE.txt"); }},
            }),
      startPress_(command.press) {
    // A press asked for on the command line also starts minimised, so the window does not come to
    // the front for it.
    if (command.minimized || command.press != PowerPress::None)
        form_.WindowState = TWindowState::wsMinimized;
    // The icon comes back as the user last left it.
    if (Settings().ReadTray()) ShowTray();
    form_.OnShownChange = [this](const PowerView& shown) { Changed(shown); };
    // Passing this as the subclass data is how the static Proc finds the object; the form's handle
    // must already exist.
    SetWindowSubclass(form_.Handle(), Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    // Arrives at the window that the taskbar shows: the application's.
    Application.HookMainWindow = [this](UINT msg, WPARAM, LPARAM) {
        // Any other message returns false and is left to the application.
        if (msg != TaskbarProgress::ButtonCreatedMessage()) return false;
        taskbar_.ButtonCreated();
        return true;
    };
    // With the icon shown, minimising arms the hide; calling Changed at once hides a window that
    // was already activated.
    Application.OnMinimize = [this](TObject*) {
        if (!tray_) return;
        hideWhenActivated_ = true;
        Changed(form_.Shown());
    };
}

// Every callback is cleared before the object goes, so none can call into freed memory.
DailyUse::~DailyUse() {
    form_.OnShownChange = nullptr;
    Application.OnMinimize = nullptr;
    Application.HookMainWindow = nullptr;
    RemoveWindowSubclass(form_.Handle(), Proc, kSubclassId);
}

LRESULT CALLBACK DailyUse::Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                DWORD_PTR self) {
    // An exception must not cross the window procedure into system code: it is shown, and the
    // message counts as handled with 0.
    try {
        return reinterpret_cast<DailyUse*>(self)->Handle(window, msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        return 0;
    }
}

LRESULT DailyUse::Handle(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    // The taskbar-created message is registered at run time rather than constant, so it cannot be
    // a case label; the icon is added again when the taskbar is rebuilt.
    if (msg == TrayIcon::TaskbarCreated()) {
        if (tray_) tray_->Restore();
        return 0;
    }
    switch (msg) {
    case WM_SYSCOMMAND:
        if (menu_.Command(wp)) return 0;
        break;
    case WM_INITMENUPOPUP:
        // A non-zero high word marks the window menu; only then are its checks refreshed.
        if (HIWORD(lp)) menu_.UpdateChecks();
        break;
    case WM_COPYDATA: {
        const auto command = ReadRemoteCommand(*reinterpret_cast<const COPYDATASTRUCT*>(lp));
        // The value returned here is the reply the sending start receives.
        if (!command) return kNotUnderstood;
        // The later start learns at once that its press would be dropped.
        if (*command != RemoteCommand::Show && !form_.TakesPress()) return kBusy;
        // Posting lets the sender's call return before any notice that the press raises.
        PostMessageW(window, kRemoteMessage, static_cast<WPARAM>(*command), 0);
        return kTaken;
    }
    case kRemoteMessage:
        // Anyone may post this: only the three commands are taken.
        if (wp <= static_cast<WPARAM>(RemoteCommand::Shutdown)) Act(static_cast<RemoteCommand>(wp));
        return 0;
    case TrayIcon::kCallbackMessage:
        if (tray_) TrayClick(lp);
        return 0;
    case kHideMessage:
        // The taskbar entry goes too: the icon stands for the program now.
        if (tray_ && Application.Minimized()) ShowWindow(Application.Handle(), SW_HIDE);
        return 0;
    case WM_ENDSESSION: {
        // The process may be ended right after this: no icon may stay behind.
        const LRESULT result = DefSubclassProc(window, msg, wp, lp);
        if (wp && tray_) tray_->Remove();
        return result;
    }
    }
    return DefSubclassProc(window, msg, wp, lp);
}

void DailyUse::Open(const std::wstring& path) {
    if (!open_(path))
        ShowNotice(L"Cannot open \"" + path + L"\"!", L"Tidewake", TMsgDlgType::mtError, mbOK, 0);
}

void DailyUse::SetTrayShown(bool shown) {
    Settings().WriteTray(shown);
    if (shown)
        ShowTray();
    else
        tray_.reset();
}

void DailyUse::ShowTray() {
    const PowerView shown = form_.Shown();
    // emplace replaces any icon already held, and the new one starts with the current state and
    // tip.
    tray_.emplace(form_.Handle(), StateOf(shown), TipOf(shown));
}

void DailyUse::Changed(const PowerView& shown) {
    // The first activation has deployed the agent's files and shown the state: now the window
    // may hide and the press asked for at the start can be made.
    if (hideWhenActivated_ && shown.activated) {
        hideWhenActivated_ = false;
        PostMessageW(form_.Handle(), kHideMessage, 0, 0);
    }
    // The start's press is made once, after the first activation; routing it through
    // kRemoteMessage applies the same check as a handed-over press.
    if (startPress_ != PowerPress::None && shown.activated) {
        const RemoteCommand press = RemoteCommandFor(startPress_);
        startPress_ = PowerPress::None;
        PostMessageW(form_.Handle(), kRemoteMessage, static_cast<WPARAM>(press), 0);
    }
    const PowerState state = StateOf(shown);
    // Booting then On, or ShuttingDown then Off, ends a wait; lastState_ starting at Off means a
    // first report of Off ends nothing.
    const bool waitEnded = (lastState_ == PowerState::Booting && state == PowerState::On) ||
                           (lastState_ == PowerState::ShuttingDown && state == PowerState::Off);
    lastState_ = state;
    taskbar_.Show(TaskbarFor(state, shown.answerAwaited, shown.barPosition, shown.barMax));
    if (!tray_) return;
    tray_->Update(state, TipOf(shown));
    // The balloon appears only when the window is not in front, where the change would otherwise
    // go unseen.
    if (waitEnded && !InFront()) tray_->Balloon(TipOf(shown));
}

void DailyUse::Act(RemoteCommand command) {
    if (command == RemoteCommand::Show) return Application.Restore();
    // Only the press that the button offers: the same command twice does nothing the second
    // time.
    if (form_.Shown().shutdownNext == (command == RemoteCommand::Shutdown))
        form_.PressPowerButton();
}

bool DailyUse::InFront() const {
    const HWND window = form_.Handle();
    if (!IsWindowVisible(window) || Application.Minimized()) return false;
    RECT mine;
    GetWindowRect(window, &mine);
    // Tool windows (the taskbar, tooltips, menus) do not count as covering it.
    for (HWND above = GetWindow(window, GW_HWNDPREV); above;
         above = GetWindow(above, GW_HWNDPREV)) {
        RECT theirs, overlap;
        if (IsWindowVisible(above) && !IsIconic(above) &&
            !(GetWindowLongW(above, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
            GetWindowRect(above, &theirs) && IntersectRect(&overlap, &mine, &theirs))
            return false;
    }
    return true;
}

void DailyUse::TrayClick(LPARAM mouse) {
    switch (LOWORD(mouse)) {
    case NIN_BALLOONUSERCLICK: Application.Restore(); break;
    case WM_LBUTTONUP:
        // A left click toggles between minimised and restored.
        if (InFront())
            Application.Minimize();
        else
            Application.Restore();
        break;
    case WM_RBUTTONUP: TrayMenu(); break;
    }
}

void DailyUse::TrayMenu() {
    const UniqueOf<HMENU, DestroyMenu> menu(CreatePopupMenu());
    AppendMenuW(menu.get(), MF_STRING, kTrayShow, L"Show Tidewake");
    // In bold, as Windows marks what a double click on an icon would do.
    SetMenuDefaultItem(menu.get(), kTrayShow, FALSE);
    // The item takes the power button's caption, so it reads as the button does, and it is greyed
    // while the form takes no press.
    AppendMenuW(menu.get(), MF_STRING | (form_.TakesPress() ? 0 : MF_GRAYED), kTrayPower,
                form_.Button1.Caption().c_str());
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kTrayExit, L"Exit");
    POINT at;
    GetCursorPos(&at);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    const HWND window = form_.Handle();
    SetForegroundWindow(window);
    // TPM_RETURNCMD returns the chosen id, or 0 when the menu is dismissed, which matches no case.
    const UINT command = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                        at.x, at.y, 0, window, nullptr);
    // The harmless posted message makes the menu close properly when it is next shown and the user
    // clicks away.
    PostMessageW(window, WM_NULL, 0, 0);
    switch (command) {
    case kTrayPower: form_.PressPowerButton(); break;
    case kTrayShow: Application.Restore(); break;
    case kTrayExit: form_.Close(); break;
    }
}
