// The forms library's semantics that the programs rely on, with small real forms.
#include "Forms.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <uxtheme.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "Support.h"

using namespace forms;
using namespace std::chrono_literals;

namespace {

constexpr TColor kGlyphKey = RGB(255, 0, 128);

// Runs the message loop for the whole given time, because the predicate never turns true and
// PumpUntil returns only when its time is up; tests use it where they check that something does
// not happen.
void Pump(std::chrono::milliseconds time) {
    support::PumpUntil([] { return false; }, time);
}

// Each test gets a main form of its own, as a program has one. A quit request that the test
// causes is taken back, so later tests keep a working message loop.
class FormTest : public testing::Test {
protected:
    // Each test gets a fresh 327 by 153 main form as the application's main form, and Terminated
    // is cleared in case an earlier close left it set.
    FormTest() : main(std::make_unique<TForm>(TFormDesign{L"Main", 327, 153})) {
        Application.MainForm = main.get();
        Application.Terminated = false;
    }
    ~FormTest() override {
        // The main form goes first, so any quit request its closing posts is already in the queue
        // when the queue is drained below.
        main.reset();
        MSG m;
        // Removes every WM_QUIT left for this thread, so a quit from this test cannot end the next
        // test's PumpUntil or modal loop early.
        while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        Application.Terminated = false;
    }
    // Shows the main form and pumps until it is the active window, so focus and activation checks
    // start from a known state.
    void ShowMain() {
        main->Show();
        support::PumpUntil([&] { return GetActiveWindow() == main->Handle(); });
    }
    std::unique_ptr<TForm> main;
};

// What the standard error box showed: its texts and whether it carried the error icon.
struct ErrorBox {
    // Every text of the box's child windows as ChildTexts gathers them; tests search it with find,
    // so surrounding words do not matter.
    std::wstring texts;
    // Set when any child of the box shows the system error icon.
    bool errorIcon = false;
};

// Returns a handler for support::Answer that records what the box shows and then dismisses it;
// seen is captured by reference, so it must outlive the Answer that runs the handler.
std::function<void(HWND)> AnswerErrorBox(ErrorBox& seen) {
    return [&seen](HWND w) {
        seen.texts = support::ChildTexts(w);
        // The callback is a captureless lambda converted to a plain function pointer, so the
        // ErrorBox travels through the LPARAM instead.
        EnumChildWindows(
            w,
            [](HWND c, LPARAM p) -> BOOL {
                // STM_GETICON gives zero for children that hold no icon, so only icon statics
                // reach the comparison; the comparison holds because loading a system icon with a
                // null instance returns the shared handle.
                auto icon = reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0));
                if (icon && icon == LoadIconW(nullptr, IDI_ERROR))
                    reinterpret_cast<ErrorBox*>(p)->errorIcon = true;
                // TRUE keeps the enumeration going, so every child is looked at.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&seen));
        // OK is pressed only after the contents are read, since the box is gone afterwards.
        support::PressButton(w, L"OK");
    };
}

// ---- Form events ----

TEST_F(FormTest, ShowRunsBeforeTheWindowIsVisibleAndActivateAfter) {
    // Each entry pairs the event's name with the form's visibility at the moment the event fired.
    std::vector<std::pair<std::string, bool>> events;
    main->OnShow = [&](TObject*) { events.emplace_back("show", main->Visible()); };
    main->OnActivate = [&](TObject*) { events.emplace_back("activate", main->Visible()); };
    ShowMain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0], std::make_pair(std::string("show"), false));
    // Guards the second index; the first check already needs at least one event.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], std::make_pair(std::string("activate"), true));
}

TEST_F(FormTest, AMinimisedShowRunsShowAndActivateAndLeavesTheProgramMinimised) {
    std::vector<std::pair<std::string, bool>> events;
    main->OnShow = [&](TObject*) { events.emplace_back("show", main->Visible()); };
    // Unlike OnShow, this records whether the application is minimised when activation arrives.
    main->OnActivate = [&](TObject*) { events.emplace_back("activate", Application.Minimized()); };
    main->WindowState = TWindowState::wsMinimized;
    main->Show();
    // Show alone need not deliver both events, so the loop runs until two have come; exactly two
    // are then expected.
    support::PumpUntil([&] { return events.size() >= 2; });
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], std::make_pair(std::string("show"), false));
    EXPECT_EQ(events[1], std::make_pair(std::string("activate"), true));
    EXPECT_TRUE(Application.Minimized());
    // The application's own window stays visible while the program is minimised, which keeps its
    // taskbar entry.
    EXPECT_TRUE(IsWindowVisible(Application.Handle())) << "the taskbar entry";
    EXPECT_FALSE(main->Visible()) << "off screen until restored";

    // Restoring brings the form on screen, and it must then become the active window.
    Application.Restore();
    EXPECT_FALSE(Application.Minimized());
    EXPECT_TRUE(main->Visible());
    EXPECT_TRUE(support::PumpUntil([&] { return GetActiveWindow() == main->Handle(); }));
}

TEST_F(FormTest, CloseBoxRunsCloseQueryThenCloseAndEndsTheProgram) {
    std::vector<std::string> events;
    main->OnCloseQuery = [&](TObject*, bool&) { events.push_back("query"); };
    main->OnClose = [&](TObject*, TCloseAction&) { events.push_back("close"); };
    ShowMain();
    // SC_CLOSE is what the close box sends; closing the main form ends the program, and the
    // fixture destructor later drains the quit this posts.
    SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"query", "close"}));
    EXPECT_TRUE(Application.Terminated);
}

TEST_F(FormTest, VetoedCloseQueryKeepsTheFormOpenWithoutClose) {
    bool closed = false;
    main->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    main->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    ShowMain();
    SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    // A direct Close goes through the same veto as the close box, so neither step reaches OnClose.
    main->Close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(main->Visible());
    EXPECT_FALSE(Application.Terminated);
}

