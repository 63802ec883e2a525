// The system's own controls, each wrapped in a control object: push button, check box, edit
// field and progress bar.
#pragma once

#include "Control.h"

#include <windows.h>

#include <functional>
#include <string>

namespace forms {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TProgressBarStyle { pbstNormal, pbstMarquee };

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, WPARAM Shift, int X, int Y)>;

class TButton : public TControl {
public:
    TButton(TControl* owner, TBounds bounds, const std::wstring& caption);
    void Click();
    // Enter presses the default button, Escape the cancel button of a form.
    bool Default = false;
    bool Cancel = false;
    TModalResult ModalResult = mrNone;

protected:
    void Notify(WORD code) override;
};

class TProgressBar : public TControl {
public:
    TProgressBar(TControl* owner, TBounds bounds);
    int Max() const;
    void SetMax(int max);
    int Position() const;
    // Held within 0..Max.
    void SetPosition(int position);
    void SetBarColor(TColor c);
    TColor BarColor() const { return barColor_; }
    void SetBackgroundColor(TColor c);
    TColor BackgroundColor() const { return backColor_; }
    // A marquee moves on its own, for a wait of unknown length; its position is not shown.
    TProgressBarStyle Style() const;
    void SetStyle(TProgressBarStyle style);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // Child controls (a status text) are drawn over the bar, so they repaint with it.
    void RedrawWithChildren();
    TColor barColor_ = clGreen;
    TColor backColor_ = clSilver;
};

class TCheckBox : public TControl {
public:
    TCheckBox(TControl* owner, TBounds bounds, const std::wstring& caption);
    bool Checked() const;
    // Setting the state from code runs no mouse event.
    void SetChecked(bool checked);
    // After the box has handled the click, for any mouse button released over it.
    TMouseEvent OnMouseUp;
    // OnClick: after a click that no mouse release made (the space bar, BN_CLICKED from code).

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void Notify(WORD code) override;

private:
    bool mouseUp_ = false;
};

class TEdit : public TControl {
public:
    TEdit(TControl* owner, TBounds bounds, const std::wstring& text);
    std::wstring Text() const { return Caption(); }
    void SetText(const std::wstring& text) { SetCaption(text); }
    // Typing takes digits only.
    void SetNumbersOnly(bool digits);
    // After every change of the text, typed or set.
    TNotifyEvent OnChange;

protected:
    void Notify(WORD code) override;
};

}  // namespace forms
