// The control base of the forms library: a C++ object that owns one real window, its font,
// bounds and tooltip, the scaling for the DPI and the errors that the error box shows.
#pragma once

#include "Guards.h"

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

// The design's numbers are pixels at this DPI; at any other every one scales by dpi / 96.
inline constexpr UINT kDesignDpi = USER_DEFAULT_SCREEN_DPI;
inline int ScaleToDpi(int designPixels, UINT dpi) {
    return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi);
}
// Back from pixels at that DPI to the design's.
inline int ScaleFromDpi(int pixels, UINT dpi) {
    return MulDiv(pixels, kDesignDpi, static_cast<int>(dpi));
}
// The DPI of the screen that a window shows on (the system's before Windows 10).
UINT DpiOfWindow(HWND window);

using TColor = COLORREF;
inline constexpr TColor clWhite = RGB(255, 255, 255);
inline constexpr TColor clBlue = RGB(0, 0, 255);
inline constexpr TColor clRed = RGB(255, 0, 0);
inline constexpr TColor clGray = RGB(128, 128, 128);
inline constexpr TColor clGreen = RGB(0, 128, 0);
inline constexpr TColor clSilver = RGB(192, 192, 192);
// System colours are resolved when drawn, like the forms library they stand for.
inline constexpr TColor clBtnFace = 0xFF000000u | COLOR_BTNFACE;
inline constexpr TColor clWindowText = 0xFF000000u | COLOR_WINDOWTEXT;
TColor ColorToRGB(TColor c);

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2;

// An error whose message the application object shows in its error box.
class Exception : public std::runtime_error {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const { return message_; }

private:
    std::wstring message_;
};

class EOSError : public Exception {
public:
    EOSError(DWORD code, std::wstring message) : Exception(std::move(message)), ErrorCode(code) {}
    DWORD ErrorCode;
};

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A window message as a hook sees it; Result is what the window answers when the hook takes it.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};
// Returns true when it has handled the message: the window answers Result and does nothing else.
using TWindowHook = std::function<bool(TMessage& message)>;

struct TFont {
    std::wstring Name = L"Tahoma";
    int Height = -11;
    bool Bold = false;
    bool Underline = false;
    TColor Color = clWindowText;
};

// The font that the description stands for, its height (design pixels) scaled to the DPI.
UniqueFont CreateFontHandle(const TFont& font, UINT dpi = kDesignDpi);

struct TBounds {
    int Left, Top, Width, Height;
};

// Owns one HWND. What Windows keeps (text, position) is read from the window; what it does
// not keep (font colour, bold, glyph) lives here and is applied when painting.
class TControl : public TObject {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    HWND Handle() const { return handle_; }
    const std::vector<TControl*>& Components() const { return components_; }

    std::wstring Caption() const;
    void SetCaption(const std::wstring& text);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    TControl* Parent() const { return parent_; }
    void SetParent(TControl* parent);
    int Left() const { return BoundsInParent().Left; }
    int Top() const { return BoundsInParent().Top; }
    int Width() const { return BoundsInParent().Width; }
    int Height() const { return BoundsInParent().Height; }
    // In pixels at the window's DPI, like the getters.
    void SetLeft(int left);
    void SetTop(int top);
    // The DPI that the control is laid out for: its form's.
    virtual UINT Dpi() const;
    // A design number (pixels at 96 DPI) in pixels at the control's DPI.
    int ScaleValue(int designPixels) const { return ScaleToDpi(designPixels, Dpi()); }
    // In the parent's client area; a form's outer frame on the screen.
    virtual TBounds BoundsInParent() const;
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    void Repaint();
    // The tooltip shown while the mouse rests on the control; none while it is empty.
    const std::wstring& Hint() const { return hint_; }
    void SetHint(const std::wstring& text);

    TNotifyEvent OnClick;

protected:
    TControl(TControl* owner, TBounds bounds) : owner_(owner), design_(bounds) {}
    // Creates the window as a child of the owner (or top-level when there is none).
    void CreateHandle(const wchar_t* cls, DWORD style, DWORD exStyle, const std::wstring& text);
    void Subclass();
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    // Where the thunks hand every message of the window, inside their error guard.
    virtual LRESULT Receive(UINT msg, WPARAM wp, LPARAM lp) { return WndProc(msg, wp, lp); }
    LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);
    // A notification that the window sent to its parent (WM_COMMAND code).
    virtual void Notify(WORD /*code*/) {}
    virtual void FontChanged();
    // The form has moved to a screen of another DPI: place, size and font follow it.
    virtual void DpiChanged();
    HFONT FontHandle() const { return hfont_.get(); }

    friend LRESULT CALLBACK WindowProcThunk(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK SubclassThunk(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    friend class TForm;

    HWND handle_ = nullptr;
    TControl* owner_;
    TControl* parent_ = nullptr;
    // Where the control sits in its parent, in design pixels; its window is there scaled.
    TBounds design_;
    TFont font_;
    bool ownClass_ = false;
    bool subclassed_ = false;
    std::vector<TControl*> components_;

private:
    void FontTheHint();
    UniqueFont hfont_;
    std::wstring hint_;
    // Made at the first hint: a control without one costs no window.
    UniqueOf<HWND, DestroyWindow> hintWindow_;
    UniqueFont hintFont_;
};

// UTF-8 to UTF-16 and back, for what std::exception carries.
std::wstring Widen(const std::string& s);
std::string Narrow(const std::wstring& w);

}  // namespace forms