TEST_F(FormTest, ErrorFromCloseOfTheMainFormGoesToTheErrorBoxAndTheProgramRunsOn) {
    main->OnClose = [](TObject*, TCloseAction&) {
        throw Exception(L"Unable to write to C:\\Tidewake\\data\\TidewakeSettings.ini");
    };
    // The form must be shown and active before the close box is sent.
    ShowMain();
    ErrorBox seen;
    {
        // The box is answered while SendMessageW below is still inside the close; leaving the
        // block ends the Answer before the checks run.
        support::Answer box(L"Tidewake", AnswerErrorBox(seen));
        SendMessageW(main->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    // The message is expected with a full stop added, as ErrorBoxText does.
    EXPECT_NE(seen.texts.find(L"Unable to write to C:\\Tidewake\\data\\TidewakeSettings.ini."),
              std::wstring::npos)
        << seen.texts;
    EXPECT_TRUE(seen.errorIcon);
    EXPECT_FALSE(Application.Terminated);
    EXPECT_TRUE(main->Visible());
}

// Created by the application object like the programs' forms; its creation handler fails.
class FailingForm : public TForm {
public:
    // OnCreate notes that it ran and then throws a standard exception rather than the library's
    // Exception, so both kinds must reach the error box.
    FailingForm() : TForm({L"Failing", 200, 100}) {
        OnCreate = [this](TObject*) {
            handlerRan = true;
            throw std::runtime_error("Version information not found");
        };
    }
    bool handlerRan = false;
};

TEST(FormCreate, ErrorGoesToTheErrorBoxAndCreationGoesOn) {
    // This test has no fixture, so no main form exists and CreateForm makes the new form the main
    // one.
    ASSERT_EQ(Application.MainForm, nullptr);
    FailingForm* form = nullptr;
    ErrorBox seen;
    {
        support::Answer box(L"Tidewake", AnswerErrorBox(seen));
        // CreateForm must not let the handler's exception out; it shows the error box and still
        // hands back the form.
        EXPECT_NO_THROW(Application.CreateForm(form));
    }
    // Ownership is taken at once, so the form is deleted even when a later assertion stops the
    // test; a null pointer here is harmless.
    std::unique_ptr<FailingForm> owned(form);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->handlerRan);
    EXPECT_EQ(Application.MainForm, form);
    EXPECT_NE(seen.texts.find(L"Version information not found."), std::wstring::npos) << seen.texts;
    EXPECT_TRUE(seen.errorIcon);
}

// ---- Message hooks ----

constexpr UINT kProbe = WM_APP + 1;

// Its own handling of the probe answers 5 and notes that it ran.
class HandlingForm : public TForm {
public:
    HandlingForm() : TForm({L"Handling", 200, 100}) {}
    std::vector<std::string> order;

protected:
    // Passes every message but the probe to the base form; the probe is recorded and answered with
    // 5, which tells the tests whether the form or the hook answered.
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg != kProbe) return TForm::WndProc(msg, wp, lp);
        order.emplace_back("form");
        return 5;
    }
};

TEST_F(FormTest, HookSeesAMessageFirstAndAnswersItOrLetsTheFormHandleIt) {
    HandlingForm form;
    bool take = true;
    // A copy of the message as the hook saw it, so its parameters can be checked after
    // SendMessageW returns.
    std::optional<TMessage> seen;
    // The hook sees each message before WndProc. Returning true makes m.Result the answer and
    // skips the form. Returning false lets the form answer, and the 42 set here is then ignored.
    form.HookWindow = [&](TMessage& m) {
        if (m.Msg != kProbe) return false;
        form.order.emplace_back("hook");
        seen = m;
        m.Result = 42;
        return take;
    };
    // Taken: the hook's 42 comes back, with the 7 and 9 sent here as the message's parameters.
    EXPECT_EQ(SendMessageW(form.Handle(), kProbe, 7, 9), 42);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->WParam, 7u);
    EXPECT_EQ(seen->LParam, 9);
    EXPECT_EQ(form.order, std::vector<std::string>{"hook"}) << "taken: the form does nothing";

    take = false;
    form.order.clear();
    // Declined: the hook still runs and sets 42, but the form's 5 is the answer.
    EXPECT_EQ(SendMessageW(form.Handle(), kProbe, 0, 0), 5) << "declined: the form answers";
    EXPECT_EQ(form.order, (std::vector<std::string>{"hook", "form"}));
}

TEST_F(FormTest, ErrorFromAHookGoesToTheErrorBoxAndTheFormRunsOn) {
    main->HookWindow = [](TMessage& m) -> bool {
        // Other messages return false, so the form's normal handling is left alone.
        if (m.Msg == kProbe) throw Exception(L"The taskbar button is gone");
        return false;
    };
    ShowMain();
    ErrorBox seen;
    {
        support::Answer box(L"Tidewake", AnswerErrorBox(seen));
        // The exception from the hook must be caught inside the message handling and shown, not
        // passed back through SendMessageW.
        SendMessageW(main->Handle(), kProbe, 0, 0);
    }
    EXPECT_NE(seen.texts.find(L"The taskbar button is gone."), std::wstring::npos) << seen.texts;
    EXPECT_TRUE(seen.errorIcon);
    EXPECT_TRUE(main->Visible());
    EXPECT_FALSE(Application.Terminated);
}

TEST_F(FormTest, ApplicationHookAnswersWithItsResult) {
    // The same hook contract as on a form, installed on the application's own window.
    Application.HookMainWindow = [](TMessage& m) {
        if (m.Msg != kProbe) return false;
        m.Result = 42;
        return true;
    };
    const LRESULT answer = SendMessageW(Application.Handle(), kProbe, 0, 0);
    // The hook is cleared before the expectation, so a failure cannot leave it installed for later
    // tests; the fixture does not reset it.
    Application.HookMainWindow = nullptr;
    EXPECT_EQ(answer, 42);
}

// ---- Stay on top ----

TEST_F(FormTest, StayOnTopSwitchesOnlyTheTopmostState) {
    ShowMain();
    // A second visible form, moved away from the main one, and a third that is never shown, so the
    // switch is tried on an active form, an inactive one and a hidden one.
    TForm other({L"Other", 200, 100});
    other.Show();
    other.SetLeft(300);
    other.SetTop(200);
    // Showing the main form again makes it active once more after other took the activation.
    main->Show();
    ASSERT_TRUE(support::PumpUntil([&] { return GetActiveWindow() == main->Handle(); }));
    TForm hidden({L"Hidden", 200, 100});

    // One form pinned at a time, as the programs do: Wine keeps every form of an owner on top
    // once several of them are.
    for (TForm* f : {main.get(), &other, &hidden}) {
        for (TFormStyle style : {TFormStyle::fsStayOnTop, TFormStyle::fsNormal}) {
            RECT before, after;
            // The rectangle is taken before and after so the switch can be shown not to move or
            // resize the form.
            GetWindowRect(f->Handle(), &before);
            f->SetFormStyle(style);
            GetWindowRect(f->Handle(), &after);
            EXPECT_EQ(f->FormStyle(), style);
            // Topmost is read from the window itself, not from the property just set.
            EXPECT_EQ(support::Topmost(f->Handle()), style == TFormStyle::fsStayOnTop);
            EXPECT_TRUE(EqualRect(&before, &after));
            // An activation it set off would come within this; nothing says that none will.
            Pump(100ms);
            // The main form must still be active whichever form was switched, so pinning never
            // activates another form or shows the hidden one.
            EXPECT_EQ(GetActiveWindow(), main->Handle());
            EXPECT_FALSE(hidden.Visible());
        }
    }
}

