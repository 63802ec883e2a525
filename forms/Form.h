// The form, a top-level window with its events and its controls, and the window timer on it.
#pragma once

#include "Control.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace forms {

enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized };
enum class TCloseAction { caNone, caHide };
enum class TPosition { poDesigned, poMainFormCenter };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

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
    // Sees every message of the form's window first, before the form's own handling: for code
    // outside the form, which needs no second window subclass then.
    TWindowHook HookWindow;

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
    LRESULT Receive(UINT msg, WPARAM wp, LPARAM lp) final;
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

}  // namespace forms
