/*
 * Wraps the system's push button, check box, edit field and progress bar in control objects.
 * Notification codes come to each control's Notify, which raises its events. The check box and the
 * progress bar also override WndProc, and after Subclass they see their own messages before
 * passing them to DefaultProc. Each progress bar setter repaints the bar together with its child
 * windows, so a status text placed over the bar stays visible.
 */
#include "SystemControls.h"

#include "Form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace forms {

namespace {

// Slower than the platform's default: the status text over a marquee repaints at every step.
constexpr LPARAM kMarqueeStepMs = 80;

}  // namespace

// ---- TButton ----

TButton::TButton(TControl* owner, TBounds bounds, const std::wstring& caption)
    : TControl(owner, bounds) {
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, caption);
}

void TButton::Click() {
    // When the owner is a form and ModalResult is set, the form's result is set before OnClick
    // runs; otherwise only OnClick runs.
    if (auto* form = dynamic_cast<TForm*>(owner_); form && ModalResult != mrNone)
        form->ModalResult = ModalResult;
    if (OnClick) OnClick(this);
}

void TButton::Notify(WORD code) {
    if (code == BN_CLICKED) Click();
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TControl* owner, TBounds bounds) : TControl(owner, bounds) {
    CreateHandle(PROGRESS_CLASSW, WS_VISIBLE, 0, L"");
    Subclass();
    // The range starts at 0..100.
    SendMessageW(handle_, PBM_SETRANGE32, 0, 100);
    SetBarColor(barColor_);
    SetBackgroundColor(backColor_);
}

int TProgressBar::Max() const {
    // PBM_GETRANGE with FALSE returns the upper limit.
    return static_cast<int>(SendMessageW(handle_, PBM_GETRANGE, FALSE, 0));
}

void TProgressBar::SetMax(int max) {
    // The position is read before the range changes, so that it can be pulled in. At 80,
    // SetMax(50) moves it to 50.
    int pos = Position();
    SendMessageW(handle_, PBM_SETRANGE32, 0, max);
    if (pos > max) SendMessageW(handle_, PBM_SETPOS, max, 0);
    RedrawWithChildren();
}

int TProgressBar::Position() const {
    return static_cast<int>(SendMessageW(handle_, PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int position) {
    // With Max at 100, -5 becomes 0 and 130 becomes 100.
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
    // The style bit is set before the message, because the marquee animates only with PBS_MARQUEE.
    // Here wp turns the animation on or off, and lp is the step interval in milliseconds.
    SetWindowLongW(handle_, GWL_STYLE, marquee ? old | PBS_MARQUEE : old & ~PBS_MARQUEE);
    SendMessageW(handle_, PBM_SETMARQUEE, marquee, kMarqueeStepMs);
    RedrawWithChildren();
}

LRESULT TProgressBar::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Default handling runs first, so the marquee has moved before the children are redrawn over
    // it.
    const LRESULT r = DefaultProc(msg, wp, lp);
    // A marquee moves on a timer of its own: the status text over it moves along.
    if (msg == WM_TIMER && Style() == TProgressBarStyle::pbstMarquee) RedrawWithChildren();
    return r;
}

void TProgressBar::RedrawWithChildren() {
    // RDW_ALLCHILDREN carries the invalidation to child windows as well.
    RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TControl* owner, TBounds bounds, const std::wstring& caption)
    : TControl(owner, bounds) {
    CreateHandle(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, caption);
    Subclass();
}

bool TCheckBox::Checked() const {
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
    // Any other message passes straight to the default handling.
    default: return DefaultProc(msg, wp, lp);
    }
    // The box toggles itself first; the event sees the new state.
    mouseUp_ = true;
    LRESULT r = DefaultProc(msg, wp, lp);
    mouseUp_ = false;
    // wp, the key and button state flags, is passed as Shift; X and Y are client coordinates that
    // keep their sign.
    if (OnMouseUp) OnMouseUp(this, button, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    return r;
}

void TCheckBox::Notify(WORD code) {
    // A click by a mouse release is that release's event.
    if (code == BN_CLICKED && !mouseUp_ && OnClick) OnClick(this);
}

// ---- TEdit ----

TEdit::TEdit(TControl* owner, TBounds bounds, const std::wstring& text) : TControl(owner, bounds) {
    // ES_AUTOHSCROLL lets the text run past the right edge by scrolling.
    CreateHandle(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, text);
}

void TEdit::SetNumbersOnly(bool digits) {
    const LONG old = GetWindowLongW(handle_, GWL_STYLE);
    SetWindowLongW(handle_, GWL_STYLE, digits ? old | ES_NUMBER : old & ~ES_NUMBER);
}

void TEdit::Notify(WORD code) {
    if (code == EN_CHANGE && OnChange) OnChange(this);
}

}  // namespace forms