// The tooltips of this thread that know the control as a tool, and what each would show.
std::vector<std::wstring> HintsOf(HWND control) {
    // Carries the control in and the found texts out through the LPARAM, since the callback cannot
    // capture.
    struct Search {
        HWND control;
        std::vector<std::wstring> texts;
    } search{control, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(lp);
            wchar_t cls[64];
            // Each top-level window of this thread is checked by class name; those that are not
            // tooltips are passed over.
            GetClassNameW(w, cls, 64);
            if (_wcsicmp(cls, TOOLTIPS_CLASSW) != 0) return TRUE;
            wchar_t text[256] = L"";
            // cbSize is set by the first member's initialiser.
            TOOLINFOW tool{sizeof tool};
            // With TTF_IDISHWND the tool is named by the control's own handle, with its parent as
            // the window that holds it.
            tool.uFlags = TTF_IDISHWND;
            tool.hwnd = GetParent(s.control);
            tool.uId = reinterpret_cast<UINT_PTR>(s.control);
            tool.lpszText = text;
            // TTM_GETTOOLINFOW returns nonzero only when this tooltip has the control as a tool,
            // so other tooltips add nothing.
            if (SendMessageW(w, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) {
                // A wParam of 256 gives the buffer's size in characters, matching text.
                SendMessageW(w, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
                s.texts.push_back(text);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // An empty list means no tooltip knows the control; two entries would mean two tooltips for
    // it.
    return search.texts;
}

// One tooltip per control, made only for a text: an empty hint on a control that never had one
// costs no window, since a window the form owns would change how it stacks.
TEST_F(FormTest, HintIsOneTooltipMadeOnlyForAText) {
    TLabel label(main.get(), {8, 8, 40, 13}, L"Off", {});
    // An empty hint on a control that never had one must create no tooltip.
    label.SetHint(L"");
    EXPECT_TRUE(HintsOf(label.Handle()).empty());
    label.SetHint(L"Answered in 3 ms at 14:02:11");
    // The second text must replace the first in the same tooltip, not add another, so the list
    // keeps one entry.
    EXPECT_EQ(HintsOf(label.Handle()), std::vector<std::wstring>{L"Answered in 3 ms at 14:02:11"});
    label.SetHint(L"No answer since 14:01:40");
    EXPECT_EQ(HintsOf(label.Handle()), std::vector<std::wstring>{L"No answer since 14:01:40"});
    label.SetHint(L"");
    // Once made, the tooltip stays and shows an empty text.
    EXPECT_EQ(HintsOf(label.Handle()), std::vector<std::wstring>{L""});
    // Pinning must still work while the form owns a tooltip.
    main->SetFormStyle(TFormStyle::fsStayOnTop);
    EXPECT_TRUE(support::Topmost(main->Handle()));
}

// ---- Modal forms ----

struct ModalCase {
    // Used as the test name and as the printed value.
    const char* name;
    // Run on the dialog window while ShowModal waits.
    std::function<void(HWND)> answer;
    TModalResult expected;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ModalCase& c, std::ostream* os) {
    *os << c.name;
}

class ModalTest : public FormTest, public testing::WithParamInterface<ModalCase> {};

TEST_P(ModalTest, NestedLoopKeepsTimersTickingAndEndsWithTheResult) {
    ShowMain();
    TForm dialog({L"Modal", 200, 100, TPosition::poMainFormCenter, true});
    // A button with a ModalResult ends the modal loop with that result; the Plain button has none,
    // so pressing it ends nothing.
    dialog.Make<TButton>(TBounds{10, 60, 75, 25}, L"OK")->ModalResult = mrOk;
    dialog.Make<TButton>(TBounds{100, 60, 75, 25}, L"Plain");
    // These values are shared with the Answer handler, which waits with Poll instead of pumping
    // messages, so only the modal loop can make ticks grow.
    std::atomic<int> ticks = 0;
    // A timer owned by the dialog, ticking every 20 ms; its ticks show that the modal loop
    // dispatches timer messages.
    TTimer timer(&dialog, 20);
    timer.OnTimer = [&](TObject*) { ++ticks; };
    std::atomic<int> ticksBeforeAnswer = 0;
    std::atomic<bool> mainEnabled = true;
    TModalResult result;
    {
        support::Answer answer(L"Modal", [&](HWND w) {
            // Waits up to 5000 for three ticks before answering, so a modal loop that starves
            // timers shows up as fewer than three.
            support::Poll([&] { return ticks >= 3; }, 5000);
            ticksBeforeAnswer = ticks.load();
            // Taken while the dialog is up: the main form must be disabled then and enabled again
            // after ShowModal returns.
            mainEnabled = IsWindowEnabled(main->Handle()) != FALSE;
            GetParam().answer(w);
        });
        result = dialog.ShowModal();
    }
    EXPECT_EQ(result, GetParam().expected);
    EXPECT_GE(ticksBeforeAnswer, 3);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(main->Enabled());
    EXPECT_FALSE(dialog.Visible());
    // A form that was shown modally leaves the main form free to be pinned.
    main->SetFormStyle(TFormStyle::fsStayOnTop);
    EXPECT_TRUE(support::Topmost(main->Handle()));
    main->SetFormStyle(TFormStyle::fsNormal);
}

// The close box gives mrCancel. Pressing Plain leaves the dialog open, so the close box is still
// needed and the result is still mrCancel.
INSTANTIATE_TEST_SUITE_P(
    Modal, ModalTest,
    testing::Values(ModalCase{"ButtonWithModalResult",
                              [](HWND w) { support::PressButton(w, L"OK"); }, mrOk},
                    ModalCase{"CloseBox", support::CloseBox, mrCancel},
                    ModalCase{"ButtonWithoutResultThenCloseBox",
                              [](HWND w) {
                                  support::PressButton(w, L"Plain");
                                  support::CloseBox(w);
                              },
                              mrCancel}),
    [](const testing::TestParamInfo<ModalCase>& info) { return info.param.name; });

// ---- Timer ----

TEST_F(FormTest, TimerWithIntervalZeroDoesNotTick) {
    int ticks = 0;
    // An interval of zero creates a timer that never ticks.
    TTimer timer(main.get(), 0);
    timer.OnTimer = [&](TObject*) { ++ticks; };
    // No tick is something to wait for: a while without one is all there is to see.
    Pump(300ms);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(20);
    // A nonzero interval starts the timer.
    ASSERT_TRUE(support::PumpUntil([&] { return ticks > 0; }));
    timer.SetInterval(0);
    // A tick already queued before the stop may still arrive, so the count is taken only after
    // this short pump.
    Pump(50ms);
    int stoppedAt = ticks;
    Pump(300ms);
    EXPECT_EQ(ticks, stoppedAt);
}

// Set again and again far more often than it ticks, the timer still ticks: a restart at each
// setting would never let it.
TEST_F(FormTest, SettingTheSameIntervalKeepsTheRhythm) {
    bool ticked = false;
    TTimer timer(main.get(), 0);
    timer.OnTimer = [&](TObject*) { ticked = true; };
    // Each setting comes 100 ms after the last, much less than the 1000 ms interval. If the timer
    // kept its rhythm, the first tick comes about ten settings in, and the loop stops there. If
    // every setting restarted it, none of the 30 settings (3 s in all) would ever see a tick.
    for (int set = 0; set < 30 && !ticked; ++set) {
        timer.SetInterval(1000);
        Pump(100ms);
    }
    EXPECT_TRUE(ticked) << "each setting restarted the timer";
}

// ---- Owner and components ----

// The form's own message handling walks its components: none may outlive its entry there.
TEST_F(FormTest, ADestroyedControlLeavesItsOwner) {
    // A snapshot of the form's component list, to compare with once the button is gone.
    const std::vector<TControl*> before = main->Components();
    {
        TButton ok(main.get(), {10, 10, 75, 25}, L"OK");
        // As default and cancel button, ok is what the form's handling of DM_GETDEFID and IDOK
        // would reach.
        ok.Default = true;
        ok.Cancel = true;
        ASSERT_EQ(main->Components().size(), before.size() + 1);
    }
    EXPECT_EQ(main->Components(), before);
    // With the button gone the form reports no default button.
    EXPECT_EQ(SendMessageW(main->Handle(), DM_GETDEFID, 0, 0), 0);
    // The form handles IDOK by walking its components; the test passes if this reaches no
    // destroyed button.
    SendMessageW(main->Handle(), WM_COMMAND, IDOK, 0);

    // An owner that goes first leaves its controls nothing to reach.
    auto owner = std::make_unique<TForm>(TFormDesign{L"Owner", 200, 100});
    TLabel label(owner.get(), {10, 10, 50, 13}, L"Label", {});
    // The owner is destroyed while label still exists; label is destroyed only when the test ends.
    owner.reset();
}

// ---- Progress bar ----

TEST_F(FormTest, ProgressBarHoldsItsPositionWithinTheRange) {
    TProgressBar bar(main.get(), {8, 32, 313, 25});
    bar.SetBarColor(clRed);
    EXPECT_EQ(bar.Max(), 100);
    // Positions are clamped into 0 to Max: -5 becomes 0 and 150 becomes 100.
    for (auto [position, expected] : {std::pair{50, 50}, {-5, 0}, {150, 100}, {100, 100}}) {
        bar.SetPosition(position);
        EXPECT_EQ(bar.Position(), expected) << position;
    }
    bar.SetMax(360);
    // Raising Max leaves the position where it was.
    EXPECT_EQ(bar.Position(), 100);
    bar.SetPosition(360);
    EXPECT_EQ(bar.Position(), 360);
    // Lowering Max below the position, which is 360, pulls the position down to the new Max of
    // 120.
    bar.SetMax(120);
    EXPECT_EQ(bar.Max(), 120);
    EXPECT_EQ(bar.Position(), 120);
    EXPECT_EQ(bar.BarColor(), clRed);
    // The colours set or defaulted before survive changes to the range.
    EXPECT_EQ(bar.BackgroundColor(), clSilver);
}

// ---- Check box ----

class CheckBoxTest : public FormTest {
protected:
    CheckBoxTest() : box(main.get(), {8, 8, 193, 17}, L"Start RaiDrive automaticaly") {
        // Records the button and the box's state at the release, which shows whether the box had
        // already toggled.
        box.OnMouseUp = [this](TObject*, TMouseButton b, WPARAM, int, int) {
            events.emplace_back(b, box.Checked());
        };
        box.OnClick = [this](TObject*) { clicks.push_back(box.Checked()); };
        ShowMain();
    }
    // Both messages are sent directly at client point 5, 5; SendMessageW does not return until the
    // box has handled each one.
    void Mouse(UINT down, UINT up) {
        SendMessageW(box.Handle(), down, 0, MAKELPARAM(5, 5));
        SendMessageW(box.Handle(), up, 0, MAKELPARAM(5, 5));
    }
    TCheckBox box;
    std::vector<std::pair<TMouseButton, bool>> events;
    // The state seen by each OnClick.
    std::vector<bool> clicks;
};

TEST_F(CheckBoxTest, MouseUpComesAfterTheBoxToggledItself) {
    Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_TRUE(box.Checked());
    // A right click leaves the box as it was, but still raises OnMouseUp.
    Mouse(WM_RBUTTONDOWN, WM_RBUTTONUP);
    EXPECT_TRUE(box.Checked());
    Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP);
    using P = std::pair<TMouseButton, bool>;
    // Left, then right, then left gives checked, still checked, unchecked, each seen after the
    // box's own toggle.
    EXPECT_EQ(events, (std::vector<P>{P{TMouseButton::mbLeft, true}, P{TMouseButton::mbRight, true},
                                      P{TMouseButton::mbLeft, false}}));
    // A mouse click is its release's event alone.
    EXPECT_TRUE(clicks.empty());
}

TEST_F(CheckBoxTest, SpaceBarClicksWithoutMouseUpAndCodeDoesNeither) {
    // The box needs the focus for the space bar to work.
    SetFocus(box.Handle());
    SendMessageW(box.Handle(), WM_KEYDOWN, VK_SPACE, 1);
    // The lParam flags mark a release of a key that was down, with a repeat count of 1.
    SendMessageW(box.Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks, std::vector<bool>{true});
    // Setting the state in code changes Checked but raises neither OnClick nor OnMouseUp, as the
    // counts below show.
    box.SetChecked(false);
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(clicks.size(), 1u);
}

// ---- Label ----

// The web link's look: small, underlined and blue.
TFont LinkFont() {
    TFont font;
    // A negative height is the character height, as in LOGFONT; the font test reads it back as
    // lfHeight -9.
    font.Height = -9;
    font.Underline = true;
    font.Color = clBlue;
    return font;
}

// The text's size by its metrics, widened to where its glyphs reach.
SIZE TextExtent(const std::wstring& text, const TFont& font) {
    // The font handle is made from the TFont and selected into a screen DC, so the measurement
    // uses the same font the label builds.
    UniqueFont f = CreateFontHandle(font);
    WindowDC dc(nullptr);
    SelectedObject selected(dc.get(), f.get());
    SIZE s{};
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &s);
    // The ink width can reach past the advance widths, for example in bold, and the wider of the
    // two is what a label must be.
    s.cx = std::max<LONG>(s.cx, InkWidth(text, f.get()));
    return s;
}

TEST_F(FormTest, LabelIsSizedToItsTextAndKeepsItsLook) {
    TFont font = LinkFont();
    // The bounds given are only a start; the label resizes to its caption.
    TLabel label(main.get(), {86, 132, 79, 11}, L"www.example.net", font);
    // Reached through its base, as code that handles any control does.
    TControl& control = label;
    // Each caption must leave the label exactly as wide and high as TextExtent says for it.
    for (const wchar_t* text : {L"www.example.net", L"On", L"LinkStation is booting up..."}) {
        control.SetCaption(text);
        SIZE s = TextExtent(text, font);
        EXPECT_EQ(label.Width(), s.cx) << text;
        EXPECT_EQ(label.Height(), s.cy) << text;
    }
    font.Bold = true;
    // A new font changes the size too; bold text needs more width.
    label.SetFont(font);
    EXPECT_EQ(label.Width(), TextExtent(label.Caption(), font).cx);
    EXPECT_EQ(label.Font().Color, clBlue);
    EXPECT_TRUE(label.Font().Bold);
    EXPECT_TRUE(label.Font().Underline);
    // The background stays the button face colour, and the label is transparent only when visual
    // styles are on.
    EXPECT_EQ(label.Color(), clBtnFace);
    EXPECT_EQ(label.Transparent(), StyleServicesEnabled());
}

// Nothing of the text is cut off, whatever its glyphs reach past the advance widths.
TEST_F(FormTest, LabelIsWideEnoughForAllItDraws) {
    ShowMain();
    TFont small{L"Tahoma", -9};
    small.Color = clGray;
    TFont bold;
    bold.Bold = true;
    const struct {
        const wchar_t* text;
        TFont font;
    } cases[] = {
        {L"by Tidewake", small},
        {L"tidewake.example", LinkFont()},
        {L"Linkstation seems to be powered", {}},
        {L"Off", bold},
        {L"LinkStation is booting up...", bold},
    };
    for (const auto& c : cases) {
        // Each label starts at 49 by 11 pixels and must grow to hold its text.
        TLabel label(main.get(), {28, 132, 49, 11}, c.text, c.font);
        // InkOf compares all the text would draw with what shows on screen; equal values mean
        // nothing is clipped.
        const support::LabelInk ink = support::InkOf(label.Handle());
        EXPECT_GT(ink.whole, 0);
        EXPECT_EQ(ink.painted, ink.whole) << Narrow(c.text) << ": cut off";
        // Narrow turns the wide text into a string gtest can print.
        EXPECT_GE(label.Width(), ink.whole) << Narrow(c.text);
    }
}

// Accessibility and test tools read a label's font from its window, as from a static control.
TEST_F(FormTest, LabelAnswersTheFontMessages) {
    TFont font = LinkFont();
    TLabel label(main.get(), {86, 132, 79, 11}, L"www.example.net", font);
    // Asks the label for its font handle with WM_GETFONT and reads it back through GetObjectW, as
    // an outside tool would.
    auto asked = [&] {
        LOGFONTW lf{};
        EXPECT_TRUE(
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label.Handle(), WM_GETFONT, 0, 0)),
                       sizeof lf, &lf));
        return lf;
    };
    LOGFONTW lf = asked();
    EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
    EXPECT_EQ(lf.lfHeight, -9);
    EXPECT_LT(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfUnderline);

    // A font given from outside becomes the label's; the colour is the label's own.
    const TFont bold{L"Tahoma", -13, true};
    UniqueFont given = CreateFontHandle(bold);
    // The redraw flag is set; the label takes this font as its own and resizes to it.
    SendMessageW(label.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(given.get()), TRUE);
    EXPECT_EQ(label.Font().Height, -13);
    EXPECT_TRUE(label.Font().Bold);
    // Underline comes from the given font, so it is lost, while the colour the label already had
    // is kept.
    EXPECT_FALSE(label.Font().Underline);
    EXPECT_EQ(label.Font().Color, clBlue);
    EXPECT_EQ(label.Width(), TextExtent(label.Caption(), bold).cx);
    lf = asked();
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_GE(lf.lfWeight, FW_BOLD);
    EXPECT_FALSE(lf.lfUnderline);
}

