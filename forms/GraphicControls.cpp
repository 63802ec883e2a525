/*
 * Paints labels and flat speed buttons itself, in windows of the library's own classes, and holds
 * the bitmaps the buttons draw. TGraphicControl's window procedure sends WM_PAINT and
 * WM_PRINTCLIENT to the subclass's Paint. It turns a left press and a release inside the client
 * area into OnClick, with the mouse captured between them. A label resizes itself to the wider of
 * its measured text and its drawn ink whenever its caption, font or mnemonic setting changes. A
 * speed button tracks hover and press to choose its edge, picks a DPI-specific bitmap resource for
 * its glyph, and draws it with the bottom-left pixel's colour left out.
 */
#include "GraphicControls.h"

#include "Application.h"
#include "Internal.h"

#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>

namespace forms {

bool StyleServicesEnabled() {
    return IsThemeActive() && IsAppThemed();
}

// ---- TGraphicControl ----

LRESULT TGraphicControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Nonzero means the background counts as erased; Paint draws the background itself, so a
    // separate erase would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        Paint(dc);
        EndPaint(handle_, &ps);
        return 0;
    }
    // Here wp is a device context supplied by the sender, so Paint draws straight into it without
    // BeginPaint.
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wp)); return 0;
    case WM_LBUTTONDOWN:
        pressed_ = true;
        // Capture keeps the release coming here even when it happens outside the control, so a
        // press dragged off and released elsewhere is still seen and can be refused.
        SetCapture(handle_);
        return 0;
    case WM_LBUTTONUP: {
        if (!pressed_) return 0;  // the press began elsewhere
        pressed_ = false;
        ReleaseCapture();
        RECT r;
        GetClientRect(handle_, &r);
        // Coordinates are client-relative and may be negative while captured; GET_X_LPARAM keeps
        // the sign, so a release at (-3, 5) lies outside and fires no click.
        if (PtInRect(&r, {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}) && OnClick) OnClick(this);
        return 0;
    }
    // Losing capture to another window cancels the press, so a later release does nothing.
    case WM_CAPTURECHANGED: pressed_ = false; return 0;
    }
    return DefaultProc(msg, wp, lp);
}

// ---- TLabel ----

TLabel::TLabel(TControl* owner, TBounds bounds, const std::wstring& caption, const TFont& font)
    : TGraphicControl(owner, bounds), transparent_(StyleServicesEnabled()) {
    font_ = font;
    CreateHandle(kLabelClass, WS_VISIBLE, 0, caption);
}

void TLabel::FontChanged() {
    // The base class handles the change first, so the new size is measured with the new font.
    TControl::FontChanged();
    AutoSize();
}

void TLabel::SetShowAccelChar(bool show) {
    showAccelChar_ = show;
    AutoSize();
    InvalidateRect(handle_, nullptr, TRUE);
}

// With the accelerator shown, "&Save" draws "Save" with the S underlined; otherwise DT_NOPREFIX
// draws "&Save" literally.
UINT TLabel::TextFormat() const {
    return DT_SINGLELINE | (showAccelChar_ ? 0 : DT_NOPREFIX);
}

// The width is the larger of DrawText's measure and the ink width, so overhanging glyphs are not
// clipped; the height is the measured line height, and the top-left corner stays put.
void TLabel::AutoSize() {
    const std::wstring text = Caption();
    RECT r{0, 0, 0, 0};
    {
        // Scoped so that the font selection and the window DC are given up before the window is
        // resized.
        WindowDC dc(handle_);
        SelectedObject font(dc.get(), FontHandle());
        DrawTextW(dc.get(), text.c_str(), -1, &r, DT_CALCRECT | TextFormat());
    }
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
    // Room for one more text width plus a line height to the right, and the height again below, so
    // ink past the measured box still lands on the bitmap. For example, a 40×13 measure gives a
    // 93×26 bitmap.
    const int width = 2 * box.right + box.bottom, height = 2 * box.bottom;
    if (width == 0) return 0;
    BITMAPINFO bi{};
    // A negative height makes the DIB top-down, so row y starts at pixels[y * width]. At 32 bits
    // per pixel, rows need no padding.
    bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return 0;
    SelectedObject selectedBitmap(dc.get(), bitmap.get());
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkMode(dc.get(), TRANSPARENT);
    // Drawn from the top-left corner, as the label draws it, and DT_NOCLIP keeps ink beyond the
    // box.
    DrawTextW(dc.get(), text.c_str(), -1, &all, format | DT_NOCLIP);
    // GDI may batch drawing; the flush makes the text land in the bits before they are read.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    // Columns are scanned from the right, and the first column with any non-white colour bytes
    // gives the reach. Ink in column 41 returns 42.
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < height; ++y)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) return x + 1;
    return 0;
}

