/*
 * Runs the application window, the message loop and the error box. The window has zero size and
 * serves as the taskbar entry that owns every form. Initialize must run before any form exists: it
 * registers the form, label and speed-button classes, which all use WindowProcThunk, and creates
 * the entry. Run, HandleMessage and ProcessMessages all pass each message through Dispatch.
 * Minimising the entry hides the visible forms it owns and records them in hidden_. Restoring
 * shows them again. Errors thrown inside either window procedure end in ShowException.
 */
#include "Application.h"

#include "Internal.h"

#include <commctrl.h>

#include <utility>

namespace forms {

TApplication Application;

namespace {

// Tab goes to the form, which walks its own tab order: the dialog manager would follow the
// z-order.
bool TabKey(HWND top, const MSG& msg) {
    // WM_GETDLGCODE asks the focused control whether it takes Tab itself; when it does, the key
    // reaches that control unchanged.
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    const LRESULT wants =
        SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
    if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
    // A nonzero wParam selects the previous control, so Shift+Tab walks backwards; GetKeyState is
    // negative while the key is held.
    SendMessageW(top, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
    return true;
}

bool DialogMessage(MSG& msg) {
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    // Only windows whose root carries a TControl get dialog keys; ControlOf returns null for the
    // application window.
    return top && ControlOf(top) && (TabKey(top, msg) || IsDialogMessageW(top, &msg));
}

// One message of the loop, whichever loop takes it: the dialog keys first.
void Dispatch(MSG& msg) {
    if (DialogMessage(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace

// ---- TApplication ----

LRESULT CALLBACK ApplicationProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // While CreateWindowExW is still running, handle_ is null, so those early messages get the
    // default handling.
    if (h != Application.handle_) return DefWindowProcW(h, msg, wp, lp);
    try {
        return Application.WndProc(msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        return 0;
    }
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = WindowProcThunk;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour index plus one is accepted as a class background brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(Instance(), L"MAINICON");
    // The three classes differ only in name and share one procedure.
    for (const wchar_t* name : {kFormClass, kLabelClass, kSpeedButtonClass}) {
        wc.lpszClassName = name;
        RegisterClassExW(&wc);
    }
    wc.lpfnWndProc = ApplicationProc;
    wc.lpszClassName = kApplicationClass;
    RegisterClassExW(&wc);
    // Of no size, so that only its taskbar entry shows.
    handle_ = CreateWindowExW(0, kApplicationClass, title_.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                              0, 0, nullptr, nullptr, Instance(), nullptr);
    if (!handle_) throw EOSError(GetLastError(), L"Cannot create the application window");
}

void TApplication::SetTitle(const std::wstring& title) {
    title_ = title;
    SetWindowTextW(handle_, title_.c_str());
}

void TApplication::Run() {
    // With ShowMainForm false the program starts with its main form hidden.
    if (MainForm && ShowMainForm) MainForm->Show();
    while (!Terminated && HandleMessage()) {
    }
}

void TApplication::Minimize() {
    ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore() {
    // From the minimised state, SW_RESTORE leads to WM_SIZE with SIZE_RESTORED, which shows the
    // forms. Otherwise the entry may be hidden, so it and the forms are shown directly.
    if (IsIconic(handle_)) {
        ShowWindow(handle_, SW_RESTORE);
    } else {
        ShowWindow(handle_, SW_SHOWNA);
        ShowForms();
    }
    SetForegroundWindow(ActiveForm());
}

HWND TApplication::ActiveForm() const {
    const HWND last = GetLastActivePopup(handle_);
    // GetLastActivePopup returns handle_ itself when no owned popup was active. A popup such as a
    // modal form counts only while it is visible and enabled.
    if (last != handle_ && IsWindowVisible(last) && IsWindowEnabled(last)) return last;
    return MainForm ? MainForm->Handle() : handle_;
}

void TApplication::HideForms() {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM) -> BOOL {
            // Owned by the entry, directly or through another form (a modal one).
            HWND owner = h;
            while (HWND next = GetWindow(owner, GW_OWNER)) owner = next;
            if (h != Application.handle_ && IsWindowVisible(h) && owner == Application.handle_) {
                Application.hidden_.push_back(h);
                ShowWindow(h, SW_HIDE);
            }
            return TRUE;
        },
        0);
    if (OnMinimize) OnMinimize(nullptr);
}

void TApplication::ShowForms() {
    // hidden_ is emptied before any window is shown, so a WM_SIZE arriving in between finds
    // nothing to show twice. Windows destroyed meanwhile are skipped.
    const std::vector<HWND> hidden = std::exchange(hidden_, {});
    for (HWND h : hidden)
        if (IsWindow(h)) ShowWindow(h, SW_SHOWNA);
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    TMessage message{msg, wp, lp, 0};
    // A hook that returns true answers the message alone, with message.Result.
    if (HookMainWindow && HookMainWindow(message)) return message.Result;
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        case SC_CLOSE:
            // Closing goes to the main form, which decides what follows.
            if (MainForm) MainForm->Close();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (MainForm) MainForm->Close();
        return 0;
    case WM_SIZE:
        // The taskbar minimises and restores this window, or a form asked for it.
        if (wp == SIZE_MINIMIZED)
            HideForms();
        else if (wp == SIZE_RESTORED && !hidden_.empty())
            ShowForms();
        break;
    case WM_ACTIVATE:
        // The entry takes no input itself: activation passes on to the form last active.
        if (LOWORD(wp) != WA_INACTIVE && !IsIconic(handle_)) {
            // ActiveForm may return handle_ itself, and then the default activation goes ahead.
            if (const HWND form = ActiveForm(); form != handle_ && IsWindowVisible(form)) {
                SetActiveWindow(form);
                return 0;
            }
        }
        break;
    }
    return DefWindowProcW(handle_, msg, wp, lp);
}

void TApplication::Terminate() {
    Terminated = true;
    PostQuitMessage(0);
}

bool TApplication::HandleMessage() {
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
        Terminated = true;
        return false;
    }
    Dispatch(msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Terminated = true;
            // Keeps draining the queue after a quit, so that no waiting message is left behind.
            continue;
        }
        Dispatch(msg);
    }
}

std::wstring TApplication::ErrorBoxText(const std::wstring& message) {
    // A message whose last character is at or below '.' in code order is kept, such as "Done." or
    // "Failed!". "Failed" becomes "Failed.", and an empty message becomes ".".
    if (!message.empty() && message.back() <= L'.') return message;
    return message + L".";
}

void TApplication::ShowException(const std::exception& e) {
    auto* ex = dynamic_cast<const Exception*>(&e);
    // An Exception brings its wide message; any other exception's what() is read as UTF-8.
    std::wstring text = ex ? ex->Message() : Widen(e.what());
    MessageBox(GetActiveWindow(), ErrorBoxText(text), title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT flags) {
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace forms
