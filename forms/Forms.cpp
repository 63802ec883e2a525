/*
 * Implements the controls, the window timer, the file-open dialog, the form and the application
 * object on the Win32 API. TApplication::Initialize registers the library's own window classes
 * with WindowProcThunk, which stores each object in the window's user data at WM_NCCREATE and
 * sends every later message to its virtual WndProc. System-class controls get that pointer after
 * creation, and some are also subclassed so their messages reach WndProc through SubclassThunk. A
 * child's WM_COMMAND reaches the form, which passes it to that child's Notify. HandleMessage
 * drives every loop, nested modal ones included: Tab goes to the form's own tab order, other
 * dialog keys go to IsDialogMessageW. Initialize must run before any form is made, since the forms
 * need both the classes and the application window.
 */
#include "Forms.h"

#include <commctrl.h>
#include <commdlg.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

namespace forms {

// The single application object; its window owns every form, and its taskbar entry stands for the
// whole program.
TApplication Application;

namespace {

// CreateHandle compares class names by pointer, not by text: only these very arrays count as own
// classes, so a copy of the same text would be treated as a system class.
constexpr wchar_t kFormClass[] = L"TidewakeForm";
constexpr wchar_t kLabelClass[] = L"TidewakeLabel";
constexpr wchar_t kSpeedButtonClass[] = L"TidewakeSpeedButton";
// Pairs SubclassThunk with this ID in both SetWindowSubclass and RemoveWindowSubclass.
constexpr UINT_PTR kSubclassId = 1;
// Slower than the platform's default: the status text over a marquee repaints at every step.
constexpr LPARAM kMarqueeStepMs = 80;

// Each child window takes the next value, so control IDs never collide with IDOK (1) or IDCANCEL
// (2), which the form reads as Enter and Escape.
int nextControlId = 100;

TControl* ControlOf(HWND h) {
    // The application's window carries no control.
    if (!h || h == Application.Handle()) return nullptr;
    // Set at WM_NCCREATE or in CreateHandle and cleared to 0 by the destructor, so a window whose
    // object is gone yields null.
    return reinterpret_cast<TControl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

// A function of Windows 10 that older Windows lacks: null there.
template <class F>
F User32Function(const char* name) {
    // The cast goes through void* because GetProcAddress returns a generic function pointer;
    // user32 is already loaded, and GetModuleHandleW takes no reference on it.
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The outer frame of a client area of that size at that DPI.
RECT FrameFor(int clientWidth, int clientHeight, HWND window, UINT dpi) {
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // Looked up once per process.
    static const auto adjust = User32Function<Adjust>("AdjustWindowRectExForDpi");
    RECT r{0, 0, clientWidth, clientHeight};
    const DWORD style = GetWindowLongW(window, GWL_STYLE);
    const DWORD exStyle = GetWindowLongW(window, GWL_EXSTYLE);
    // The fallback measures at the system DPI, used where the per-DPI function is missing or
    // fails; no menu bar is counted, since forms have none.
    if (!adjust || !adjust(&r, style, FALSE, exStyle, dpi))
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

// As in the classic library, a later control lies over an earlier sibling that it overlaps;
// Windows puts a new child below all of them.
void LayOverEarlierSiblings(HWND h) {
    // Walks the z-order from the top down to h itself, so only siblings above h are visited; a new
    // child starts at the bottom, which means every earlier one.
    RECT mine;
    GetWindowRect(h, &mine);
    for (HWND s = GetWindow(h, GW_HWNDFIRST); s && s != h; s = GetWindow(s, GW_HWNDNEXT)) {
        RECT theirs, overlap;
        // The first overlapping sibling met is the topmost one that overlaps.
        if (!GetWindowRect(s, &theirs) || !IntersectRect(&overlap, &mine, &theirs)) continue;
        // Inserting h after the window above s puts it directly over s. Example: order A, B, C,
        // then D; D overlaps only B, so above is A and the order becomes A, D, B, C. With no
        // overlap the order stays as it was.
        const HWND above = GetWindow(s, GW_HWNDPREV);
        SetWindowPos(h, above ? above : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return;
    }
}

// Tab goes to the form, which walks its own tab order: the dialog manager would follow the
// z-order.
bool TabKey(HWND top, const MSG& msg) {
    // Only the key-down is taken; the Tab key-up and character pass on.
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    // Asked as the dialog manager asks, with the MSG as lParam, so a control that wants Tab keeps
    // it.
    const LRESULT wants =
        SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
    if (wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
    // The high bit of GetKeyState means Shift is held, giving wp 1, backwards; lp 0 tells the form
    // that wp is a direction and not a window.
    SendMessageW(top, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
    return true;
}

// True when the message was handled here; the caller must then neither translate nor dispatch it.
bool DialogMessage(MSG& msg) {
    // Only windows whose root is one of the library's own forms get this handling; message boxes
    // and common dialogs get ordinary dispatch.
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    return top && ControlOf(top) && (TabKey(top, msg) || IsDialogMessageW(top, &msg));
}

}  // namespace

// A set high byte marks a system colour whose index is in the low byte: 0xFF00000F gives
// GetSysColor(15), the button face. Any other value is returned as is.
TColor ColorToRGB(TColor c) {
    return (c & 0xFF000000u) ? GetSysColor(static_cast<int>(c & 0xFF)) : c;
}

// Two passes: the first measures, the second fills. The length is passed explicitly, so no
// terminator is counted. The empty case returns first, because a zero length makes the conversion
// fail; a failed measure also yields an empty string.
std::wstring Widen(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The same two passes in the other direction.
std::string Narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// GetDpiForWindow returns 0 for a window that isn't valid, and that case falls through too. A null
// window yields the screen's LOGPIXELSY, the system DPI, which FontTheHint relies on.
UINT DpiOfWindow(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto getDpi = User32Function<GetDpi>("GetDpiForWindow");
    if (getDpi && window)
        if (const UINT dpi = getDpi(window)) return dpi;
    WindowDC screen(nullptr);
    return static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSY));
}

UniqueFont CreateFontHandle(const TFont& font, UINT dpi) {
    LOGFONTW lf{};
    // The sign of Height is kept: in GDI a negative height is the character height, a positive one
    // the cell height.
    lf.lfHeight = ScaleToDpi(font.Height, dpi);
    lf.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfUnderline = font.Underline;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Truncates the face name to LF_FACESIZE - 1 characters plus a terminator.
    lstrcpynW(lf.lfFaceName, font.Name.c_str(), LF_FACESIZE);
    return UniqueFont(CreateFontIndirectW(&lf));
}

// what() gets the UTF-8 text; ShowException prefers the wide message kept here.
Exception::Exception(std::wstring message)
    : std::runtime_error(Narrow(message)), message_(std::move(message)) {}

// Both must hold: themes switched on for the system and for this program.
bool StyleServicesEnabled() {
    return IsThemeActive() && IsAppThemed();
}

// One entry for all our own window classes: WM_NCCREATE stores the object, every later
// message goes to its WndProc. Errors never cross back into Windows.
LRESULT CALLBACK WindowProcThunk(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages that come before WM_NCCREATE find no object and go to DefWindowProcW.
    if (msg == WM_NCCREATE) {
        // lpCreateParams is the object pointer given to CreateWindowExW, passed as TControl* so
        // that this cast gives it back unchanged.
        auto* c = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        // Set here, so that WndProc has a handle during the creation messages, before
        // CreateWindowExW returns.
        c->handle_ = h;
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
    }
    TControl* c = ControlOf(h);
    if (!c) return DefWindowProcW(h, msg, wp, lp);
    try {
        // During creation this runs inside a constructor, so the call reaches the WndProc of the
        // class whose constructor is running.
        return c->WndProc(msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        return 0;
    }
}

LRESULT CALLBACK SubclassThunk(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
    auto* c = reinterpret_cast<TControl*>(ref);
    try {
        return c->WndProc(msg, wp, lp);
    } catch (const std::exception& e) {
        Application.ShowException(e);
        // An error still lets the control class handle the message, unlike WindowProcThunk, which
        // returns 0.
        return DefSubclassProc(h, msg, wp, lp);
    }
}

// ---- TControl ----

TControl::~TControl() {
    // Neither side may keep a pointer to the other once one of them is gone.
    if (owner_) std::erase(owner_->components_, this);
    // Child objects are not deleted here; only their back pointer is cleared, so their own
    // destructors skip the erase.
    for (TControl* c : components_) c->owner_ = nullptr;
    if (handle_) {
        // Unhooked and the user data cleared first, so that the messages DestroyWindow sends no
        // longer reach this object through either thunk.
        if (subclassed_) RemoveWindowSubclass(handle_, SubclassThunk, kSubclassId);
        SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        DestroyWindow(handle_);
    }
}

void TControl::CreateHandle(const wchar_t* cls, DWORD style, DWORD exStyle,
                            const std::wstring& text) {
    HWND parentWnd = owner_ ? owner_->Handle() : nullptr;
    parent_ = owner_;
    ownClass_ = cls == kFormClass || cls == kLabelClass || cls == kSpeedButtonClass;
    // Only children get an ID; for a top-level window this argument would be a menu.
    HMENU id = parentWnd ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextControlId++)) : nullptr;
    // Siblings clip each other, so that an overlap shows only the control on top.
    HWND h = CreateWindowExW(
        exStyle, cls, text.c_str(), style | (parentWnd ? WS_CHILD | WS_CLIPSIBLINGS : 0),
        ScaleValue(design_.Left), ScaleValue(design_.Top), ScaleValue(design_.Width),
        ScaleValue(design_.Height), parentWnd, id, Application.Instance(), this);
    // Thrown before the owner's list is touched, so a failed control is never registered.
    if (!h) throw EOSError(GetLastError(), L"Cannot create window " + std::wstring(cls));
    handle_ = h;
    // Own classes stored the pointer at WM_NCCREATE; a system class gets it only now, so its
    // creation messages find no control.
    if (!ownClass_) SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (parentWnd) LayOverEarlierSiblings(h);
    // Registration order is the tab order and the list the form rescales on a DPI change.
    if (owner_) owner_->components_.push_back(this);
    // Creates the font at the owner's DPI; a system class also gets it by WM_SETFONT.
    FontChanged();
}

void TControl::SetHint(const std::wstring& text) {
    hint_ = text;
    // TTF_IDISHWND makes uId the control's window and its whole area the tool; TTF_SUBCLASS lets
    // the tooltip watch that window's mouse messages itself.
    TOOLINFOW tool{sizeof tool};
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = parent_ ? parent_->Handle() : handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = hint_.data();
    // An existing tooltip only takes the new text, an empty one included.
    if (hintWindow_) {
        SendMessageW(hintWindow_.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    // No tooltip is made for an empty hint.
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
    // Lettered before the tool is added.
    FontTheHint();
    SendMessageW(hintWindow_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TControl::FontTheHint() {
    // The tooltip's own font, as Windows has it at the control's DPI.
    using ParametersForDpi = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
    static const auto forDpi = User32Function<ParametersForDpi>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{sizeof metrics};
    // The fallback reads the system-DPI metrics and scales the height by Dpi() over the system
    // DPI: a height of -12 at a system DPI of 96 becomes MulDiv(-12, 144, 96) = -18 for a control
    // at 144.
    if (!forDpi || !forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, Dpi())) {
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        metrics.lfStatusFont.lfHeight = MulDiv(metrics.lfStatusFont.lfHeight,
                                               static_cast<int>(Dpi()),
                                               static_cast<int>(DpiOfWindow(nullptr)));
    }
    // Kept as a member, since WM_SETFONT leaves the font owned by the sender.
    hintFont_.reset(CreateFontIndirectW(&metrics.lfStatusFont));
    SendMessageW(hintWindow_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(hintFont_.get()), FALSE);
}

void TControl::Subclass() {
    // Needs handle_, so it runs after CreateHandle. From then on DefaultProc goes through
    // DefSubclassProc to the class's own procedure.
    SetWindowSubclass(handle_, SubclassThunk, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    subclassed_ = true;
}

LRESULT TControl::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (subclassed_) return DefSubclassProc(handle_, msg, wp, lp);
    return DefWindowProcW(handle_, msg, wp, lp);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    return DefaultProc(msg, wp, lp);
}

std::wstring TControl::Caption() const {
    int n = GetWindowTextLengthW(handle_);
    // One more for the terminator; the result is cut to the count actually copied, since the
    // length call may report more.
    std::wstring s(n + 1, L'\0');
    s.resize(GetWindowTextW(handle_, s.data(), n + 1));
    return s;
}

void TControl::SetCaption(const std::wstring& text) {
    SetWindowTextW(handle_, text.c_str());
}

bool TControl::Visible() const {
    // Reads the window's own style bit, not whether its parents are shown; Show uses it to run
    // OnShow only for a hidden form.
    return GetWindowLongW(handle_, GWL_STYLE) & WS_VISIBLE;
}

void TControl::SetVisible(bool visible) {
    // SW_SHOWNA shows without activating.
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

bool TControl::Enabled() const {
    return IsWindowEnabled(handle_);
}

void TControl::SetParent(TControl* parent) {
    // Only the window's parent changes: owner_, and with it the DPI and the list the control is
    // rescaled in, stays as it was.
    parent_ = parent;
    ::SetParent(handle_, parent->Handle());
    // A parent must not paint over the controls that sit on it.
    SetWindowLongW(parent->Handle(), GWL_STYLE,
                   GetWindowLongW(parent->Handle(), GWL_STYLE) | WS_CLIPCHILDREN);
}

TBounds TControl::BoundsInParent() const {
    RECT r;
    GetWindowRect(handle_, &r);
    // Maps both corners of the RECT, as two points, from screen coordinates into the parent's
    // client area.
    MapWindowPoints(HWND_DESKTOP, GetParent(handle_), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetLeft(int left) {
    // The design value is recomputed from pixels, so a later DPI change keeps the place: 150
    // pixels at 1.5 times kDesignDpi give MulDiv(150, kDesignDpi, 1.5 × kDesignDpi) = 100.
    design_.Left = MulDiv(left, kDesignDpi, static_cast<int>(Dpi()));
    SetWindowPos(handle_, nullptr, left, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetTop(int top) {
    design_.Top = MulDiv(top, kDesignDpi, static_cast<int>(Dpi()));
    SetWindowPos(handle_, nullptr, Left(), top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT TControl::Dpi() const {
    // The form overrides this with its own dpi_; a control with no owner stays at the design DPI.
    return owner_ ? owner_->Dpi() : kDesignDpi;
}

// Called by the form for each registered control: position and size are recomputed from design_,
// then the font and the tooltip font follow.
void TControl::DpiChanged() {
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
    // The new font replaces the old one, which the handle wrapper releases.
    hfont_ = CreateFontHandle(font_, Dpi());
    // Our own windows paint with the object's font themselves.
    if (!ownClass_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_.get()), TRUE);
    // Own classes paint with hfont_ themselves, so they only need repainting.
    InvalidateRect(handle_, nullptr, TRUE);
}

void TControl::Repaint() {
    // RDW_UPDATENOW paints before returning, not at the next WM_PAINT.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// ---- TGraphicControl ----

LRESULT TGraphicControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Erasing is left to Paint, which fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        Paint(dc);
        EndPaint(handle_, &ps);
        return 0;
    }
    // Another window asked for this one's picture in its own device context, as
    // DrawThemeParentBackground does with a parent.
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wp)); return 0;
    case WM_LBUTTONDOWN:
        pressed_ = true;
        // Captured, so the release arrives here even outside the control.
        SetCapture(handle_);
        return 0;
    case WM_LBUTTONUP: {
        if (!pressed_) return 0;  // the press began elsewhere
        pressed_ = false;
        ReleaseCapture();
        RECT r;
        GetClientRect(handle_, &r);
        // Only a release inside the client area clicks; the coordinates are signed, since under
        // capture they can be negative.
        if (PtInRect(&r, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) && OnClick) OnClick(this);
        return 0;
    }
    // Losing the capture cancels the press; this also runs at the ReleaseCapture above, after
    // pressed_ is already false.
    case WM_CAPTURECHANGED: pressed_ = false; return 0;
    }
    return DefaultProc(msg, wp, lp);
}

// ---- TLabel ----

TLabel::TLabel(TControl* owner, TBounds bounds, const std::wstring& caption, const TFont& font)
    : TGraphicControl(owner, bounds), transparent_(StyleServicesEnabled()) {
    // Set before CreateHandle, so the first font made is this one.
    font_ = font;
    CreateHandle(kLabelClass, WS_VISIBLE, 0, caption);
}

void TLabel::FontChanged() {
    // The label resizes to its text in the new font.
    TControl::FontChanged();
    AutoSize();
}

void TLabel::SetShowAccelChar(bool show) {
    showAccelChar_ = show;
    AutoSize();
    InvalidateRect(handle_, nullptr, TRUE);
}

UINT TLabel::TextFormat() const {
    // Without the accelerator flag, '&' is drawn literally and not as an underline.
    return DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX);
}

// DT_CALCRECT gives the layout size; glyphs that reach past their advance can need more, so the
// wider of that and the ink width is used. The inner scope releases the font selection and the
// device context before the resize.
void TLabel::AutoSize() {
    const std::wstring text = Caption();
    RECT r{0, 0, 0, 0};
    {
        WindowDC dc(handle_);
        SelectedObject font(dc.get(), FontHandle());
        DrawTextW(dc.get(), text.c_str(), -1, &r, DT_CALCRECT | TextFormat());
    }
    // Only the size changes; the position is kept.
    SetWindowPos(handle_, nullptr, 0, 0,
                 std::max<int>(r.right, InkWidth(text, FontHandle(), TextFormat())), r.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int InkWidth(const std::wstring& text, HFONT font, UINT format) {
    // Drawn black on white where it has room on every side, then read back.
    UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectedObject selectedFont(dc.get(), font);
    RECT box{0, 0, 0, 0};
    DrawTextW(dc.get(), text.c_str(), -1, &box, DT_CALCRECT | format);
    // The bitmap leaves room for overhang to the right and below: a box of 40 × 16 gives a bitmap
    // of 96 × 32.
    const int width = 2 * box.right + box.bottom, height = 2 * box.bottom;
    // Zero when the measured box has no width or height.
    if (width == 0) return 0;
    BITMAPINFO bi{};
    // A negative height makes rows top-down, and 32 bits per pixel make the row stride exactly
    // width pixels, which the read below relies on.
    bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return 0;
    SelectedObject selectedBitmap(dc.get(), bitmap.get());
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkMode(dc.get(), TRANSPARENT);
    // Drawn at the same origin as the measured box; DT_NOCLIP lets overhang reach the extra room.
    DrawTextW(dc.get(), text.c_str(), -1, &all, format | DT_NOCLIP);
    // GDI may batch drawing, so it is flushed before the bits are read.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    // Columns are scanned from the right; the first holding any pixel that isn't pure white gives
    // the width as x + 1. Antialiased grey counts as ink; the top byte is masked off.
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) return x + 1;
    return 0;
}

void TLabel::Paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    if (transparent_) {
        DrawThemeParentBackground(handle_, dc, &r);
    } else {
        // The temporary brush lives until the end of the statement, after FillRect.
        FillRect(dc, &r, UniqueBrush(CreateSolidBrush(ColorToRGB(color_))).get());
    }
    SelectedObject font(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(font_.Color));
    DrawTextW(dc, Caption().c_str(), -1, &r, TextFormat());
}

LRESULT TLabel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SETCURSOR:
        if (handCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            // TRUE stops the default cursor from being set over it.
            return TRUE;
        }
        break;
    case WM_SETTEXT: {
        // The default handling stores the text first, so AutoSize measures the new caption.
        LRESULT r = DefaultProc(msg, wp, lp);
        AutoSize();
        InvalidateRect(handle_, nullptr, TRUE);
        return r;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontHandle());
    // The dialog manager looks for mnemonics in static controls only.
    case WM_GETDLGCODE: return showAccelChar_ ? DLGC_STATIC : 0;
    case WM_SETFONT: {
        // The font's description is kept; the colour stays the label's own.
        LOGFONTW lf{};
        // Anything that isn't a font is ignored.
        if (!GetObjectW(reinterpret_cast<HFONT>(wp), sizeof lf, &lf)) return 0;
        TFont f = font_;
        f.Name = lf.lfFaceName;
        // Turned back into design units: -18 at 1.5 times the design DPI gives -12.
        f.Height = MulDiv(lf.lfHeight, kDesignDpi, static_cast<int>(Dpi()));
        f.Bold = lf.lfWeight >= FW_BOLD;
        f.Underline = lf.lfUnderline != 0;
        // SetFont sends no WM_SETFONT for the label's own class, so this does not loop.
        SetFont(f);
        return 0;
    }
    }
    return TGraphicControl::WndProc(msg, wp, lp);
}

// ---- TButton ----

TButton::TButton(TControl* owner, TBounds bounds, const std::wstring& caption)
    : TControl(owner, bounds) {
    // A system button, not subclassed: its click comes back as BN_CLICKED through the owner form's
    // WM_COMMAND to Notify.
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, caption);
}

void TButton::Click() {
    // Set before OnClick; ShowModal checks it only after the message returns, so the handler runs
    // in full before the modal loop ends. An owner that isn't a form only gets OnClick.
    if (auto* form = dynamic_cast<TForm*>(owner_); form && ModalResult != mrNone)
        form->ModalResult = ModalResult;
    if (OnClick) OnClick(this);
}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

// ---- TBitmap ----

void TBitmap::LoadFromResourceName(HINSTANCE module, const std::wstring& name) {
    auto h = static_cast<HBITMAP>(
        LoadImageW(module, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!h) throw EOSError(GetLastError(), L"Bitmap resource " + name + L" not found");
    bmp_.reset(h);
    name_ = name;
}

SIZE TBitmap::Size() const {
    BITMAP bm{};
    // With no bitmap the size is 0 × 0.
    if (bmp_) GetObjectW(bmp_.get(), sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
}

TColor TBitmap::TransparentColor() const {
    UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectedObject bitmap(dc.get(), bmp_.get());
    // The bottom-left pixel gives the colour that is left out when the glyph is drawn.
    return GetPixel(dc.get(), 0, Size().cy - 1);
}

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TControl* owner, TBounds bounds) : TGraphicControl(owner, bounds) {
    CreateHandle(kSpeedButtonClass, WS_VISIBLE, 0, L"");
}

void TSpeedButton::Paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // Sunken and shifted while pressed with the mouse over it, raised while only hovered, flat
    // otherwise.
    if (pressed_ && hot_)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (!Glyph.Handle()) return;
    const TBitmap& art = Art();
    SIZE s = art.Size();
    // The bool adds 0 or 1: a 16-pixel glyph in 24 pixels sits at 4, pressed at 5.
    int x = (r.right - s.cx) / 2 + (pressed_ && hot_);
    int y = (r.bottom - s.cy) / 2 + (pressed_ && hot_);
    // Read before the glyph is selected here: a bitmap sits in one device context at a time.
    const TColor key = art.TransparentColor();
    UniqueDC mem(CreateCompatibleDC(dc));
    SelectedObject glyph(mem.get(), art.Handle());
    // Copies the glyph, leaving out every pixel of the key colour.
    GdiTransparentBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, key);
}

const TBitmap& TSpeedButton::Art() {
    const int size = Glyph.Size().cx;
    // The largest art that fits where the glyph would be scaled to.
    int percent = 100;
    // Each step is checked in turn and the last that fits wins: a 16-pixel glyph scaled to 24 fits
    // 125 (20) and 150 (24) but not 200 (32), so the art named with the suffix _150 is used.
    for (int p : {125, 150, 200})
        if (MulDiv(size, p, 100) <= ScaleValue(size)) percent = p;
    if (percent == 100) return Glyph;
    const std::wstring name = Glyph.ResourceName() + L"_" + std::to_wstring(percent);
    // Loaded only when a different name is needed, compared without case, so repaints reuse it; a
    // missing resource throws out of Paint into WindowProcThunk's error box.
    if (_wcsicmp(art_.ResourceName().c_str(), name.c_str()) != 0)
        art_.LoadFromResourceName(Application.Instance(), name);
    return art_;
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // Only the first move arms the leave notice; TME_LEAVE fires once, so it is armed again
        // after each leave.
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, handle_, 0};
            TrackMouseEvent(&t);
            // FALSE skips erasing, since Paint fills everything.
            InvalidateRect(handle_, nullptr, FALSE);
        }
        return 0;
    case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(handle_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        // Pressed, it looks sunken.
        InvalidateRect(handle_, nullptr, FALSE);
        break;
    }
    return TGraphicControl::WndProc(msg, wp, lp);
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TControl* owner, TBounds bounds) : TControl(owner, bounds) {
    CreateHandle(PROGRESS_CLASSW, WS_VISIBLE, 0, L"");
    // Subclassed so WndProc sees the bar's own WM_TIMER.
    Subclass();
    // The range starts at 0 to 100.
    SendMessageW(handle_, PBM_SETRANGE32, 0, 100);
    // Applies the initial colours to the new window.
    SetBarColor(barColor_);
    SetBackgroundColor(backColor_);
}

int TProgressBar::Max() const {
    // FALSE asks for the high limit.
    return static_cast<int>(SendMessageW(handle_, PBM_GETRANGE, FALSE, 0));
}

void TProgressBar::SetMax(int max) {
    // Read before the range changes; a position above the new maximum is moved down to it.
    int pos = Position();
    SendMessageW(handle_, PBM_SETRANGE32, 0, max);
    if (pos > max) SendMessageW(handle_, PBM_SETPOS, max, 0);
    RedrawWithChildren();
}

int TProgressBar::Position() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int position) {
    // Clamped into 0 to Max(): with a maximum of 100, 150 gives 100 and -5 gives 0.
    SendMessageW(handle_, PBM_SETPOS, std::clamp(position, 0, Max()), 0);
    RedrawWithChildren();
}

void TProgressBar::SetBarColor(TColor c) {
    barColor_ = c;
    SendMessageW(handle_, PBM_SETBARCOLOR, 0, ColorToRGB(c));
    RedrawWithChildren();
}

void TProgressBar::SetBackgroundColor(TColor c) {
    backColor_ = c;
    SendMessageW(handle_, PBM_SETBKCOLOR, 0, ColorToRGB(c));
    RedrawWithChildren();
}

TProgressBarStyle TProgressBar::Style() const {
    return (GetWindowLongW(handle_, GWL_STYLE) & PBS_MARQUEE) ? TProgressBarStyle::pbstMarquee
                                                              : TProgressBarStyle::pbstNormal;
}

void TProgressBar::SetStyle(TProgressBarStyle style) {
    const bool marquee = style == TProgressBarStyle::pbstMarquee;
    const LONG old = GetWindowLongW(handle_, GWL_STYLE);
    // The style bit is switched first, then PBM_SETMARQUEE starts or stops the animation at
    // kMarqueeStepMs per step.
    SetWindowLongW(handle_, GWL_STYLE, marquee ? old | PBS_MARQUEE : old & ~PBS_MARQUEE);
    SendMessageW(handle_, PBM_SETMARQUEE, marquee, kMarqueeStepMs);
    RedrawWithChildren();
}

LRESULT TProgressBar::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // The bar handles its tick first; only then is the text over it redrawn.
    const LRESULT r = DefaultProc(msg, wp, lp);
    // A marquee moves on a timer of its own: the status text over it moves along.
    if (msg == WM_TIMER && Style() == TProgressBarStyle::pbstMarquee) RedrawWithChildren();
    return r;
}

void TProgressBar::RedrawWithChildren() {
    // RDW_ALLCHILDREN reaches the child windows placed on the bar.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TControl* owner, TBounds bounds, const std::wstring& caption)
    : TControl(owner, bounds) {
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, caption);
    // Subclassed so mouse releases reach WndProc.
    Subclass();
}

bool TCheckBox::Checked() const {
    // Only BST_CHECKED counts; the indeterminate state reads as false.
    return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT TCheckBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    TMouseButton button;
    switch (msg) {
    case WM_LBUTTONUP: button = TMouseButton::mbLeft; break;
    case WM_RBUTTONUP: button = TMouseButton::mbRight; break;
    case WM_MBUTTONUP: button = TMouseButton::mbMiddle; break;
    default: return DefaultProc(msg, wp, lp);
    }
    // The box toggles itself first; the event sees the new state.
    mouseUp_ = true;
    // During this call the box toggles and sends BN_CLICKED to its parent, whose Notify sees
    // mouseUp_ still set and skips OnClick. So a mouse click raises OnMouseUp alone, and a key
    // such as Space raises OnClick. Right and middle releases don't toggle.
    LRESULT r = DefaultProc(msg, wp, lp);
    mouseUp_ = false;
    // wp carries the MK_ key and button state.
    if (OnMouseUp) OnMouseUp(this, button, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    return r;
}

void TCheckBox::Notify(WORD code) {
    // A click by a mouse release is that release's event.
    if (code == BN_CLICKED && !mouseUp_ && OnClick) OnClick(this);
}

// ---- TEdit ----

TEdit::TEdit(TControl* owner, TBounds bounds, const std::wstring& text) : TControl(owner, bounds) {
    // ES_AUTOHSCROLL lets text run past the right edge.
    CreateHandle(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text);
}

void TEdit::SetNumbersOnly(bool digits) {
    const LONG old = GetWindowLongW(handle_, GWL_STYLE);
    // ES_NUMBER is one of the edit styles that still take effect when changed after creation.
    SetWindowLongW(handle_, GWL_STYLE, digits ? old | ES_NUMBER : old & ~ES_NUMBER);
}

void TEdit::Notify(WORD code) {
    // EN_CHANGE also follows text set by the program.
    if (code == EN_CHANGE && OnChange) OnChange(this);
}

// ---- TTimer ----

TTimer::TTimer(TForm* owner, UINT interval) : owner_(owner), interval_(0) {
    // Registered before it starts, so the first tick finds it.
    owner->AddTimer(this);
    // interval_ starts at 0, so a nonzero interval starts the timer and zero leaves it stopped.
    SetInterval(interval);
}

TTimer::~TTimer() {
    // Stopped before it is unregistered.
    SetInterval(0);
    owner_->RemoveTimer(this);
}

void TTimer::SetInterval(UINT interval) {
    if (interval == interval_) return;
    interval_ = interval;
    // The object's address is the timer ID, distinct among live timers; the form's WM_TIMER
    // handler matches it. SetTimer on an existing ID replaces that timer, restarting its count.
    auto id = reinterpret_cast<UINT_PTR>(this);
    if (interval == 0)
        KillTimer(owner_->Handle(), id);
    else
        SetTimer(owner_->Handle(), id, interval, nullptr);
}

// ---- TOpenDialog ----

bool TOpenDialog::Execute() {
    std::wstring filter = Filter + L"||";
    // The common dialog wants pairs ended by NUL and the list ended by a double NUL: "Text|*.txt"
    // becomes "Text\0*.txt\0\0".
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    std::wstring buffer = FileName;
    // Keeps FileName as the initial selection and holds at least 32768 characters, always one NUL
    // more than the name.
    buffer.resize(std::max<size_t>(buffer.size() + 1, 32768), L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_ ? owner_->Handle() : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    // False when the user cancels or the dialog fails; FileName is then unchanged.
    if (!GetOpenFileNameW(&ofn)) return false;
    // Without multiple selection the result is one path, ending at the first NUL.
    FileName = buffer.substr(0, buffer.find(L'\0'));
    return true;
}

// ---- TForm ----

TForm::TForm(const TFormDesign& design)
    : TControl(nullptr, {0, 0, 0, 0}),
      position_(design.position),
      designClientWidth_(design.clientWidth),
      designClientHeight_(design.clientHeight) {
    // A dialog is a popup with no minimise or maximise box.
    DWORD style = design.dialog ? WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN
                                : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                      WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    // WS_EX_CONTROLPARENT lets the dialog manager look into controls that hold controls of their
    // own.
    DWORD exStyle = WS_EX_CONTROLPARENT | (design.dialog ? WS_EX_DLGMODALFRAME : 0);
    RECT r{0, 0, design.clientWidth, design.clientHeight};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // Measured at the system DPI; ScaleForDpi below sizes the window again for its real DPI.
    design_ = {0, 0, r.right - r.left, r.bottom - r.top};
    // Owned by the application's window, so that it has no taskbar entry of its own.
    handle_ = CreateWindowExW(exStyle, kFormClass, design.caption.c_str(), style, 0, 0,
                              design_.Width, design_.Height, Application.Handle(), nullptr,
                              Application.Instance(), static_cast<TControl*>(this));
    if (!handle_) throw EOSError(GetLastError(), L"Cannot create form");
    // Set here because forms don't go through CreateHandle.
    ownClass_ = true;
    // The window's DPI can differ from the system DPI, as on a monitor with another scale.
    ScaleForDpi(DpiOfWindow(handle_), nullptr);
}

void TForm::ScaleForDpi(UINT dpi, const RECT* frame) {
    // Set first: every control's Dpi() reads it through its owner.
    dpi_ = dpi;
    const RECT r = FrameFor(ScaleToDpi(designClientWidth_, dpi),
                            ScaleToDpi(designClientHeight_, dpi), handle_, dpi);
    // WM_DPICHANGED supplies the suggested frame, which is used as given; otherwise only the size
    // changes and the position stays.
    if (frame)
        SetWindowPos(handle_, nullptr, frame->left, frame->top, frame->right - frame->left,
                     frame->bottom - frame->top, SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(handle_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FontChanged();
    // Each control registered on the form is replaced and relettered, then Rescaled runs last.
    for (TControl* c : components_) c->DpiChanged();
    Rescaled();
}

TForm::~TForm() {
    // Cleared so Application never reaches a freed main form.
    if (Application.MainForm == this) Application.MainForm = nullptr;
}

void TForm::RemoveTimer(TTimer* t) {
    // Removes every entry for t.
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
    // The client rectangle always starts at 0, 0, so right is the width.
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
    // from stays n when it is none of the form's controls.
    for (size_t i = 0; i < n; ++i)
        if (components_[i]->Handle() == from) at = i;
    for (size_t step = 1; step <= n; ++step) {
        // Example with four controls: from index 2 forward gives 3, 0, 1, 2, and backward gives 1,
        // 0, 3, 2; with no starting index, forward gives 0 to 3 and backward 3 to 0. Only visible,
        // enabled tab stops count; if none qualify, the result is null.
        const size_t i = at == n ? (back ? n - step : step - 1)
                                 : (back ? at + n - step : at + step) % n;
        const HWND h = components_[i]->Handle();
        if ((GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) && IsWindowEnabled(h))
            return h;
    }
    return nullptr;
}

void TForm::PlaceAtFirstShow() {
    // Placed only on the first show; later shows keep where the window was moved.
    if (shownOnce_) return;
    shownOnce_ = true;
    if (position_ != TPosition::poMainFormCenter || !Application.MainForm ||
        Application.MainForm == this)
        return;
    RECT area;
    GetWindowRect(Application.MainForm->Handle(), &area);
    // Centred on the main form's frame: a frame from 100 to 900 with a 400-pixel form gives x =
    // 100 + (800 - 400) / 2 = 300.
    int x = area.left + ((area.right - area.left) - Width()) / 2;
    int y = area.top + ((area.bottom - area.top) - Height()) / 2;
    // Never further left or up than the desktop's top-left corner.
    x = std::max(x, GetSystemMetrics(SM_XVIRTUALSCREEN));
    y = std::max(y, GetSystemMetrics(SM_YVIRTUALSCREEN));
    SetWindowPos(handle_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::Show() {
    PlaceAtFirstShow();
    // OnShow runs only for a form that was hidden.
    if (!Visible() && OnShow) OnShow(this);
    if (WindowState == TWindowState::wsMinimized && Application.MainForm == this) {
        // Off screen until the program is restored, but activated all the same (as minimised),
        // so that what a first activation does is done.
        Application.hidden_.push_back(handle_);
        // Shown minimised without activation; ShowForms shows the recorded form at restore.
        ShowWindow(Application.Handle(), SW_SHOWMINNOACTIVE);
        // The minimised flag in HIWORD makes WndProc skip the focus but still run OnActivate.
        SendMessageW(handle_, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, TRUE), 0);
        return;
    }
    // The program comes back from minimised with its main form.
    if (Application.MainForm == this)
        ShowWindow(Application.Handle(), Application.Minimized() ? SW_RESTORE : SW_SHOWNA);
    // Restoring the application window raises WM_SIZE, which shows the forms hidden at minimise.
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
}

void TForm::Hide() {
    ShowWindow(handle_, SW_HIDE);
}

TModalResult TForm::ShowModal() {
    // The other windows of the program take no input while this one is open.
    std::vector<HWND> disabled;
    // EnumThreadWindows lists top-level windows only: the application window and the other forms,
    // but not their controls.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            auto* list = reinterpret_cast<std::vector<HWND>*>(p);
            if (IsWindowVisible(h) && IsWindowEnabled(h)) list->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    // The form itself may already be visible, and must stay enabled.
    disabled.erase(std::remove(disabled.begin(), disabled.end(), handle_), disabled.end());
    for (HWND h : disabled) EnableWindow(h, FALSE);
    // Taken before Show changes the active window.
    HWND previous = GetActiveWindow();
    // Owned by the main form while open, so it stays above it. Not for longer: a window that
    // owns others cannot be made topmost under Wine, and the main form may be pinned.
    HWND owner = Application.MainForm && Application.MainForm != this
                     ? Application.MainForm->Handle()
                     : Application.Handle();
    // For a top-level window, GWLP_HWNDPARENT sets the owner.
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ModalResult = mrNone;
    modal_ = true;
    Show();
    // A nested loop: it ends when a button or Close sets ModalResult.
    while (ModalResult == mrNone) {
        if (!Application.HandleMessage()) {
            ModalResult = mrCancel;
            // WM_QUIT ends this loop as a cancel, and is posted again so the outer loop ends too.
            PostQuitMessage(0);
        }
    }
    modal_ = false;
    // Enabled again before hiding, so that activation goes back to where it came from.
    for (HWND h : disabled) EnableWindow(h, TRUE);
    Hide();
    // The owner goes back to the application window, as at creation.
    SetWindowLongPtrW(handle_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(Application.Handle()));
    if (previous && IsWindow(previous)) SetActiveWindow(previous);
    return ModalResult;
}

bool TForm::CloseQuery() {
    // Closing is allowed unless OnCloseQuery says otherwise.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::DoClose() {
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) OnClose(this, action);
    // caNone keeps the form open.
    if (action == TCloseAction::caNone) return;
    if (Application.MainForm == this)
        Application.Terminate();
    else
        Hide();
}

void TForm::Close() {
    if (modal_) {
        // A modal form only ends its loop, and ShowModal hides it; OnClose does not run for it.
        if (CloseQuery()) ModalResult = mrCancel;
        return;
    }
    if (CloseQuery()) DoClose();
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        HWND child = reinterpret_cast<HWND>(lp);
        // Control notifications carry the child's window in lp.
        if (TControl* c = ControlOf(child); c && child) {
            c->Notify(HIWORD(wp));
            return 0;
        }
        // Enter and Escape from the dialog navigation reach the marked buttons.
        if (!child && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
            // The first enabled button with the matching mark is pressed; disabled ones are
            // skipped, and none found does nothing.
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
        // IsDialogMessageW asks this to find the button Enter presses; 0 means none.
        for (TControl* c : components_)
            if (auto* b = dynamic_cast<TButton*>(c); b && b->Default)
                return MAKELRESULT(GetDlgCtrlID(b->Handle()), DC_HASDEFID);
        return 0;
    case WM_TIMER:
        // wp is the timer ID, the TTimer's address; an unknown ID goes to the default handling.
        for (TTimer* t : timers_)
            if (reinterpret_cast<UINT_PTR>(t) == wp) {
                if (t->OnTimer) t->OnTimer(t);
                return 0;
            }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wp) == WA_INACTIVE) {
            // Remembers which child had the focus, to give it back on the next activation.
            if (HWND f = GetFocus(); f && IsChild(handle_, f)) focus_ = f;
        } else {
            // A saved focus that has since been destroyed is replaced by the first tab stop.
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
            // The application window minimises, and its WM_SIZE hides every form.
            Application.Minimize();
            return 0;
        }
        break;
    // HIWORD(wp) is the new DPI, lp the suggested frame.
    case WM_DPICHANGED: ScaleForDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_NEXTDLGCTL: {
        // Tab, Shift+Tab and a label's mnemonic, in the form's own tab order.
        const HWND next = LOWORD(lp) ? reinterpret_cast<HWND>(wp)
                                     : NextTabStop(GetFocus(), wp != 0);
        if (!next) return 0;
        SetFocus(next);
        // Controls that report DLGC_HASSETSEL, such as edits, get all their text selected, as the
        // dialog manager does.
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            SendMessageW(next, EM_SETSEL, 0, -1);
        return 0;
    }
    // Never passed on: the default handling would destroy the window.
    case WM_CLOSE: Close(); return 0;
    // TRUE lets the session end.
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

// ---- TApplication ----

LRESULT CALLBACK ApplicationProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages sent while CreateWindowExW in Initialize runs arrive before handle_ is set and get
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
    // The class brush is a system colour index plus one, by convention.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(Instance(), L"MAINICON");
    // One structure serves the three own classes; only the class name changes.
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
    // The title shows on the taskbar entry and captions the error box.
    SetWindowTextW(handle_, title_.c_str());
}

void TApplication::Run() {
    // The main form is shown unless ShowMainForm is false.
    if (MainForm && ShowMainForm) MainForm->Show();
    while (!Terminated && HandleMessage()) {
    }
}

void TApplication::Minimize() {
    // The resulting WM_SIZE with SIZE_MINIMIZED hides the forms.
    ShowWindow(handle_, SW_MINIMIZE);
}

void TApplication::Restore() {
    // Restoring an iconic window raises WM_SIZE, which shows the hidden forms; otherwise they are
    // shown here directly.
    if (IsIconic(handle_)) {
        ShowWindow(handle_, SW_RESTORE);
    } else {
        ShowWindow(handle_, SW_SHOWNA);
        ShowForms();
    }
    SetForegroundWindow(ActiveForm());
}

HWND TApplication::ActiveForm() const {
    // The window this one owns that was active last, used only if it is visible and enabled;
    // otherwise the main form, or the application window when there is none.
    const HWND last = GetLastActivePopup(handle_);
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
            // The owner chain is followed to its root, so a modal form owned by the main form
            // counts as well. Tooltips, which have no owner, stay as they are.
            if (h != Application.handle_ && IsWindowVisible(h) && owner == Application.handle_) {
                Application.hidden_.push_back(h);
                ShowWindow(h, SW_HIDE);
            }
            return TRUE;
        },
        0);
    // Runs after the forms are hidden.
    if (OnMinimize) OnMinimize(nullptr);
}

void TApplication::ShowForms() {
    // The list is emptied before showing, so a WM_SIZE during the shows finds nothing left to
    // show; windows destroyed meanwhile are skipped, and none is activated.
    const std::vector<HWND> hidden = std::exchange(hidden_, {});
    for (HWND h : hidden)
        if (IsWindow(h)) ShowWindow(h, SW_SHOWNA);
    if (OnRestore) OnRestore(nullptr);
}

LRESULT TApplication::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A hook that returns true takes the message entirely, and 0 is returned.
    if (HookMainWindow && HookMainWindow(msg, wp, lp)) return 0;
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wp & 0xFFF0) {
        case SC_MINIMIZE: Minimize(); return 0;
        case SC_RESTORE: Restore(); return 0;
        // Closing from the taskbar goes through the main form's Close, with its close query.
        case SC_CLOSE:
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
            // The entry takes no input itself: activation passes on to the form that was active
            // last.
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
    // Both a flag for Run and a WM_QUIT, which also ends a nested ShowModal loop as a cancel.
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
    // A message handled as dialog input is neither translated nor dispatched.
    if (DialogMessage(msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

void TApplication::ProcessMessages() {
    MSG msg;
    // Drains the queue without waiting; a WM_QUIT only sets the flag and the draining goes on.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            Terminated = true;
            continue;
        }
        if (DialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::wstring TApplication::ErrorBoxText(const std::wstring& message) {
    // A last character up to '.' in code order counts as an ending: "Done!" stays, "Disk full"
    // becomes "Disk full.", and an empty message becomes ".".
    if (!message.empty() && message.back() <= L'.') return message;
    return message + L".";
}

void TApplication::ShowException(const std::exception& e) {
    auto* ex = dynamic_cast<const Exception*>(&e);
    // The library's own exceptions give their wide message; others have their UTF-8 what()
    // widened.
    std::wstring text = ex ? ex->Message() : Widen(e.what());
    // Owned by the active window and captioned with the program title.
    MessageBox(GetActiveWindow(), ErrorBoxText(text), title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                             UINT flags) {
    // Returns the ID of the button pressed.
    return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace forms
