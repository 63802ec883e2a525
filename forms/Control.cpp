/*
 * Implements the control base. CreateHandle makes each window as a child of its owner's window,
 * with the design bounds scaled to the DPI. Messages reach the object through one of two thunks:
 * the library's own classes through WindowProcThunk, common controls through SubclassThunk. Both
 * land in Receive inside an error guard. The object pointer lives in GWLP_USERDATA, where
 * ControlOf finds it. Each control enters its owner's components_ when created, and the destructor
 * unlinks both sides before destroying the window. Tooltips, fonts, colours, UTF-8 conversion and
 * DPI lookup complete the file.
 */
#include "Control.h"

#include "Application.h"
#include "Internal.h"

#include <commctrl.h>

#include <utility>

namespace forms {

namespace {

// Each control installs at most one subclass, so one id is enough.
constexpr UINT_PTR kSubclassId = 1;

// Child ids count up from 100 for the life of the process and are never reused.
int nextControlId = 100;

// As in the classic library, a later control lies over an earlier sibling that it overlaps;
// Windows puts a new child below all of them.
void LayOverEarlierSiblings(HWND h) {
    RECT mine;
    GetWindowRect(h, &mine);
    // Walks down from the top of the z-order toward h. At the first sibling that overlaps, h goes
    // directly above it: it is inserted after the window above that sibling, or at the top when
    // there is none. Siblings that do not overlap keep their order.
    for (HWND s = GetWindow(h, GW_HWNDFIRST); s && s != h; s = GetWindow(s, GW_HWNDNEXT)) {
        RECT theirs, overlap;
        if (!GetWindowRect(s, &theirs) || !IntersectRect(&overlap, &mine, &theirs)) continue;
        const HWND above = GetWindow(s, GW_HWNDPREV);
        SetWindowPos(h, above ? above : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
}

}  // namespace

TControl* ControlOf(HWND h) {
    // The application's window carries no control.
    if (!h || h == Application.Handle()) return nullptr;
    // A window without a stored object reads as null.
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

TColor ColorToRGB(TColor c) {
    // A set high byte marks a system colour whose index sits in the low byte; clBtnFace resolves
    // to GetSysColor(COLOR_BTNFACE).
    return (c & 0xFF000000u) ? GetSysColor(static_cast<int>(c & 0xFF)) : c;
}

std::wstring Widen(const std::string& s) {
    if (s.empty()) return {};
    // The first call measures the result and the second converts into a string of exactly that
    // length; Narrow works the same way.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

UINT DpiOfWindow(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    // Looked up once, at run time. When the function is absent, or returns 0, the screen's
    // LOGPIXELSY is used instead.
    static const auto getDpi = User32Function<GetDpi>("GetDpiForWindow");
    if (getDpi && window)
        if (const UINT dpi = getDpi(window)) return dpi;
    WindowDC screen(nullptr);
    return static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSY));
}

UniqueFont CreateFontHandle(const TFont& font, UINT dpi) {
    LOGFONTW lf{};
    // A negative height sets the character height; the default -11 at 120 DPI gives MulDiv(-11,
    // 120, 96) = -14.
    lf.lfHeight = ScaleToDpi(font.Height, dpi);
    lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = font.Underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Face names longer than LF_FACESIZE - 1 characters are cut off; the result always ends in a
    // terminator.
    lstrcpynW(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
    return UniqueFont(CreateFontIndirectW(&lf));
}

Exception::Exception(std::wstring message)
    : std::runtime_error(Narrow(message)), message_(std::move(message)) {}

// One entry for all our own window classes: WM_NCCREATE stores the object, every later
// message goes to the object. Errors never cross back into Windows.
LRESULT CALLBACK WindowProcThunk(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        // lpCreateParams is the `this` that CreateHandle passes. Storing it here, before any later
        // message, lets WM_CREATE and everything after it reach the object.
        auto* c = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        c->handle_ = h;
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
    }
    TControl* c = ControlOf(h);
    // Messages sent before WM_NCCREATE, or after the destructor clears the pointer, get the
    // default handling.
    if (!c) return DefWindowProcW(h, msg, wp, lp);
    try {
        return c->Receive(msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        // The message counts as answered with 0 once the error box has shown.
        return 0;
    }
}

LRESULT CALLBACK SubclassThunk(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    // ref is the object pointer that Subclass registered.
    auto* c = reinterpret_cast<TControl*>(ref);
    try {
        return c->Receive(msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        // After the error box, the message still goes on to the control's own procedure.
        return DefSubclassProc(h, msg, wp, lp);
    }
}

// ---- TControl ----

TControl::~TControl() {
    // Neither side may keep a pointer to the other once one of them is gone.
    if (owner_) std::erase(owner_->components_, this);
    // Children forget this owner, so their later destructors do not touch a freed vector.
    for (TControl* c : components_) c->owner_ = nullptr;
    if (handle_) {
        if (subclassed_) RemoveWindowSubclass(handle_, SubclassThunk, kSubclassId);
        // Cleared before DestroyWindow, so WM_DESTROY and WM_NCDESTROY from the destruction no
        // longer reach this object.
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void TControl::CreateHandle(const wchar_t* cls, DWORD style, DWORD exStyle,
                            const std::wstring& text) {
    // Without an owner the window is top-level.
    HWND parentWnd = owner_ ? owner_->Handle() : nullptr;
    parent_ = owner_;
    // Compares pointers against the class-name constants, not text; another string with the same
    // name does not count as an own class.
    ownClass_ = cls == kFormClass || cls == kLabelClass || cls == kSpeedButtonClass;
    // Top-level windows take no id: in that slot they would pass a menu.
    HMENU id = parentWnd ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)) : nullptr;
    // Siblings clip each other, so that an overlap shows only the control on top.
    HWND h = CreateWindowExW(
        exStyle, cls, text.c_str(), style | (parentWnd ? WS_CHILD | WS_CLIPSIBLINGS : 0),
        ScaleValue(design_.Left), ScaleValue(design_.Top), ScaleValue(design_.Width),
        ScaleValue(design_.Height), parentWnd, id, Application.Instance(), this);
    if (!h) throw EOSError(GetLastError(), L"Cannot create window " + std::wstring(cls));
    handle_ = h;
    // System classes never call WindowProcThunk, so their pointer is stored only now. Messages
    // sent while they were being created do not reach the object.
    if (!ownClass_) SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (parentWnd) LayOverEarlierSiblings(h);
    // Registered only after creation succeeds; a throw above leaves the owner's list unchanged.
    if (owner_) owner_->components_.push_back(this);
    FontChanged();
}

void TControl::SetHint(const std::wstring& text) {
    hint_ = text;
    TOOLINFOW tool{sizeof tool};
    // With TTF_IDISHWND, uId is the control's window. TTF_SUBCLASS lets the tooltip watch that
    // window's mouse messages itself.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent_ ? parent_->Handle() : handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = hint_.data();
    // Once the tooltip exists, later calls only replace the text; the tool stays registered.
    if (hintWindow_) {
        SendMessageW(hintWindow_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    // An empty first hint creates no window.
    if (hint_.empty()) return;
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    // Owned by no window: the tooltip raises itself when it shows, and under Wine a form that
    // owns a popup can no longer be put on top of all others.
    hintWindow_.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr,
                                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                      Application.Instance(), nullptr));
    if (!hintWindow_) throw EOSError(GetLastError(), L"Cannot create window tooltips_class32");
    FontTheHint();
    SendMessageW(hintWindow_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TControl::FontTheHint() {
    // The tooltip's own font, as Windows has it at the control's DPI.
    using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto forDpi = User32Function<ParametersForDpi>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{sizeof metrics};
    // Falls back when the function is absent or fails. Those metrics are at the system DPI, so the
    // height scales from it to the control's: -12 at 96 becomes -18 at 144.
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, Dpi())) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfStatusFont.lfHeight = MulDiv(metrics.lfStatusFont.lfHeight,
                                               static_cast<int>(Dpi()),
                                               static_cast<int>(DpiOfWindow(nullptr)));
    }
    hintFont_.reset(CreateFontIndirectW(&metrics.lfStatusFont));
    SendMessageW(hintWindow_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(hintFont_.get()), FALSE);
}

void TControl::Subclass() {
    SetWindowSubclass(handle_, SubclassThunk, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    subclassed_ = true;
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A subclassed control passes the message on to the next procedure in its chain, the common
    // control's own.
    if (subclassed_) return DefSubclassProc(handle_, msg, wp, lp);
    return DefWindowProcW(handle_, msg, wp, lp);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    return DefaultProc(msg, wp, lp);
}

std::wstring TControl::Caption() const {
    int n = GetWindowTextLengthW(handle_);
    // One extra character for the terminator, which GetWindowTextW writes but leaves out of its
    // count; the resize drops it.
    std::wstring s(n + 1, L'\0');
    s.resize(GetWindowTextW(handle_, s.data(), n + 1));
    return s;
}

void TControl::SetCaption(const std::wstring& text) {
    SetWindowTextW(handle_, text.c_str());
}

bool TControl::Visible() const {
    return GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE;
}

void TControl::SetVisible(bool visible) {
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Enabled() const {
    return IsWindowEnabled(handle_);
}

void TControl::SetParent(TControl* parent) {
    parent_ = parent;
    ::SetParent(handle_, parent->Handle());
    // A parent must not paint over the controls that sit on it.
    SetWindowLongW(parent->Handle(), GWL_STYLE,
                   GetWindowLongW(parent->Handle(), GWL_STYLE) | WS_CLIPCHILDREN);
}

TBounds TControl::BoundsInParent() const {
    RECT r;
    GetWindowRect(handle_, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(handle_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetLeft(int left) {
    // The design position follows the new pixels, so a later DPI change keeps the move. Example:
    // left 150 at 144 DPI is stored as 100.
    design_.Left = ScaleFromDpi(left, Dpi());
    SetWindowPos(handle_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetTop(int top) {
    design_.Top = ScaleFromDpi(top, Dpi());
    SetWindowPos(handle_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT TControl::Dpi() const {
    // Asks up the owner chain; a control without an owner counts as 96 DPI.
    return owner_ ? owner_->Dpi() : kDesignDpi;
}

void TControl::DpiChanged() {
    // All four bounds are rebuilt from design_, which SetLeft and SetTop keep current.
    SetWindowPos(handle_, nullptr, ScaleValue(design_.Left), ScaleValue(design_.Top),
                 ScaleValue(design_.Width), ScaleValue(design_.Height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    FontChanged();
    if (hintWindow_) FontTheHint();
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    FontChanged();
}

void TControl::FontChanged() {
    // A fresh font for each change; assigning it releases the previous one.
    hfont_ = CreateFontHandle(font_, Dpi());
    // Our own windows paint with the object's font themselves.
    if (!ownClass_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.get()), TRUE);
    InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
    // RDW_UPDATENOW paints before the call returns.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace forms