// A click on a label or the pin is a press and a release both over it.
TEST_F(FormTest, GraphicControlsClickOnlyOnAPressAndAReleaseOverThem) {
    TLabel label(main.get(), {86, 132, 79, 11}, L"www.example.net", {});
    TSpeedButton pin(main.get(), {289, 2, 32, 24});
    ShowMain();
    // pressOver picks where the press lands; release is the point in the control's client area
    // where the button is let go.
    struct Case {
        const char* name;
        bool pressOver;
        POINT release;
        bool clicks;
    };
    const Case cases[] = {
        {"press and release over it", true, {5, 5}, true},
        {"press elsewhere, release over it", false, {5, 5}, false},
        {"press over it, release outside", true, {5, -20}, false},
    };
    // Both kinds of control are driven through the base class with the same cases.
    for (TControl* control : {static_cast<TControl*>(&label), static_cast<TControl*>(&pin)}) {
        int clicks = 0;
        control->OnClick = [&](TObject*) { ++clicks; };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            clicks = 0;
            // A press not over the control goes to the main form instead.
            HWND pressed = c.pressOver ? control->Handle() : main->Handle();
            SendMessageW(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            // The release always goes to the control; a point of 5, -20 lies above it, outside its
            // area.
            SendMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(c.release.x, c.release.y));
            EXPECT_EQ(clicks, c.clicks ? 1 : 0) << control->Caption();
            // Capture must be released after each release, click or not.
            EXPECT_EQ(GetCapture(), nullptr);
        }
    }
}

