#include "Form.h"

#include "Application.h"
#include "Internal.h"
#include "SystemControls.h"

#include <algorithm>

namespace forms {

namespace {

// The outer frame of a client area of that size at that DPI.
RECT FrameFor(int clientWidth, int clientHeight, HWND window, UINT dpi) {
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = User32Function<Adjust>("AdjustWindowRectExForDpi");
    RECT r{0, 0, clientWidth, clientHeight};
    const DWORD style = GetWindowLongW(window, GWL_STYLE);
    const DWORD exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    if (!adjust || !adjust(&r, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

}  // namespace

// ---- TTimer ----

TTimer::TTimer(TForm* owner, UINT interval) : owner_(owner), interval_(0) {
    owner->AddTimer(this);
    SetInterval(interval);
}

TTimer::~TTimer() {
    SetInterval(0);
    owner_->RemoveTimer(this);
}

void TTimer::SetInterval(UINT interval) {
    if (interval == interval_) return;
    interval_ = interval;
    auto id = reinterpret_cast<UINT_PTR>(this);
    if (interval == 0)
        KillTimer(owner_->Handle(), id);
    else
        SetTimer(owner_->Handle(), id, interval, nullptr);
}

// ---- TForm ----

TForm::TForm(const TFormDesign& design)
    : TControl(nullptr, {0, 0, 0, 0}),
      position_(design.position),
      designClientWidth_(design.clientWidth),
      designClientHeight_(design.clientHeight) {
    DWORD style = design.dialog ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                                : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                      WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT | (design.dialog ? WS_EX_DLGMODALFRAME : 0);
    RECT r{0, 0, design.clientWidth, design.clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    design_ = {0, 0, r.right - r.left, r.bottom - r.top};
    // Owned by the application's window, so that it has no taskbar entry of its own.
    handle_ = CreateWindowExW(exStyle, kFormClass, design.caption.c_str(), style, 0, 0,
                              design_.Width, design_.Height, Application.Handle(), nullptr,
                              Application.Instance(), static_cast<TControl*>(this));
    if (!handle_) throw EOSError(GetLastError(), L"Cannot create form");
    ownClass_ = true;
    ScaleForDpi(DpiOfWindow(handle_), nullptr);
}

void TForm::ScaleForDpi(UINT dpi, const RECT* frame) {
    dpi_ = dpi;
    const RECT r = FrameFor(ScaleToDpi(designClientWidth_, dpi),
                            ScaleToDpi(designClientHeight_, dpi), handle_, dpi);
    if (frame)
        SetWindowPos(handle_, nullptr, frame->left, frame->top, frame->right - frame->left,
                     frame->bottom - frame->top, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FontChanged();
    for (TControl* c : components_) c->DpiChanged();
    Rescaled();
}

TForm::~TForm() {
    if (Application.MainForm == this) Application.MainForm = nullptr;
}

void TForm::RemoveTimer(TTimer* t) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
}

TFormStyle TForm::FormStyle() const {
    return (GetWindowLongW(handle_, GWL_EXSTYLE) & WS_EX_TOPMOST) ? TFormStyle::fsStayOnTop
                                                                  : TFormStyle::fsNormal;
}

void TForm::SetFormStyle(TFormStyle style) {
    SetWindowPos(handle_, style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0,
                 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r;
    GetClientRect(handle_, &r);
    return r.bottom;
}

void TForm::DoCreate() {
    try {
        if (OnCreate) OnCreate(this);
    } catch (const std::exception& e) {
        Application.ShowException(e);
    }
}

HWND TForm::NextTabStop(HWND from, bool back) const {
    const size_t n = components_.size();
    size_t at = n;
    for (size_t i = 0; i < n; ++i)
        if (components_[i]->Handle() == from) at = i;
    for (size_t step = 1; step <= n; ++step) {
        const size_t i = at == n ? (back ? n - step : step - 1)
                                 : (back ? at + n - step : at + step) % n;
        const HWND h = components_[i]->Handle();
        if ((GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h))
            return h;
    }
    return nullptr;
}

void TForm::PlaceAtFirstShow() {
    if (shownOnce_) return;
    shownOnce_ = true;
    if (position_ != TPosition::poMainFormCenter || !Application.MainForm ||
        Application.MainForm == this)
        return;
    RECT area;
    GetWindowRect(Application.MainForm->Handle(), &area);
    int x = area.left + ((area.right - area.left) - Width()) / 2;
    int y = area.top + ((area.bottom - area.top) - Height()) / 2;
    // Never further left or up than the desktop's top-left corner.
    x = std::max(x, GetSystemMetrics(SM_XVIRTUALSCREEN));
    y = std::max(y, GetSystemMetrics(SM_YVIRTUALSCREEN));
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    PlaceAtFirstShow();
    if (!Visible() && OnShow) OnShow(this);
    if (WindowState == TWindowState::wsMinimized && Application.MainForm == this) {
        // Off screen until the program is restored, but activated all the same (as minimised),
        // so that what a first activation does is done.
        Application.hidden_.push_back(handle_);
        ShowWindow(Application.Handle(), SW_SHOWMINNOACTIVE);
        SendMessageW(handle_, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, TRUE), 0);
        return;
    }
    // The program comes back from minimised with its main form.
    if (Application.MainForm == this)
        ShowWindow(Application.Handle(), Application.Minimized() ? SW_RESTORE : SW_SHOWNA);
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
}

void TForm::Hide() {
    ShowWindow(handle_, SW_HIDE);
}

TModalResult TForm::ShowModal() {
    // The other windows of the program take no input while this one is open.
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* list = reinterpret_cast<std::vector<HWND>*>(p);
            if (IsWindowVisible(h) && IsWindowEnabled(h)) list->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    disabled.erase(std::remove(disabled.begin(), disabled.end(), handle_), disabled.end());
    for (HWND h : disabled) EnableWindow(h, FALSE);
    HWND previous = GetActiveWindow();
    // Owned by the main form while open, so it stays above it. Not for longer: a window that
    // owns others cannot be made topmost under Wine, and the main form may be pinned.
    HWND owner = Application.MainForm && Application.MainForm != this
                     ? Application.MainForm->Handle()
                     : Application.Handle();
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ModalResult = mrNone;
    modal_ = true;
    Show();
    while (ModalResult == mrNone) {
        if (!Application.HandleMessage()) {
            ModalResult = mrCancel;
            PostQuitMessage(0);
        }
    }
    modal_ = false;
    // Enabled again before hiding, so that activation goes back to where it came from.
    for (HWND h : disabled) EnableWindow(h, TRUE);
    Hide();
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Application.Handle()));
    if (previous && IsWindow(previous)) SetActiveWindow(previous);
    return ModalResult;
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose() {
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    if (action == TCloseAction::caNone) return;
    if (Application.MainForm == this)
        Application.Terminate();
    else
        Hide();
}

void TForm::Close() {
    if (modal_) {
        if (CloseQuery()) ModalResult = mrCancel;
        return;
    }
    if (CloseQuery()) DoClose();
}

LRESULT TForm::Receive(UINT msg, WPARAM wp, LPARAM lp) {
    TMessage message{msg, wp, lp, 0};
    if (HookWindow && HookWindow(message)) return message.Result;
    return WndProc(msg, wp, lp);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        HWND child = reinterpret_cast<HWND>(lp);
        if (TControl* c = ControlOf(child); c && child) {
            c->Notify(HIWORD(wp));
            return 0;
        }
        // Enter and Escape from the dialog navigation reach the marked buttons.
        if (!child && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            for (TControl* c : components_)
                if (auto* b = dynamic_cast<TButton*>(c);
                    b && (LOWORD(wp) == IDOK ? b->Default : b->Cancel) && b->Enabled()) {
                    b->Click();
                    break;
                }
            return 0;
        }
        break;
    }
    case DM_GETDEFID:
        for (TControl* c : components_)
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Default)
                return MAKELRESULT(GetDlgCtrlID(b->Handle()), DC_HASDEFID);
        return 0;
    case WM_TIMER:
        for (TTimer* t : timers_)
            if (reinterpret_cast<UINT_PTR>(t) == wp) {
                if (t->OnTimer) t->OnTimer(t);
                return 0;
            }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            if (HWND f = GetFocus(); f && IsChild(handle_, f)) focus_ = f;
        } else {
            HWND f = focus_ && IsWindow(focus_) ? focus_ : NextTabStop(nullptr, false);
            // Minimised, it takes no focus.
            if (f && !HIWORD(wp)) SetFocus(f);
            if (OnActivate) OnActivate(this);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The program is minimised as a whole: its taskbar entry stays, its forms hide.
        if ((wp & 0xFFF0) == SC_MINIMIZE) {
            Application.Minimize();
            return 0;
        }
        break;
    case WM_DPICHANGED: ScaleForDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_NEXTDLGCTL: {
        // Tab, Shift+Tab and a label's mnemonic, in the form's own tab order.
        const HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp)
                                     : NextTabStop(GetFocus(), wp != 0);
        if (!next) return 0;
        SetFocus(next);
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            SendMessageW(next, EM_SETSEL, 0, -1);
        return 0;
    }
    case WM_CLOSE: Close(); return 0;
    case WM_QUERYENDSESSION: return CloseQuery();
    case WM_ENDSESSION:
        // The session really ends: save what a close saves, since no close will follow. Nobody
        // is left to answer an error box, and one would hold up the end of the session.
        if (wp) {
            try {
                DoClose();
            } catch (const std::exception&) {
            }
        }
        return 0;
    }
    return DefaultProc(msg, wp, lp);
}

}  // namespace forms
