// A small forms library over Win32 with the names and the behaviour our two programs rely on:
// an application object, forms with their events, controls as real child windows, a window
// timer, the file-open dialog and the standard error box.
#pragma once

#include "Guards.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

// The design's numbers are pixels at this DPI; at any other every one scales by dpi / 96.
inline constexpr UINT kDesignDpi = USER_DEFAULT_SCREEN_DPI;
inline int ScaleToDpi(int designPixels, UINT dpi) {
    return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi);
}
// The class of the application's window, the taskbar entry.
inline constexpr wchar_t kApplicationClass[] = L"TidewakeApplication";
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

enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized };
enum class TCloseAction { caNone, caHide };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum class TPosition { poDesigned, poMainFormCenter };
enum class TProgressBarStyle { pbstNormal, pbstMarquee };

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
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, WPARAM Shift, int X, int Y)>;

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

class TForm;

// A window timer on its owner form: ticks arrive as messages on the owner's thread, so they
// run in any message loop, nested modal ones included.
class TTimer : public TObject {
public:
    TTimer(TForm* owner, UINT interval);
    ~TTimer() override;
    UINT Interval() const { return interval_; }
    // Zero stops the timer; setting the interval it already has keeps a running rhythm.
    void SetInterval(UINT interval);
    TNotifyEvent OnTimer;

private:
    friend class TForm;
    TForm* owner_;
    UINT interval_;
};

class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TControl* owner) : owner_(owner) {}
    // Pairs of description and pattern separated by '|'.
    std::wstring Filter;
    // Kept from one use to the next.
    std::wstring FileName;
    bool Execute();

private:
    TControl* owner_;
};

struct TFormDesign {
    std::wstring caption;
    int clientWidth, clientHeight;
    TPosition position = TPosition::poDesigned;
    // A dialog frame: no minimise or maximise box.
    bool dialog = false;
};

class TForm : public TControl {
public:
    explicit TForm(const TFormDesign& design);
    ~TForm() override;

    TFormStyle FormStyle() const;
    // Switches only the topmost state: the window is not moved, sized or activated.
    void SetFormStyle(TFormStyle style);
    UINT Dpi() const override { return dpi_; }
    int ClientWidth() const;
    int ClientHeight() const;

    void Show();
    void Hide();
    TModalResult ShowModal();
    void Close();
    bool CloseQuery();
    bool Modal() const { return modal_; }
    TModalResult ModalResult = mrNone;
    // How Show puts the window on screen: minimised it is still activated, but not brought to
    // the foreground.
    TWindowState WindowState = TWindowState::wsNormal;

    TNotifyEvent OnCreate, OnShow, OnActivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // Runs OnCreate; an error that leaves it goes to the error box and creation goes on.
    void DoCreate();
    void AddTimer(TTimer* t) { timers_.push_back(t); }
    void RemoveTimer(TTimer* t);
    // The control that gets the focus when the form is activated.
    void SetActiveControl(TControl* c) { focus_ = c->Handle(); }
    // The tab order is the creation order: the control that takes the focus after (or before)
    // that window, or the first (last) when it is none of the form's.
    HWND NextTabStop(HWND from, bool back) const;
    // For controls made at run time: the form keeps them until it goes.
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto c = std::make_unique<T>(this, std::forward<Args>(args)...);
        T* raw = c.get();
        made_.push_back(std::move(c));
        return raw;
    }

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // After every control has been laid out for a new DPI: for what the design numbers alone
    // cannot say.
    virtual void Rescaled() {}

private:
    void DoClose();
    void PlaceAtFirstShow();
    // Every control placed, sized and lettered for the DPI; the frame takes the rectangle given,
    // or keeps its place.
    void ScaleForDpi(UINT dpi, const RECT* frame);
    TPosition position_;
    UINT dpi_ = kDesignDpi;
    int designClientWidth_, designClientHeight_;
    bool shownOnce_ = false;
    bool modal_ = false;
    HWND focus_ = nullptr;
    std::vector<TTimer*> timers_;
    std::vector<std::unique_ptr<TControl>> made_;
};

// Owns a zero-size window captioned with the title: the program's one taskbar and Alt+Tab entry,
// which owns the forms. Minimising hides the forms and leaves the entry; restoring shows them.
class TApplication {
public:
    void Initialize();
    const std::wstring& Title() const { return title_; }
    void SetTitle(const std::wstring& title);
    TForm* MainForm = nullptr;
    bool ShowMainForm = true;
    bool Terminated = false;

    template <class T>
    void CreateForm(T*& ref) {
        ref = new T();
        if (!MainForm) MainForm = ref;
        ref->DoCreate();
    }
    void Run();
    // Ends the message loop after the current message.
    void Terminate();
    // Handles every waiting message and returns; a quit request only marks Terminated.
    void ProcessMessages();
    // Runs one message; false when the loop should end.
    bool HandleMessage();
    // The taskbar entry.
    HWND Handle() const { return handle_; }
    void Minimize();
    // Also brings a hidden taskbar entry back.
    void Restore();
    bool Minimized() const { return IsIconic(handle_); }
    TNotifyEvent OnMinimize, OnRestore;
    // Sees every message of the application's window first; true when it took the message.
    std::function<bool(UINT msg, WPARAM wp, LPARAM lp)> HookMainWindow;
    HINSTANCE Instance() const { return GetModuleHandleW(nullptr); }
    // The standard error box: message plus a full stop, under the title, with the error icon.
    void ShowException(const std::exception& e);
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
    // What ShowException shows for a message.
    static std::wstring ErrorBoxText(const std::wstring& message);

private:
    friend LRESULT CALLBACK ApplicationProc(HWND, UINT, WPARAM, LPARAM);
    friend class TForm;
    // The form that activation of the entry passes on to.
    HWND ActiveForm() const;
    void HideForms();
    void ShowForms();
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    HWND handle_ = nullptr;
    std::wstring title_;
    // The forms that a minimise hid, shown again at the restore.
    std::vector<HWND> hidden_;
};

extern TApplication Application;

// Whether the system's visual styles are in use (labels are transparent then).
bool StyleServicesEnabled();
// UTF-8 to UTF-16 and back, for what std::exception carries.
std::wstring Widen(const std::string& s);
std::string Narrow(const std::wstring& w);

}  // namespace forms
