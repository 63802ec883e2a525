// The controls that the library paints itself: labels, the flat speed button and its bitmap.
#pragma once

#include "Control.h"

#include <windows.h>

#include <string>

namespace forms {

// A control that draws all of itself, background included (labels, speed buttons). A click is
// a press and a release of the left button both over it.
class TGraphicControl : public TControl {
protected:
    using TControl::TControl;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    virtual void Paint(HDC dc) = 0;
    bool pressed_ = false;
};

// How far the text reaches when drawn from the left edge in that font. A glyph can reach past the
// pen's end that the text metrics give: an overhang (a bold "f"), and under Wine small Tahoma is
// drawn several pixels wider than it measures.
int InkWidth(const std::wstring& text, HFONT font, UINT format = DT_SINGLELINE | DT_NOPREFIX);

// Sized to its text whenever the text or the font changes, wide enough for all that it draws.
// Answers WM_GETFONT and WM_SETFONT like the platform's static control.
class TLabel : public TGraphicControl {
public:
    TLabel(TControl* owner, TBounds bounds, const std::wstring& caption, const TFont& font);
    TColor Color() const { return color_; }
    bool Transparent() const { return transparent_; }
    void SetHandCursor(bool hand) { handCursor_ = hand; }
    // How far its text reaches from its left edge as drawn.
    int Reach() const { return InkWidth(Caption(), FontHandle(), TextFormat()); }
    // An ampersand marks the mnemonic, which moves the focus to the next control in tab order.
    void SetShowAccelChar(bool show);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void FontChanged() override;

private:
    void AutoSize();
    void Paint(HDC dc) override;
    UINT TextFormat() const;
    TColor color_ = clBtnFace;
    bool transparent_;
    bool handCursor_ = false;
    bool showAccelChar_ = false;
};

class TBitmap {
public:
    TBitmap() = default;
    // Resource names are matched without regard to case, as Windows does.
    void LoadFromResourceName(HINSTANCE module, const std::wstring& name);
    HBITMAP Handle() const { return bmp_.get(); }
    const std::wstring& ResourceName() const { return name_; }
    // The colour drawn as transparent: the bottom-left pixel.
    TColor TransparentColor() const;
    SIZE Size() const;

private:
    UniqueBitmap bmp_;
    std::wstring name_;
};

// Flat, not in the tab order; the glyph's bottom-left pixel colour never shows.
class TSpeedButton : public TGraphicControl {
public:
    TSpeedButton(TControl* owner, TBounds bounds);
    TBitmap Glyph;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void Paint(HDC dc) override;
    // The glyph's own art for the DPI (a resource named like it with "_125", "_150" or "_200"),
    // so that it is drawn sharp instead of stretched.
    const TBitmap& Art();
    TBitmap art_;
    bool hot_ = false;
};

// Whether the system's visual styles are in use (labels are transparent then).
bool StyleServicesEnabled();

}  // namespace forms