TEST_F(FormTest, LabelShowsTheHandCursorWhenAsked) {
    TLabel label(main.get(), {86, 132, 79, 11}, L"www.example.net", {});
    // The label shows the hand only when this is asked for.
    label.SetHandCursor(true);
    ShowMain();
    // The label answers WM_SETCURSOR for its client area by setting the cursor itself, which
    // GetCursor then shows.
    SendMessageW(label.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(label.Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

// The status text sits on the progress bar and must survive the bar's repainting.
TEST_F(FormTest, LabelOnTheProgressBarStaysDrawnWhenTheBarMoves) {
    TProgressBar bar(main.get(), {8, 32, 313, 25});
    TFont bold;
    bold.Bold = true;
    bold.Color = clWhite;
    TLabel status(main.get(), {200, 2, 37, 13}, L"Status", bold);
    // The label stays hidden until it has been moved onto the bar.
    status.SetVisible(false);
    ShowMain();
    // Passing single spaces as theme names takes the visual style off the bar alone; the label's
    // transparency still follows the application's styles.
    SetWindowTheme(bar.Handle(), L" ", L" ");
    status.SetCaption(L"LinkStation is booting up...");
    status.SetVisible(true);
    status.SetParent(&bar);
    // Within its new parent: 25 / 5 puts the label 5 pixels down and 10 from the bar's left edge.
    status.SetTop(bar.Height() / 5);
    status.SetLeft(10);
    bar.SetMax(120);
    // The position goes up and then back down, so a bar that shrinks must also repaint behind the
    // label.
    for (int position : {0, 60, 120, 30, 0}) {
        bar.SetPosition(position);
        // Gives the bar and the label time to repaint before the pixels are read.
        Pump(50ms);
        const support::Canvas shown(status.Handle());
        // More than 20 white pixels means the white bold text is still drawn over the bar.
        EXPECT_GT(shown.Count(clWhite), 20) << position;
        // A transparent label shows the bar's current state through it.
        if (status.Transparent()) {
            // Green shows through only when the bar has a filled part, and must go again once the
            // position returns to 0.
            EXPECT_EQ(shown.Count(clGreen) > 0, position > 0) << position;
        }
    }
    // The skip comes after the loop, so an opaque label still has its text checked.
    if (!status.Transparent())
        GTEST_SKIP() << "visual styles are off, so the label is opaque and the bar cannot show "
                        "through it";
}

// Siblings clip each other and a later control lies over an earlier one it overlaps, as in the
// classic library; Tab still walks the creation order, and a label's mnemonic moves the focus
// on to the control after it.
TEST_F(FormTest, ALaterControlLiesOverAnEarlierOneAndTabKeepsTheCreationOrder) {
    TButton first(main.get(), {8, 8, 100, 25}, L"First");
    TLabel label(main.get(), {8, 40, 40, 13}, L"&Host:", {});
    // With this set the ampersand marks the label's mnemonic instead of being shown.
    label.SetShowAccelChar(true);
    TEdit edit(main.get(), {56, 40, 100, 21}, L"text");
    // Created last and overlapping the first button; the test expects it to lie on top of that
    // button.
    TButton over(main.get(), {100, 20, 60, 25}, L"Over");
    ShowMain();
    for (HWND h : {first.Handle(), label.Handle(), edit.Handle(), over.Handle()})
        EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_CLIPSIBLINGS);
    // The first child in z-order is the topmost one: over, with first directly beneath it.
    EXPECT_EQ(GetWindow(main->Handle(), GW_CHILD), over.Handle());
    EXPECT_EQ(GetWindow(over.Handle(), GW_HWNDNEXT), first.Handle());
    // The label drew its ampersand as an underline and sized itself without it.
    RECT plain{};
    {
        // The caption is measured without its ampersand in the label's own font; the width must
        // match, since the ampersand is drawn as an underline and takes no width.
        WindowDC dc(label.Handle());
        SelectedObject font(
            dc.get(), reinterpret_cast<HFONT>(SendMessageW(label.Handle(), WM_GETFONT, 0, 0)));
        DrawTextW(dc.get(), L"Host:", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    }
    EXPECT_EQ(label.Width(), plain.right);

    // The key is posted to the focused window and handled by the application's loop, so the form's
    // dialog navigation sees it as it would a real key.
    auto key = [](UINT msg, WPARAM vk, LPARAM lp) {
        PostMessageW(GetFocus(), msg, vk, lp);
        Application.ProcessMessages();
    };
    ASSERT_EQ(GetFocus(), first.Handle());
    std::vector<HWND> focus;
    for (int i = 0; i < 3; ++i) {
        // The label takes no focus, so three Tabs from first go to edit, then over, then wrap back
        // to first, in creation order.
        key(WM_KEYDOWN, VK_TAB, 1);
        focus.push_back(GetFocus());
    }
    EXPECT_EQ(focus, (std::vector<HWND>{edit.Handle(), over.Handle(), first.Handle()}));
    // Alt+H: the label passes the focus on, and the edit's text is selected.
    key(WM_SYSCHAR, L'h', 1 << 29);
    EXPECT_EQ(GetFocus(), edit.Handle());
    // These start values cannot be a valid reply, so an EM_GETSEL that writes nothing still fails
    // the checks.
    DWORD start = 1, end = 0;
    SendMessageW(edit.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    // Characters 0 to 4 are the whole of "text".
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
}

TEST_F(FormTest, EditReportsEveryChangeAndTakesDigitsOnlyWhenAsked) {
    std::vector<std::wstring> changes;
    TEdit edit(main.get(), {8, 8, 100, 21}, L"");
    edit.OnChange = [&](TObject*) { changes.push_back(edit.Text()); };
    edit.SetNumbersOnly(true);
    ShowMain();
    SetFocus(edit.Handle());
    // With digits only, 'a' and the space are refused, so the text becomes "45".
    for (wchar_t c : {L'4', L'a', L'5', L' '}) SendMessageW(edit.Handle(), WM_CHAR, c, 1);
    EXPECT_EQ(edit.Text(), L"45");
    edit.SetText(L"");
    // The refused characters raise no change; SetText raises one like typing does, so the changes
    // are "4", "45" and "".
    EXPECT_EQ(changes, (std::vector<std::wstring>{L"4", L"45", L""}));
    edit.SetNumbersOnly(false);
    // With the limit off, a letter is taken into the empty field.
    SendMessageW(edit.Handle(), WM_CHAR, L'a', 1);
    EXPECT_EQ(edit.Text(), L"a");
}

TEST_F(FormTest, ProgressBarSwitchesToAMarqueeAndBack) {
    TProgressBar bar(main.get(), {8, 32, 313, 25});
    bar.SetMax(120);
    bar.SetPosition(120);
    ShowMain();
    // Switching to a marquee sets the PBS_MARQUEE style bit on the window itself.
    bar.SetStyle(TProgressBarStyle::pbstMarquee);
    EXPECT_EQ(bar.Style(), TProgressBarStyle::pbstMarquee);
    EXPECT_TRUE(GetWindowLongW(bar.Handle(), GWL_STYLE) & PBS_MARQUEE);
    bar.SetStyle(TProgressBarStyle::pbstNormal);
    EXPECT_EQ(bar.Style(), TProgressBarStyle::pbstNormal);
    EXPECT_FALSE(GetWindowLongW(bar.Handle(), GWL_STYLE) & PBS_MARQUEE);
    // After switching back, the position can be set and read again.
    bar.SetPosition(0);
    EXPECT_EQ(bar.Position(), 0);
}

// ---- Speed button ----

TEST_F(FormTest, SpeedButtonNeverShowsTheGlyphBackground) {
    TSpeedButton button(main.get(), {289, 2, 32, 24});
    ShowMain();
    // The three names differ only in letter case, and loading by name ignores case, so each one
    // finds a pin glyph.
    for (const wchar_t* name : {L"pin0", L"PIN1", L"Pin0"}) {
        button.Glyph.LoadFromResourceName(Application.Instance(), name);
        // The transparent key must match before drawing, or the counts below would test the wrong
        // colour.
        ASSERT_EQ(button.Glyph.TransparentColor(), kGlyphKey);
        button.Repaint();
        const support::Canvas shown(button.Handle());
        EXPECT_EQ(shown.Count(kGlyphKey), 0) << name;
        // More than 50 pixels differ from the button face, so some glyph was drawn.
        EXPECT_GT(shown.CountOther(GetSysColor(COLOR_BTNFACE)), 50) << name << ": no glyph";
    }
}

// At every scale the pin is drawn from art of its own, bigger as the scale grows, and its
// background never shows.
TEST_F(FormTest, SpeedButtonDrawsItsGlyphForTheScale) {
    TSpeedButton button(main.get(), {289, 2, 32, 24});
    button.Glyph.LoadFromResourceName(Application.Instance(), L"pin1");
    ShowMain();
    // The glyph's pixel count at the starting scale, which the scaled counts are compared with.
    const int atDesign = support::Canvas(button.Handle()).CountOther(GetSysColor(COLOR_BTNFACE));
    for (UINT dpi : {120u, 144u, 192u}) {
        support::MoveToDpi(*main, dpi);
        // The button itself scales, for example 32 pixels become 64 at 192 dpi.
        EXPECT_EQ(button.Width(), ScaleToDpi(32, dpi)) << dpi;
        button.Repaint();
        const support::Canvas shown(button.Handle());
        EXPECT_EQ(shown.Count(kGlyphKey), 0) << dpi;
        // The art's area grows with the square of the scale; a glyph left at 24 pixels would not.
        EXPECT_GT(shown.CountOther(GetSysColor(COLOR_BTNFACE)),
                  atDesign * (dpi * dpi) / (96 * 96) * 3 / 4)
            << dpi;
    }
}

// ---- Message dialog ----

TEST(MessageDialog, ScalesWithTheScreen) {
    auto dialog = CreateMessageDialog(L"A message long enough to take some room.",
                                      TMsgDlgType::mtWarning, mbOK | mbCancel);
    // The dialog is measured before it is moved to 192 dpi, twice the starting scale.
    const int width = dialog->ClientWidth(), height = dialog->ClientHeight();
    HWND ok = support::FindChild(dialog->Handle(), L"OK");
    RECT before;
    GetWindowRect(ok, &before);
    support::MoveToDpi(*dialog, 192);
    // The client size may be off by up to two pixels from rounding; the OK button must double
    // exactly.
    EXPECT_NEAR(dialog->ClientWidth(), 2 * width, 2);
    EXPECT_NEAR(dialog->ClientHeight(), 2 * height, 2);
    RECT after;
    GetWindowRect(ok, &after);
    EXPECT_EQ(after.right - after.left, 2 * (before.right - before.left));
    EXPECT_EQ(after.bottom - after.top, 2 * (before.bottom - before.top));
}

TEST(MessageDialog, CaptionFollowsTheType) {
    for (auto [type, caption] : {std::pair{TMsgDlgType::mtWarning, L"Warning"},
                                 {TMsgDlgType::mtError, L"Error"},
                                 {TMsgDlgType::mtInformation, L"Information"},
                                 {TMsgDlgType::mtConfirmation, L"Confirm"},
                                 {TMsgDlgType::mtCustom, L""}}) {
        // The caption depends only on the type; the custom type gets an empty one.
        auto dialog = CreateMessageDialog(L"Message", type, mbOK);
        EXPECT_EQ(dialog->Caption(), caption);
    }
}

struct DialogCase {
    const char* name;
    // The button set the dialog is built with.
    TMsgDlgButtons buttons;
    // The buttons expected, in the order Components lists them, each with its ModalResult.
    std::vector<std::pair<std::wstring, TModalResult>> shown;
    std::function<void(HWND)> answer;
    TModalResult expected;
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

class MessageDialogTest : public FormTest, public testing::WithParamInterface<DialogCase> {};

TEST_P(MessageDialogTest, ButtonsAndAnswers) {
    const DialogCase& c = GetParam();
    auto dialog = CreateMessageDialog(L"Application is still running.\nClose anyway?",
                                      TMsgDlgType::mtWarning, c.buttons);
    // The dialog is built hidden but already has its size before it is shown.
    EXPECT_FALSE(dialog->Visible());
    EXPECT_GT(dialog->Width(), 0);
    EXPECT_GT(dialog->Height(), 0);
    std::vector<std::pair<std::wstring, TModalResult>> shown;
    // dynamic_cast skips every component that is not a button, such as the message text.
    for (TControl* control : dialog->Components())
        if (auto* b = dynamic_cast<TButton*>(control))
            shown.emplace_back(b->Caption(), b->ModalResult);
    EXPECT_EQ(shown, c.shown);

    // The caption is changed so that the Answer finds this dialog by it.
    dialog->SetCaption(L"Notice");
    ShowMain();
    support::Answer answer(L"Notice", c.answer);
    EXPECT_EQ(dialog->ShowModal(), c.expected);
}

// Builds an answer that presses the given key in the dialog.
auto Key(UINT vk) {
    return [vk](HWND w) { support::PressKey(w, vk); };
}

// Each button with the modal result it carries.
const std::vector<std::pair<std::wstring, TModalResult>> kOk{{L"OK", 1}};
const std::vector<std::pair<std::wstring, TModalResult>> kOkCancel{{L"OK", 1}, {L"Cancel", 2}};

// With OK alone, both Enter and Escape answer 1, while the close box gives 2. With OK and Cancel,
// Escape, the close box and pressing Cancel all give 2.
INSTANTIATE_TEST_SUITE_P(
    Sets, MessageDialogTest,
    testing::Values(DialogCase{"OkEnter", mbOK, kOk, Key(VK_RETURN), 1},
                    DialogCase{"OkEscape", mbOK, kOk, Key(VK_ESCAPE), 1},
                    DialogCase{"OkCloseBox", mbOK, kOk, support::CloseBox, 2},
                    DialogCase{"OkCancelEnter", mbOK | mbCancel, kOkCancel, Key(VK_RETURN), 1},
                    DialogCase{"OkCancelEscape", mbOK | mbCancel, kOkCancel, Key(VK_ESCAPE), 2},
                    DialogCase{"OkCancelCloseBox", mbOK | mbCancel, kOkCancel, support::CloseBox,
                               2},
                    DialogCase{"OkCancelPressCancel", mbOK | mbCancel, kOkCancel,
                               [](HWND w) { support::PressButton(w, L"Cancel"); }, 2}),
    [](const testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

// ---- INI file ----

TEST(IniFile, ParseIniInteger) {
    // Decimal takes an optional sign and leading spaces, hexadecimal takes 0x, 0X or $, and
    // nothing may trail. Values must fit 32 bits: decimal within INT_MIN to INT_MAX, while
    // hexadecimal reads the 32-bit pattern as signed, so $FFFFFFFF is -1 and $100000000 is
    // refused.
    const std::pair<const wchar_t*, std::optional<int>> cases[] = {
        {L"1", 1},
        {L"2", 2},
        {L"0x1", 1},
        {L"0X1f", 31},
        {L"$A", 10},
        {L" -1", -1},
        {L"+7", 7},
        {L"yes", std::nullopt},
        {L"", std::nullopt},
        {L"true", std::nullopt},
        {L"1 ", std::nullopt},
        {L"0x", std::nullopt},
        {L"$", std::nullopt},
        {L"-", std::nullopt},
        {L"99999999999", std::nullopt},
        {L"2147483647", 2147483647},
        {L"2147483648", std::nullopt},
        {L"-2147483648", INT_MIN},
        {L"-2147483649", std::nullopt},
        {L"$FFFFFFFF", -1},
        {L"$100000000", std::nullopt},
    };
    // A nullopt means the text is not an integer, not that it is zero.
    for (auto [text, expected] : cases) EXPECT_EQ(ParseIniInteger(text), expected) << text;
}

TEST(IniFile, NewFileIsUtf16AndKeepsAnyScript) {
    support::TempDir dir;
    const std::wstring path = dir / L"TidewakeSettings.ini";
    // The value mixes several scripts, which only a Unicode file can keep.
    const std::wstring value = L"C:\\Программы\\日本\\app.exe";
    {
        TIniFile ini(path);
        ini.WriteString(L"RaiDrive", L"Path", value);
    }
    // A new file starts with the UTF-16 little-endian byte order mark.
    EXPECT_EQ(support::ReadFile(path).substr(0, 2), "\xFF\xFE");
    // A fresh TIniFile on the same path must read the value back unchanged.
    EXPECT_EQ(TIniFile(path).ReadString(L"RaiDrive", L"Path", L""), value);
}

TEST(IniFile, ExistingAnsiFileKeepsItsEncoding) {
    support::TempDir dir;
    const std::wstring path = dir / L"TidewakeSettings.ini";
    // The file is written without a byte order mark, in single bytes.
    support::WriteFile(path, "[RaiDrive]\r\nRun=1\r\n");
    {
        TIniFile ini(path);
        ini.WriteString(L"General", L"StayOnTop", L"0");
    }
    const std::string bytes = support::ReadFile(path);
    // No zero byte after the write means the file was not turned into UTF-16; the old key must
    // still be there.
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    EXPECT_NE(bytes.find("StayOnTop=0"), std::string::npos);
    EXPECT_NE(bytes.find("Run=1"), std::string::npos);
}

TEST(IniFile, WriteIntoAMissingFolderRaises) {
    support::TempDir dir;
    const std::wstring path = dir / L"missing\\TidewakeSettings.ini";
    // Opening needs no folder; the error comes only with the write.
    TIniFile ini(path);
    try {
        ini.WriteString(L"General", L"StayOnTop", L"1");
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
        // The message carries the path but no full stop; the error box adds the full stop when it
        // shows it.
        EXPECT_EQ(e.Message(), L"Unable to write to " + path);
    }
}

TEST(IniFile, ReadString) {
    support::TempDir dir;
    const std::wstring path = dir / L"TidewakeSettings.ini";
    support::WriteFile(path, "[RaiDrive]\r\nPath=\r\nLong=" + std::string(3000, 'x') +
                                 "\r\n[GENERAL]\r\nSTAYONTOP=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(L"RaiDrive", L"Missing", L"default"), L"default");
    EXPECT_EQ(ini.ReadString(L"Missing", L"Path", L"default"), L"default");
    // A key that is present but empty gives an empty string, not the default.
    EXPECT_EQ(ini.ReadString(L"RaiDrive", L"Path", L"default"), L"");
    // Values are cut to 2047 characters.
    EXPECT_EQ(ini.ReadString(L"RaiDrive", L"Long", L""), std::wstring(2047, L'x'));
    // Section and key names match regardless of letter case.
    EXPECT_EQ(ini.ReadString(L"general", L"StayOnTop", L""), L"1");
    // ReadBool reads the stored 1 as true.
    EXPECT_TRUE(ini.ReadBool(L"General", L"stayontop", false));
}

}  // namespace

TEST(Application, ErrorBoxTextEndsInAFullStop) {
    // A full stop is added only when the text does not already end in one.
    EXPECT_EQ(TApplication::ErrorBoxText(L"Unable to write to X"), L"Unable to write to X.");
    EXPECT_EQ(TApplication::ErrorBoxText(L"Done."), L"Done.");
}