void TLabel::Paint(HDC dc) {
    RECT r;
    GetClientRect(handle_, &r);
    // With visual styles, the parent's themed background shows through; without them, the label
    // fills itself with color_.
    if (transparent_) {
        DrawThemeParentBackground(handle_, dc, &r);
    } else {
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
        // Only with the hand cursor switched on; otherwise the message goes on to the default
        // handling.
        if (handCursor_) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_SETTEXT: {
        // The text is stored first, so AutoSize measures the new caption.
        LRESULT r = DefaultProc(msg, wp, lp);
        AutoSize();
        InvalidateRect(handle_, nullptr, TRUE);
        return r;
    }
    // Answered like a static control, so other code can ask the label for its font.
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FontHandle());
    // The dialog manager looks for mnemonics in static controls only.
    case WM_GETDLGCODE: return showAccelChar_ ? DLGC_STATIC : 0;
    case WM_SETFONT: {
        // The font's description is kept; the colour stays the label's own.
        LOGFONTW lf{};
        // A handle that GetObjectW cannot read as a font leaves the label unchanged.
        if (!GetObjectW(reinterpret_cast<HFONT>(wp), sizeof lf, &lf)) return 0;
        TFont f = font_;
        f.Name = lf.lfFaceName;
        f.Height = ScaleFromDpi(lf.lfHeight, Dpi());
        // A weight from FW_BOLD (700) up counts as bold; semibold (600) does not.
        f.Bold = lf.lfWeight >= FW_BOLD;
        f.Underline = lf.lfUnderline != 0;
        SetFont(f);
        return 0;
    }
    }
    return TGraphicControl::WndProc(msg, wp, lp);
}

// ---- TBitmap ----

void TBitmap::LoadFromResourceName(HINSTANCE module, const std::wstring& name) {
    auto h = static_cast<HBITMAP>(
        LoadImageW(module, name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // A missing resource raises an error carrying the system error code, and the bitmap held
    // before is kept.
    if (!h) throw EOSError(GetLastError(), L"Bitmap resource " + name + L" not found");
    bmp_.reset(h);
    name_ = name;
}

SIZE TBitmap::Size() const {
    BITMAP bm{};
    // Without a bitmap, the size is 0 × 0.
    if (bmp_) GetObjectW(bmp_.get(), sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
}

TColor TBitmap::TransparentColor() const {
    UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectedObject bitmap(dc.get(), bmp_.get());
    // Rows count from the top, so the bottom-left pixel is row cy − 1 of column 0.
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
    // Flat at rest, raised while hovered, and sunken only while pressed with the pointer over it,
    // so a press dragged off shows raised again only when it returns.
    if (pressed_ && hot_)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (hot_)
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    // With no glyph loaded, only the face is drawn.
    if (!Glyph.Handle()) return;
    const TBitmap& art = Art();
    SIZE s = art.Size();
    // Centred, then moved one pixel right and down while sunken. In a 24-wide button, a 16-wide
    // glyph sits at x = 4, or 5 when pressed.
    int x = (r.right - s.cx) / 2 + (pressed_ && hot_);
    int y = (r.bottom - s.cy) / 2 + (pressed_ && hot_);
    // Read before the glyph is selected here: a bitmap sits in one device context at a time.
    const TColor key = art.TransparentColor();
    UniqueDC mem(CreateCompatibleDC(dc));
    SelectedObject glyph(mem.get(), art.Handle());
    // Pixels of the key colour are not copied, so the face shows through them.
    GdiTransparentBlt(dc, x, y, s.cx, s.cy, mem.get(), 0, 0, s.cx, s.cy, key);
}

const TBitmap& TSpeedButton::Art() {
    const int size = Glyph.Size().cx;
    // The largest art that fits where the glyph would be scaled to.
    int percent = 100;
    // Keeps the largest scale that does not exceed the scaled size. If ScaleValue(16) is 24, then
    // 125 gives 20 and 150 gives 24, which both fit, and 200 gives 32, which does not, so the
    // resource with "_150" is used.
    for (int p : {125, 150, 200})
        if (MulDiv(size, p, 100) <= ScaleValue(size)) percent = p;
    if (percent == 100) return Glyph;
    const std::wstring name = Glyph.ResourceName() + L"_" + std::to_wstring(percent);
    // Loaded only when the wanted name differs, ignoring case, from the art already held; a
    // missing resource throws from LoadFromResourceName.
    if (_wcsicmp(art_.ResourceName().c_str(), name.c_str()) != 0)
        art_.LoadFromResourceName(Application.Instance(), name);
    return art_;
}

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // The first move after the pointer enters asks for one WM_MOUSELEAVE; once that arrives,
        // hot_ is false and the next move asks again.
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, handle_, 0};
            TrackMouseEvent(&t);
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

}  // namespace forms
