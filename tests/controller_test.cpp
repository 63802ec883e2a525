// The controller's main window driven in-process: its layout at start, the placement on show,
// the first activation, the power cycle with the stand-in agent and the real stopper, and the
// notices it raises.
#include "ControllerFixture.h"
#include "Driver.h"

#include "AddressDialog.h"
#include "Agent.h"
#include "Layout.h"
#include "MyFunctions.h"
#include "Settings.h"
#include "SlowStopper.h"
#include "Unit2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using namespace forms;
namespace fs = std::filesystem;

namespace {

// What the window shows of the power cycle.
struct Look {
    // Button1's caption; the next field says whether Button1's font is bold.
    std::wstring button;
    bool bold;
    // LabelAnAus's caption and font colour: "Off" in blue or "On" in red in every look this file
    // expects.
    std::wstring onOff;
    TColor onOffColor;
    // ProgressBar1's bar colour, its maximum and its position. The expected looks have green bars
    // for the boot wait and the design, and red bars for the shutdown wait.
    TColor bar;
    int max, position;
    std::wstring status;  // empty while hidden
    // Timer1's interval in milliseconds: 1000 in every expected look where a wait counts, and 0
    // where none runs.
    UINT timer;
    // The defaulted comparison checks every field in turn, so one EXPECT_EQ against a whole Look
    // fails on any single difference.
    bool operator==(const Look&) const = default;
};

// gtest finds this overload through argument-dependent lookup and uses it to print a Look in
// failure messages. Colours go out in hex, then std::dec switches back, so the bar prints as
// position/max in decimal.
void PrintTo(const Look& l, std::ostream* os) {
    *os << "{\"" << Narrow(l.button) << "\"" << (l.bold ? " bold" : "") << ", \"" << Narrow(l.onOff)
        << "\" #" << std::hex << l.onOffColor << ", bar #" << l.bar << std::dec << " " << l.position
        << "/" << l.max << ", status \"" << Narrow(l.status) << "\", timer " << l.timer << "}";
}

// Takes a snapshot through the global Form1, so it is only meaningful between Start() and Stop().
// A hidden LabelStatus counts as an empty status, whatever its caption holds.
Look Now() {
    TForm1& f = *Form1;
    return {f.Button1.Caption(),       f.Button1.Font().Bold,
            f.LabelAnAus.Caption(),    f.LabelAnAus.Font().Color,
            f.ProgressBar1.BarColor(), f.ProgressBar1.Max(),
            f.ProgressBar1.Position(), f.LabelStatus.Visible() ? f.LabelStatus.Caption() : L"",
            f.Timer1.Interval()};
}

// The form as designed: powered off, bar at 0 of 100, no timer. The caption's spelling differs
// from the one used after any press, so a Look shows whether Button1 was ever recaptioned.
const Look kDesign{L"Power On Linkstation", false, L"Off", clBlue, clGreen, 100, 0, L"", 0};
// An agent found running at start: the bar is full at its design maximum of 100 and no wait runs.
const Look kOnAtStart{L"Shutdown LinkStation", true, L"On", clRed, clGreen, 100, 100, L"", 0};
// The two status texts differ in spelling as well as wording; the tests compare them exactly.
constexpr wchar_t kBooting[] = L"LinkStation is booting up...";
constexpr wchar_t kShuttingDown[] = L"Linkstation is shutting down...";

using support::ProcessIds;

// Returns the full image path of a process, or an empty string when the process cannot be opened,
// because path starts empty.
std::wstring ImagePath(DWORD pid) {
    // Limited query rights are enough for QueryFullProcessImageNameW and can be granted where
    // fuller rights are not.
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    wchar_t path[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    if (h) {
        QueryFullProcessImageNameW(h, 0, path, &size);
        CloseHandle(h);
    }
    return path;
}

// The controller changes the process's current folder at creation and at power-on; the tests read
// it back through this.
std::wstring CurrentDir() {
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    return dir;
}

// An agent started by other means, from a folder of its own; an unendable one as if it had
// more rights than the user.
class OutsideAgent {
public:
    // dir_ is declared before process_, so it is constructed first and its Path() is valid when
    // StartAgentCopy runs. With unendable set, the copy is started so that the user's own attempts
    // to end it fail.
    explicit OutsideAgent(bool unendable = false, const std::wstring& exeName = agent::kExecutable)
        : process_(support::StartAgentCopy(dir_.Path(), exeName, unendable)) {}
    // The body runs before the members are destroyed, so the agent is ended before its folder
    // goes. KillAll is given the executable name rather than this object's process.
    ~OutsideAgent() { support::KillAll(agent::kExecutable); }
    const support::Process& Process() const { return process_; }

private:
    support::TempDir dir_;
    support::Process process_;
};

// The text's width in the font the object holds.
int TextWidth(const TControl& c) {
    // Measures the caption as one line in the control's TFont, turned into a GDI font and selected
    // into a screen DC. The result is in pixels at the current DPI.
    UniqueFont font = CreateFontHandle(c.Font());
    WindowDC dc(nullptr);
    SelectedObject selected(dc.get(), font.get());
    SIZE size{};
    const std::wstring text = c.Caption();
    GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// The main window's controls by their names in the layout table.
std::vector<std::pair<const char*, TControl&>> ControlsOf(TForm1& f) {
    // Holds 11 entries. The start test asserts this matches the layout table's count, so a control
    // added to only one of the two fails there.
    return {
        {"Button1", f.Button1},         {"ProgressBar1", f.ProgressBar1},
        {"CBRaiDrive", f.CBRaiDrive},   {"SettingsBtn", f.SettingsBtn},
        {"CloseBtn", f.CloseBtn},       {"StayOnTopBtn", f.StayOnTopBtn},
        {"LabelStatus", f.LabelStatus}, {"Label1", f.Label1},
        {"LabelAnAus", f.LabelAnAus},   {"Label3", f.Label3},
        {"Label2", f.Label2},
    };
}

// Whether a tick of the running timer is due now, without handling it.
bool TickPending() {
    // PM_NOREMOVE leaves the WM_TIMER in the queue, so a later HandlePendingTick or message loop
    // still sees it.
    MSG m;
    return PeekMessageW(&m, Form1->Handle(), WM_TIMER, WM_TIMER, PM_NOREMOVE) != 0;
}

// Handles the one tick that is due, as the message loop would; on a loaded machine a loop that
// handles everything could meet the next second's tick as well.
void HandlePendingTick() {
    MSG m;
    // Removes only a WM_TIMER for the main window; any other queued message stays where it is.
    if (PeekMessageW(&m, Form1->Handle(), WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&m);
}

// Reads the font the window itself draws with, not the object's TFont, so it shows what is on
// screen while a notice is open. Bold means a weight of at least FW_BOLD.
bool BoldFont(HWND w) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfWeight >= FW_BOLD;
}

// Answers the next "Tidewake" notice with OK, once the condition (if any) holds while it is open.
support::Answer AnswerOk(const std::function<bool()>& once = nullptr) {
    // The condition is copied into the lambda, so it outlives the caller's argument. When given,
    // Poll waits up to 10000 for it before OK is pressed; without it, OK is pressed at once.
    return support::Answer(L"Tidewake", [once](HWND w) {
        if (once) support::Poll(once, 10000);
        support::PressButton(w, L"OK");
    });
}

using MainWindow = ControllerFixture;

}  // namespace

// Starts from a temporary folder, so that the current-folder check below can tell whether
// FormCreate moved it.
TEST_F(MainWindow, MainWindowStartsInTheDesignedLayout) {
    support::TempDir elsewhere;
    SetCurrentDirectoryW(elsewhere.Path().c_str());
    Start();
    TForm1& f = *Form1;

    EXPECT_EQ(f.Caption(), support::kMainCaption);
    EXPECT_EQ(f.ClientWidth(), layout::kClientWidth);
    EXPECT_EQ(f.ClientHeight(), layout::kClientHeight);
    const LONG style = GetWindowLongW(f.Handle(), GWL_STYLE);
    // All three bits must be set; the mask hides every other style bit.
    EXPECT_EQ(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX),
              WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border is fixed";
    EXPECT_EQ(CurrentDir(), support::ExeDir()) << "FormCreate makes the program's folder current";

    const auto controls = ControlsOf(f);
    // ASSERT rather than EXPECT, so the loop never looks up names that the table lacks.
    ASSERT_EQ(controls.size(), std::size(layout::kMainWindow));
    for (const auto& [name, control] : controls) {
        SCOPED_TRACE(name);
        const layout::Place& p = layout::Of(name);
        const TBounds b = control.BoundsInParent();
        EXPECT_EQ(b.Left, p.bounds.Left);
        EXPECT_EQ(b.Top, p.bounds.Top);
        // For text-sized controls only a lower bound on width and a 3 px band on height are
        // checked, since these depend on the font's metrics.
        if (p.sizedToText) {
            // Wine's Tahoma is wider than the one the layout was drawn with; and whatever its
            // glyphs reach, none is cut off.
            EXPECT_GE(b.Width, TextWidth(control));
            const support::LabelInk ink = support::InkOf(control.Handle());
            // Equal painted and whole ink means no glyph was clipped by the control's bounds.
            EXPECT_EQ(ink.painted, ink.whole);
            EXPECT_NEAR(b.Height, p.bounds.Height, 3);
        } else {
            EXPECT_EQ(b.Width, p.bounds.Width);
            EXPECT_EQ(b.Height, p.bounds.Height);
        }
        EXPECT_EQ(control.Caption(), p.text);
        EXPECT_EQ(GetParent(control.Handle()), f.Handle());
        EXPECT_EQ(control.Visible(), p.shown);
        EXPECT_TRUE(control.Enabled());
    }

    // Expected font per control. A negative height is the character height in pixels, as in
    // LOGFONT, so -11 is 11 px at the design DPI.
    struct Face {
        const char* name;
        TControl& control;
        int height;
        bool bold, underline;
        TColor color;
        bool window;  // a system control that keeps its font
    };
    // Only entries marked window are also checked against the system control's own font below.
    const Face faces[] = {
        {"form", f, -11, false, false, clWindowText, false},
        {"Button1", f.Button1, -11, false, false, clWindowText, true},
        {"CBRaiDrive", f.CBRaiDrive, -11, false, false, clWindowText, true},
        {"SettingsBtn", f.SettingsBtn, -11, false, false, clWindowText, true},
        {"CloseBtn", f.CloseBtn, -11, false, false, clWindowText, true},
        {"Label1", f.Label1, -11, false, false, clWindowText, false},
        {"LabelStatus", f.LabelStatus, -11, true, false, clWhite, false},
        {"LabelAnAus", f.LabelAnAus, -11, true, false, clBlue, false},
        {"Label3", f.Label3, -9, false, false, clGray, false},
        {"Label2", f.Label2, -9, false, true, clBlue, false},
    };
    for (const Face& x : faces) {
        SCOPED_TRACE(x.name);
        const TFont& font = x.control.Font();
        EXPECT_EQ(font.Name, L"Tahoma");
        EXPECT_EQ(font.Height, x.height);
        EXPECT_EQ(font.Bold, x.bold);
        EXPECT_EQ(font.Underline, x.underline);
        EXPECT_EQ(font.Color, x.color);
        if (!x.window) continue;  // our own windows paint with the object's font
        // The system's controls draw with the font the object holds.
        LOGFONTW lf{};
        // WM_GETFONT returns the HFONT the control draws with. GetObjectW returns 0 when the
        // handle is null or not a font, which the ASSERT turns into a failure.
        auto hf = reinterpret_cast<HFONT>(SendMessageW(x.control.Handle(), WM_GETFONT, 0, 0));
        ASSERT_TRUE(GetObjectW(hf, sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, L"Tahoma");
        EXPECT_EQ(lf.lfHeight, x.height);
        EXPECT_EQ(lf.lfWeight >= FW_BOLD, x.bold);
        EXPECT_EQ(lf.lfUnderline != 0, x.underline);
    }
    EXPECT_EQ(f.LabelStatus.Color(), clBtnFace);
    EXPECT_EQ(f.ProgressBar1.BackgroundColor(), clSilver);
    // Compared without regard to case. "pin0" is the unpinned glyph; the scaling test expects
    // "pin1" after a pin.
    EXPECT_EQ(_wcsicmp(f.StayOnTopBtn.Glyph.ResourceName().c_str(), L"pin0"), 0);

    // Creation order is the tab order; the power button holds the focus after the show. The
    // z-order is the same but for the one overlap: the RaiDrive button lies over the check box.
    HWND first = GetWindow(f.Handle(), GW_CHILD);
    std::vector<HWND> order;
    // Walks the children in z-order from the top and keeps only the first five, the ones whose
    // order the layout fixes.
    for (HWND h = first; h && order.size() < 5; h = GetWindow(h, GW_HWNDNEXT)) order.push_back(h);
    EXPECT_EQ(order, (std::vector<HWND>{f.Button1.Handle(), f.ProgressBar1.Handle(),
                                        f.SettingsBtn.Handle(), f.CBRaiDrive.Handle(),
                                        f.CloseBtn.Handle()}));
    EXPECT_EQ(GetFocus(), f.Button1.Handle());
    std::vector<HWND> tabs;
    // WM_NEXTDLGCTL with wParam FALSE moves the focus to the next tab stop. Four moves from
    // Button1 wrap back to it, so ProgressBar1 and StayOnTopBtn are outside the cycle.
    while (tabs.size() < 4) {
        SendMessageW(f.Handle(), WM_NEXTDLGCTL, FALSE, 0);
        tabs.push_back(GetFocus());
    }
    EXPECT_EQ(tabs, (std::vector<HWND>{f.CBRaiDrive.Handle(), f.SettingsBtn.Handle(),
                                       f.CloseBtn.Handle(), f.Button1.Handle()}));
    EXPECT_FALSE(GetWindowLongW(f.StayOnTopBtn.Handle(), GWL_STYLE) & WS_TABSTOP);

    // The power state is the design's even after the show and the first activation, since no agent
    // was running.
    EXPECT_EQ(Now(), kDesign);
    EXPECT_FALSE(f.CBRaiDrive.Checked());
    EXPECT_EQ(f.FormStyle(), TFormStyle::fsNormal);
}

// lfHeight of the font the window draws with; negative, like the design heights, so it compares
// directly with scaled design values.
int FontHeight(const TControl& c) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c.Handle(), WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight;
}

// Runs the test body once per DPI value given by INSTANTIATE_TEST_SUITE_P below.
class ScaledWindow : public ControllerFixture, public testing::WithParamInterface<UINT> {};

TEST_P(ScaledWindow, EveryDesignNumberScalesAndNothingShownIsLost) {
    const UINT dpi = GetParam();
    Start();
    TForm1& f = *Form1;
    // A wait under way, the box ticked and the window pinned: all of it must survive.
    f.CBRaiDrive.SetChecked(true);
    f.StayOnTopBtnClick(nullptr);
    f.Button1.Click();
    Ticks(3);
    const Look before = Now();
    // ASSERT so a start that did not boot stops here instead of making the after-move comparisons
    // meaningless.
    ASSERT_EQ(before.status, kBooting);

    support::MoveToDpi(f, dpi);
    EXPECT_EQ(f.Dpi(), dpi);
    // A tolerance of 1 px allows for the rounding of the scaled sizes.
    EXPECT_NEAR(f.ClientWidth(), ScaleToDpi(layout::kClientWidth, dpi), 1);
    EXPECT_NEAR(f.ClientHeight(), ScaleToDpi(layout::kClientHeight, dpi), 1);
    for (const auto& [name, control] : ControlsOf(f)) {
        // Moved onto the bar by the wait: checked below.
        if (&control == &f.LabelStatus) continue;
        SCOPED_TRACE(name);
        const layout::Place& p = layout::Of(name);
        layout::ExpectPlaced(p, control.BoundsInParent(), dpi);
        if (p.sizedToText) {
            const support::LabelInk ink = support::InkOf(control.Handle());
            EXPECT_EQ(ink.painted, ink.whole) << "cut off";
        }
    }
    // No text covers another's.
    EXPECT_LT(f.Label1.Left() + f.Label1.Reach(), f.LabelAnAus.Left());
    EXPECT_LT(f.Label3.Left() + f.Label3.Reach(), f.Label2.Left());
    for (const TControl* c : {static_cast<TControl*>(&f.Button1), static_cast<TControl*>(&f.Label1),
                              static_cast<TControl*>(&f.Label3), static_cast<TControl*>(&f.Label2),
                              static_cast<TControl*>(&f.LabelStatus)})
        EXPECT_EQ(FontHeight(*c), ScaleToDpi(c->Font().Height, dpi)) << Narrow(c->Caption());
    // The status text stays where a wait puts it, on the bar.
    EXPECT_EQ(GetParent(f.LabelStatus.Handle()), f.ProgressBar1.Handle());
    // 10 is the design offset that the power-on test sees at 96 DPI. The top is a fifth of the
    // bar's height, by integer division.
    EXPECT_NEAR(f.LabelStatus.Left(), ScaleToDpi(10, dpi), 1);
    EXPECT_NEAR(f.LabelStatus.Top(), f.ProgressBar1.Height() / 5, 1);
    // Drawn over the bar, it has no background of its own to tell its ink by: its width tells.
    EXPECT_GE(f.LabelStatus.Width(), support::InkOf(f.LabelStatus.Handle()).whole);

    // The move changed no part of the power cycle's look: same wait, position, colours and timer.
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(f.CBRaiDrive.Checked());
    EXPECT_EQ(f.FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_EQ(_wcsicmp(f.StayOnTopBtn.Glyph.ResourceName().c_str(), L"pin1"), 0);
    // One more tick still moves the bar, so the timer kept running through the move.
    Ticks(1);
    EXPECT_EQ(f.ProgressBar1.Position(), before.position + 1);

    // The path dialog, moved along.
    TForm2& d = *Form2;
    support::MoveToDpi(d, dpi);
    EXPECT_NEAR(d.ClientWidth(), ScaleToDpi(402, dpi), 1);
    EXPECT_NEAR(d.ClientHeight(), ScaleToDpi(89, dpi), 1);
    const TBounds edit = d.EditRaiDrivePath.BoundsInParent();
    EXPECT_NEAR(edit.Left, ScaleToDpi(16, dpi), 1);
    EXPECT_NEAR(edit.Width, ScaleToDpi(329, dpi), 1);
    const TBounds apply = d.ApplyBtn.BoundsInParent();
    EXPECT_NEAR(apply.Left, ScaleToDpi(318, dpi), 1);
    EXPECT_NEAR(apply.Top, ScaleToDpi(56, dpi), 1);
    EXPECT_EQ(FontHeight(d.ApplyBtn), ScaleToDpi(-11, dpi));

    // The address dialog, made here and moved along.
    TAddressForm address(f.LinkStation(), nullptr);
    const int width = address.ClientWidth(), height = address.ClientHeight();
    const int editWidth = address.EditHost.Width();
    support::MoveToDpi(address, dpi);
    EXPECT_NEAR(address.ClientWidth(), ScaleToDpi(width, dpi), 1);
    EXPECT_NEAR(address.ClientHeight(), ScaleToDpi(height, dpi), 1);
    EXPECT_NEAR(address.EditHost.Width(), ScaleToDpi(editWidth, dpi), 1);
    EXPECT_EQ(FontHeight(address.TestBtn), ScaleToDpi(-11, dpi));

    // And back: the design again, exactly.
    support::MoveToDpi(f, 96);
    EXPECT_EQ(f.ClientWidth(), layout::kClientWidth);
    EXPECT_EQ(f.Button1.BoundsInParent().Width, layout::Of("Button1").bounds.Width);
    EXPECT_EQ(f.LabelAnAus.Left(), layout::Of("LabelAnAus").bounds.Left);
    EXPECT_EQ(f.Label2.Left(), layout::Of("Label2").bounds.Left);
    EXPECT_EQ(FontHeight(f.Label3), -9);
}

// Each instance is named by its DPI, so a failure shows which of 120, 144 or 192 broke.
INSTANTIATE_TEST_SUITE_P(Dpi, ScaledWindow, testing::Values(120u, 144u, 192u),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(MainWindow, ShowPlacesTheWindowAtTheSavedPositionClampedToTheScreen) {
    // Writes one REG_DWORD value under the user's position key, the way the window's saved place
    // is read back.
    auto dword = [](const wchar_t* name, DWORD value) {
        RegSetKeyValueW(HKEY_CURRENT_USER, support::UserKeyPath(kPositionKey).c_str(), name,
                        REG_DWORD, &value, sizeof value);
    };
    // Primary screen size in pixels, which the expected positions are clamped against.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        std::function<void()> save;
        std::function<POINT(POINT centre, int w, int h)> expected;
    };
    // Each case saves some values, then maps the centred position and window size to where the
    // window must appear.
    const Case cases[] = {
        {"nothing saved", [] {}, [](POINT c, int, int) { return c; }},
        {"both saved",
         [&] {
             dword(L"Top", 200);
             dword(L"Left", 300);
         },
         [](POINT, int, int) {
             return POINT{300, 200};
         }},
        {"Top 5000", [&] { dword(L"Top", 5000); },
         [&](POINT c, int, int h) {
             // An oversized Top is clamped to 40 px above the bottom: on a 1080 px screen with a
             // 300 px window, the top is 740.
             return POINT{c.x, sh - h - 40};
         }},
        {"Left -1500", [&] { dword(L"Left", static_cast<DWORD>(-1500)); },
         [](POINT c, int, int) {
             return POINT{25, c.y};
         }},
        {"only Top", [&] { dword(L"Top", 300); },
         [](POINT c, int, int) {
             // With only Top saved, Left falls back to the centred position and Top is used as is.
             return POINT{c.x, 300};
         }},
        {"Top as text",
         [] {
             // A string value is ignored altogether, so both coordinates stay centred. sizeof
             // includes the terminating null, as REG_SZ data carries it.
             const wchar_t text[] = L"300";
             RegSetKeyValueW(HKEY_CURRENT_USER, support::UserKeyPath(kPositionKey).c_str(), L"Top",
                             REG_SZ, text, sizeof text);
         },
         [](POINT c, int, int) { return c; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case saved, so that each case sees only its own values.
        support::DeleteUserKey(kPositionKey);
        c.save();
        Start();
        const int w = Form1->Width(), h = Form1->Height();
        const POINT want = c.expected(CentreOnScreen({w, h, sw, sh}), w, h);
        EXPECT_EQ(Form1->Left(), want.x);
        EXPECT_EQ(Form1->Top(), want.y);
        // Stop ends this form, so the next Start builds a new one that reads the registry again.
        Stop();
    }
}

TEST_F(MainWindow, FirstActivationDeploysTheSupportFilesWithoutReplacingAny) {
    // The agent folder gets an earlier ini, and nasdmn.dll is removed from the data folder, to
    // show both "copy if absent" and "skip if missing".
    fs::create_directories(Agent(L""));
    support::WriteFile(Agent(L"nasexo.ini"), "deployed earlier");
    DeleteFileW(Data(L"nasdmn.dll").c_str());
    Start();

    // The DLL is copied byte for byte from the data folder.
    EXPECT_EQ(support::ReadFile(Agent(L"nasexo.dll")), support::ReadFile(Data(L"nasexo.dll")));
    EXPECT_EQ(support::ReadFile(Agent(L"nasexo.ini")), "deployed earlier");
    EXPECT_FALSE(support::Exists(Agent(L"nasdmn.dll"))) << "missing from data: not deployed";
    EXPECT_FALSE(support::Exists(Agent(agent::kExecutable))) << "the agent waits for power-on";
    EXPECT_EQ(support::FindWindowOf(GetCurrentProcessId(), L"Tidewake"), nullptr)
        << "nothing is reported";
    // REDodovevarPfad holds where the agent executable will go, and Arbeitsverzeichnis holds the
    // program's folder.
    EXPECT_EQ(Form1->REDodovevarPfad, Agent(agent::kExecutable));
    EXPECT_EQ(Form1->Arbeitsverzeichnis, support::ExeDir());
    EXPECT_EQ(Now(), kDesign);
}

TEST_F(MainWindow, AnAgentRunningAtStartShowsPoweredOn) {
    // The agent runs before Start, so the first activation finds it and shows powered on without
    // any press.
    OutsideAgent running;
    ASSERT_TRUE(running.Process().Running());
    Start();
    EXPECT_EQ(Now(), kOnAtStart);
}

TEST_F(MainWindow, LaterActivationsRepeatNothing) {
    Start();
    int activations = 0;
    // Wraps the existing handler so each activation is counted and still does its normal work. The
    // lambda captures handler and activations by reference, both of which live until the test
    // ends.
    auto handler = Form1->OnActivate;
    Form1->OnActivate = [&](TObject* s) {
        ++activations;
        handler(s);
    };
    // After the first activation everything the activation acts on is changed: support files
    // removed, current folder moved, an agent started and AppData pointed elsewhere.
    for (const wchar_t* file : agent::kSupportFiles) DeleteFileW(Agent(file).c_str());
    support::TempDir elsewhere;
    SetCurrentDirectoryW(elsewhere.Path().c_str());
    OutsideAgent running;

    support::TempDir otherAppData;
    support::ScopedEnv env(L"AppData", otherAppData.Path().c_str());
    // A visible popup takes the activation, so that reactivating Form1 delivers a real activation
    // message.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    SetActiveWindow(Form1->Handle());
    // Messages are pumped until the wrapped handler has run at least once.
    support::PumpUntil([&] { return activations > 0; });
    DestroyWindow(other);
    // The current folder is put back by the test itself, since no later activation is expected to
    // move it.
    SetCurrentDirectoryW(support::ExeDir().c_str());

    ASSERT_GT(activations, 0);
    for (const wchar_t* file : agent::kSupportFiles) EXPECT_FALSE(support::Exists(Agent(file)));
    EXPECT_FALSE(support::Exists(otherAppData / L"Tidewake"));
    EXPECT_EQ(Form1->Arbeitsverzeichnis, support::ExeDir());
    EXPECT_EQ(Form1->REDodovevarPfad, Agent(agent::kExecutable));
    // Even with an agent now running, a later activation does not switch to powered on.
    EXPECT_EQ(Now(), kDesign) << "no Powered on state on a later activation";
}

TEST_F(MainWindow, PowerCycleGoesThroughItsFourStates) {
    Start();
    ASSERT_EQ(Now(), kDesign);
    const std::wstring agentFolder = AppData() + L"\\Tidewake";

    // The first press deploys and starts the agent, makes the agent folder current and starts a
    // 120-second boot wait with the status on the bar.
    Form1->Button1.Click();
    EXPECT_EQ(Now(), (Look{L"Shutdown LinkStation", true, L"Off", clBlue, clGreen, 120, 0, kBooting,
                           1000}));
    EXPECT_EQ(GetParent(Form1->LabelStatus.Handle()), Form1->ProgressBar1.Handle());
    EXPECT_EQ(Form1->LabelStatus.Left(), 10);
    EXPECT_EQ(Form1->LabelStatus.Top(), Form1->ProgressBar1.Height() / 5);
    EXPECT_EQ(CurrentDir(), agentFolder);
    const std::vector<DWORD> agents = ProcessIds(agent::kExecutable);
    ASSERT_EQ(agents.size(), 1u);
    // Compared without regard to case, since the two paths may differ only in letter case.
    EXPECT_EQ(_wcsicmp(ImagePath(agents[0]).c_str(), Form1->REDodovevarPfad.c_str()), 0);

    // After 119 of the 120 ticks the wait is still running at 1000 ms.
    Ticks(119);
    EXPECT_EQ(Form1->ProgressBar1.Position(), 119);
    EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
    // The 120th tick ends the boot: On in red, status hidden, timer 0, bar left full.
    Ticks(1);
    EXPECT_EQ(Now(),
              (Look{L"Shutdown LinkStation", true, L"On", clRed, clGreen, 120, 120, L"", 0}));

    // The second press ends the agent and deletes the deployed executable but leaves the support
    // files. A 360-second shutdown wait counts the bar down from full, in red.
    Form1->Button1.Click();
    EXPECT_TRUE(ProcessIds(agent::kExecutable).empty());
    EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
    for (const wchar_t* file : agent::kSupportFiles) EXPECT_TRUE(support::Exists(Agent(file)));
    EXPECT_EQ(Now(), (Look{L"Power On LinkStation", false, L"On", clRed, clRed, 360, 360,
                           kShuttingDown, 1000}));
    EXPECT_EQ(GetParent(Form1->LabelStatus.Handle()), Form1->ProgressBar1.Handle());

    // 359 ticks take the bar from 360 to 1; the last one reaches 0 and ends the wait.
    Ticks(359);
    EXPECT_EQ(Form1->ProgressBar1.Position(), 1);
    EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
    Ticks(1);
    // The bar stays red after the shutdown wait, unlike the green of the design look.
    EXPECT_EQ(Now(), (Look{L"Power On LinkStation", false, L"Off", clBlue, clRed, 360, 0, L"", 0}));
    Ticks(1);
    EXPECT_EQ(Form1->LabelAnAus.Caption(), L"Off") << "a stopped wait stays ended";
}

// Prints only the flags that are set, so a default view prints short.
void PrintTo(const PowerView& v, std::ostream* os) {
    *os << "{" << (v.activated ? "activated, " : "") << (v.shutdownNext ? "shutdown next, " : "")
        << (v.waiting ? "waiting, " : "") << (v.indicatorOn ? "On" : "Off")
        << (v.answerAwaited ? ", answer awaited" : "") << ", bar " << v.barPosition << "/"
        << v.barMax << ", status \"" << Narrow(v.status) << "\", " << v.secondsLeft
        << " s left, host \"" << Narrow(v.host) << "\"}";
}

// What listens (the notification area) would take a view on the way for a change: the end of a
// boot shows "Off" and no wait for a moment before "On", which reads as the end of a shutdown.
TEST_F(MainWindow, TellsWhatItShowsOnceEachHandlerHasRun) {
    // Every view passed to OnShownChange is kept in order.
    std::vector<PowerView> told;
    // The handler is set through Start's callback, before the first activation, so that
    // activation's view is caught too.
    Start([&] { Form1->OnShownChange = [&](const PowerView& shown) { told.push_back(shown); }; });
    ASSERT_EQ(told.size(), 1u) << "the first activation";
    // Designated initializers leave every other field at its default, so this is off, not waiting,
    // with the bar at 0.
    EXPECT_EQ(told.back(), (PowerView{.activated = true, .barMax = 100, .status = L"Status"}));

    // secondsLeft counts down as the bar moves: 120 at the press, 1 after 119 ticks (120 - 119), 0
    // at the end.
    const PowerView booting{.activated = true,
                            .shutdownNext = true,
                            .waiting = true,
                            .barMax = 120,
                            .status = kBooting,
                            .secondsLeft = 120};
    PowerView ticked = booting;
    ticked.barPosition = 119;
    ticked.secondsLeft = 1;
    PowerView on = booting;
    on.waiting = false;
    on.indicatorOn = true;
    on.barPosition = 120;
    on.secondsLeft = 0;
    const PowerView shuttingDown{.activated = true,
                                 .waiting = true,
                                 .indicatorOn = true,
                                 .barPosition = 360,
                                 .barMax = 360,
                                 .status = kShuttingDown,
                                 .secondsLeft = 360};
    // Each step must produce exactly its number of tellings, one per handler run: 119 ticks tell
    // 119 times. Only the last telling's view is compared.
    const struct {
        const char* step;
        std::function<void()> act;
        size_t tellings;
        // A reference to the views declared above, which outlive the steps array.
        const PowerView& last;
    } steps[] = {
        {"power on", [] { Form1->Button1.Click(); }, 1, booting},
        {"119 ticks", [] { Ticks(119); }, 119, ticked},
        {"the boot's last tick", [] { Ticks(1); }, 1, on},
        {"shutdown", [] { Form1->Button1.Click(); }, 1, shuttingDown},
    };
    for (const auto& [step, act, tellings, last] : steps) {
        SCOPED_TRACE(step);
        const size_t before = told.size();
        act();
        // ASSERT, so a wrong count stops the loop before later steps run on a different state.
        ASSERT_EQ(told.size() - before, tellings);
        EXPECT_EQ(told.back(), last);
    }
    // Cleared because the handler refers to told, a local that ends with the test.
    Form1->OnShownChange = nullptr;
}

// Each press during a wait lets a tick of the running timer fall due first: a timer that the
// press restarted would drop it.
TEST_F(MainWindow, PressDuringAWaitTurnsItAroundAtTheTimersRhythm) {
    OutsideAgent running;
    Start();
    ASSERT_EQ(Now(), kOnAtStart);

    // From the on state a press starts the shutdown wait with the bar full at 360.
    Form1->Button1.Click();
    ASSERT_EQ(Form1->ProgressBar1.Position(), 360);
    // 100 ticks leave the bar at 260; then the test waits for a real tick to fall due and leaves
    // it queued.
    Ticks(100);
    // Waited for without handling it.
    ASSERT_TRUE(driver::Poll(TickPending, 5000));
    // A press during the shutdown wait starts a boot wait from 0. LabelAnAus keeps "On" in red,
    // because the agent is started again without a shutdown having finished.
    Form1->Button1.Click();
    EXPECT_EQ(Now(),
              (Look{L"Shutdown LinkStation", true, L"On", clRed, clGreen, 120, 0, kBooting, 1000}));
    // The tick that was due is still queued, so handling it moves the new boot wait from 0 to 1.
    EXPECT_TRUE(TickPending()) << "the power-on restarted the timer";
    HandlePendingTick();
    EXPECT_EQ(Form1->ProgressBar1.Position(), 1);

    // 30 more ticks bring the boot to 31 before the next press turns it into a shutdown wait at
    // 360.
    Ticks(30);
    // Waited for without handling it.
    ASSERT_TRUE(driver::Poll(TickPending, 5000));
    Form1->Button1.Click();
    EXPECT_EQ(Now(), (Look{L"Power On LinkStation", false, L"On", clRed, clRed, 360, 360,
                           kShuttingDown, 1000}));
    EXPECT_TRUE(TickPending()) << "the shutdown restarted the timer";
    HandlePendingTick();
    // The queued tick takes the shutdown wait from 360 to 359 straight away.
    EXPECT_EQ(Form1->ProgressBar1.Position(), 359);
    // Turning a boot into a shutdown ended the agent started at the earlier press.
    EXPECT_TRUE(ProcessIds(agent::kExecutable).empty());
}

TEST_F(MainWindow, CompanionOpensAtTheEndOfABootOnlyWhenTicked) {
    // Each pass builds its own companion and form, so the unticked pass cannot see the ticked
    // pass's start.
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        const support::Companion companion;
        Start();
        // A wrong path is set before the boot and the right one only after 119 ticks. This shows
        // the path is read when the wait ends, not at the press.
        Form2->EditRaiDrivePath.SetText(companion.Folder() + L"\\elsewhere.exe");
        Form1->Button1.Click();
        Ticks(119);
        // What the edit field holds when the wait ends is opened.
        Form2->EditRaiDrivePath.SetText(companion.Path());
        Form1->CBRaiDrive.SetChecked(ticked);
        // Nothing has been opened before the last tick, ticked or not.
        EXPECT_EQ(companion.Running(), 0u);
        Ticks(1);
        EXPECT_EQ(Form1->LabelAnAus.Caption(), L"On");
        EXPECT_EQ(companion.Running(), ticked ? 1u : 0u);
        // The agent started by the press is ended before Stop, so the next pass starts with no
        // agent running.
        support::KillAll(agent::kExecutable);
        Stop();
    }
}

// The current folder at the end of a boot is the agent's: the companion starts in its own.
TEST_F(MainWindow, CompanionOpensInItsOwnFolder) {
    support::TempDir companion;
    // The batch file writes its current folder into where.txt in that same folder, so the file's
    // place and contents both show where it ran.
    support::WriteFile(companion / L"where.bat", "@cd > where.txt\r\n");
    Start();
    Form2->EditRaiDrivePath.SetText(companion / L"where.bat");
    Form1->CBRaiDrive.SetChecked(true);
    Form1->Button1.Click();
    Ticks(120);
    ASSERT_EQ(Form1->LabelAnAus.Caption(), L"On");
    std::string where;
    // Pumps until the line is complete, since the batch file may still be writing it.
    EXPECT_TRUE(support::PumpUntil([&] {
        where = support::ReadFile(companion / L"where.txt");
        return where.ends_with("\n");
    }));
    // Only the first line is compared, without regard to case, with the companion's folder.
    EXPECT_EQ(_stricmp(where.substr(0, where.find_first_of("\r\n")).c_str(),
                       Narrow(companion.Path()).c_str()),
              0)
        << where;
    // No where.txt in the agent folder, so the companion did not run with the agent's folder
    // current.
    EXPECT_FALSE(support::Exists(Agent(L"where.txt")));
}

TEST_F(MainWindow, MissingExecutableIsReportedAndChangesNothing) {
    struct Case {
        const char* name;
        bool agentRunning;
        const wchar_t* removed;
        const wchar_t* notice;
        Look look;
    };
    // The missing agent is reported from the off state; the missing stopper is reported from the
    // on state, with an outside agent running.
    const Case cases[] = {
        {"agent", false, agent::kExecutable, L"Executable \"REDodovevar.exe\" is missing!",
         kDesign},
        {"stopper", true, agent::kStopper, L"Executable \"anhalten.exe\" is missing!", kOnAtStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OutsideAgent> running;
        if (c.agentRunning) running.emplace();
        // The file's bytes are kept so they can be written back after the case, for the next case
        // and test.
        const std::string kept = support::ReadFile(Data(c.removed));
        DeleteFileW(Data(c.removed).c_str());
        Start();
        ASSERT_EQ(Now(), c.look);
        const std::wstring dir = CurrentDir();
        {
            support::Answer ok = AnswerOk();
            Form1->Button1.Click();
            // The notice is shown and answered within the click, so Done is already true when
            // Click returns.
            ASSERT_TRUE(ok.Done());
            EXPECT_NE(ok.Text().find(c.notice), std::wstring::npos) << Narrow(ok.Text());
        }
        // Nothing changed: same look, same current folder, no deployed executable, and any running
        // agent still runs.
        EXPECT_EQ(Now(), c.look);
        EXPECT_EQ(CurrentDir(), dir);
        EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
        EXPECT_EQ(ProcessIds(agent::kExecutable).size(), c.agentRunning ? 1u : 0u);
        Stop();
        // The data file is restored only after Stop, so the form never sees it back mid-case.
        support::WriteFile(Data(c.removed), kept);
    }
}

// The agents run with the user's rights: the controller ends them itself, and a stopper that
// cannot even start shows that it was not asked.
TEST_F(MainWindow, StopEndsEveryAgentWithoutTheStopper) {
    // The stopper in the data folder is replaced by a file that cannot start, so any attempt to
    // run it would end in a notice.
    support::WriteFile(Data(agent::kStopper), "not a program");
    // Three agents, one under a longer name ending in the agent's own. The test expects all of
    // them to be ended.
    OutsideAgent first, second, longer(false, L"XREDodovevar.exe");
    Start();
    ASSERT_EQ(Now(), kOnAtStart);
    // A file at the deployed path, so that its deletion by the stop can be checked.
    support::WriteFile(Form1->REDodovevarPfad, "deployed");
    {
        // NoWindow makes the Answer expect that no notice opens at all.
        support::Answer notice(
            L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); },
            support::Answer::Expect::NoWindow);
        Form1->Button1.Click();
    }
    EXPECT_EQ(Now(), (Look{L"Power On LinkStation", false, L"On", clRed, clRed, 360, 360,
                           kShuttingDown, 1000}));
    // Every outside agent is ended, including the one with the longer name.
    for (const OutsideAgent* a : {&first, &second, &longer}) EXPECT_FALSE(a->Process().Running());
    EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
}

// Only an agent that the user may not end brings in the stopper, elevated and from the system
// folder, and only the stopper built with the controller (here the test stopper, which this test
// program trusts); the outcome is judged once it has ended. Any other file in its place is never
// started: the notice names it, and the stop fails as a stop that the stopper could not do.
TEST_F(MainWindow, StopOfAnAgentTheUserMayNotEndRunsOnlyTheShippedStopper) {
    // The notice text for any file that is not the trusted stopper; it quotes the stopper's full
    // data-folder path.
    const std::wstring notShipped =
        L"\"" + Data(agent::kStopper) +
        L"\" is not the stopper shipped with this Tidewake, so it was not started!";
    // The trusted test stopper's bytes. The second case appends one zero byte, making a file that
    // differs only in length.
    const std::string testStopper = support::ReadFile(support::ExeDir() + L"\\slow_stopper.exe");
    struct Case {
        const char* name;
        Stopper stopper;
        std::optional<std::string> bytes;  // instead of the staged stopper
        bool stops;
    };
    const Case cases[] = {
        {"the stopper trusted, with the rights, taking 700 ms", Stopper::SlowWithRights,
         std::nullopt, true},
        {"the same stopper with one byte more", Stopper::SlowWithRights, testStopper + '\0', false},
        {"another stopper", Stopper::Real, std::nullopt, false},
        {"a stopper that does nothing", Stopper::DoesNothing, std::nullopt, false},
        {"a file that is no program", Stopper::CannotStart, std::nullopt, false},
    };
    char systemFolder[MAX_PATH];
    GetSystemDirectoryA(systemFolder, MAX_PATH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // StageStopper puts the case's stopper into the data folder; bytes, when set, then
        // overwrite it.
        StageStopper(c.stopper);
        if (c.bytes) support::WriteFile(Data(agent::kStopper), *c.bytes);
        // The note is deleted first, so its presence afterwards shows the trusted stopper actually
        // ran.
        DeleteFileW(Data(kSlowStopperNote).c_str());
        // Unendable, so the controller cannot end it itself and must turn to the stopper.
        OutsideAgent guarded(true);
        Start();
        ASSERT_EQ(Now(), kOnAtStart);
        support::WriteFile(Form1->REDodovevarPfad, "deployed");

        std::wstring captionMeanwhile;
        // Starts true, so if the notice callback never ran, the EXPECT_FALSE below fails instead
        // of passing.
        bool boldMeanwhile = true;
        {
            support::Answer notice(
                L"Tidewake",
                [&](HWND w) {
                    // Read while the notice is open: the button must already read as powered on,
                    // not bold, while the stop is judged a failure.
                    captionMeanwhile = support::Text(Form1->Button1.Handle());
                    boldMeanwhile = BoldFont(Form1->Button1.Handle());
                    support::PressButton(w, L"OK");
                },
                c.stops ? support::Answer::Expect::NoWindow : support::Answer::Expect::Window);
            Form1->Button1.Click();
            // A notice opens exactly for the cases that must not stop.
            EXPECT_EQ(notice.Done(), !c.stops) << Narrow(notice.Text());
            if (!c.stops) {
                EXPECT_NE(notice.Text().find(notShipped), std::wstring::npos)
                    << Narrow(notice.Text());
                EXPECT_EQ(captionMeanwhile, L"Power On LinkStation");
                EXPECT_FALSE(boldMeanwhile);
            }
        }
        // Only the trusted stopper writes the note, so it exists exactly when that stopper was
        // started.
        EXPECT_EQ(support::Exists(Data(kSlowStopperNote)), c.stops) << "started or not";
        if (c.stops) {
            EXPECT_EQ(Now(), (Look{L"Power On LinkStation", false, L"On", clRed, clRed, 360, 360,
                                   kShuttingDown, 1000}));
            EXPECT_FALSE(guarded.Process().Running());
            EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
            // The note holds the folder the stopper ran from, which must be the system folder,
            // compared without regard to case.
            const std::string folder = support::ReadFile(Data(kSlowStopperNote));
            EXPECT_EQ(_stricmp(folder.c_str(), systemFolder), 0) << folder;
        } else {
            // A failed stop leaves everything as at start: the agent runs and the deployed
            // executable stays.
            EXPECT_EQ(Now(), kOnAtStart);
            EXPECT_TRUE(guarded.Process().Running());
            EXPECT_TRUE(support::Exists(Form1->REDodovevarPfad));
        }
        Stop();
    }
}

// An agent ended by anything else while the window shows the disk as on: the disk is shutting
// down, so the shutdown wait runs as after a stop, without a notice. While another agent runs,
// the disk stays up and nothing changes until that one ends too.
TEST_F(MainWindow, AnAgentEndedFromOutsideWhileOnRunsTheShutdownWait) {
    struct Case {
        const char* name;
        bool startedByTheButton;
        bool anotherLeft;
    };
    // Two ways of reaching On, and one case where a second agent keeps running after the first is
    // ended.
    const Case cases[] = {{"agent running at the start", false, false},
                          {"agent started by the button, boot wait over", true, false},
                          {"one of two agents ended", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<OutsideAgent> outside, another;
        if (!c.startedByTheButton) outside.emplace();
        if (c.anotherLeft) another.emplace();
        Start();
        // 120 ticks end the boot wait, so the window shows On with no timer before the agent is
        // ended.
        if (c.startedByTheButton) {
            Form1->Button1.Click();
            Ticks(120);
        }
        ASSERT_EQ(Now().button, L"Shutdown LinkStation");
        ASSERT_EQ(Now().onOff, L"On");
        ASSERT_EQ(Now().timer, 0u);
        support::WriteFile(Form1->REDodovevarPfad, "deployed");
        // True once the shutdown status shows, which is how the outside end is noticed.
        auto shuttingDown = [] { return Now().status == kShuttingDown; };
        support::Answer notice(
            L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); },
            support::Answer::Expect::NoWindow);
        // With another agent left, ending one must not start a shutdown wait; PumpUntil has to
        // time out after 2 seconds.
        if (c.anotherLeft) {
            TerminateProcess(outside->Process().Handle(), 0);
            EXPECT_FALSE(support::PumpUntil(shuttingDown, std::chrono::seconds(2)));
            EXPECT_EQ(Now().button, L"Shutdown LinkStation");
        }
        support::KillAll(agent::kExecutable);
        // Ending every agent must bring the shutdown wait, found by pumping.
        ASSERT_TRUE(support::PumpUntil(shuttingDown));
        Look look = Now();
        // Real ticks may have run during the pump, so the position may be 358 to 360; it is set to
        // 360 to compare the rest exactly.
        EXPECT_GE(look.position, 358);
        look.position = 360;
        EXPECT_EQ(look, (Look{L"Power On LinkStation", false, L"On", clRed, clRed, 360, 360,
                              kShuttingDown, 1000}));
        EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
        // The shutdown followed an outside end, so no notice opened.
        EXPECT_FALSE(notice.Done());
        Stop();
    }
}

// An agent that cannot run is no boot: the window goes back to Powered off, and the notice
// names what to check. Nothing in the data folder is touched.
TEST_F(MainWindow, AgentThatCannotRunIsReported) {
    // The notice for an agent that ended at once; it names the data folder and the agent folder
    // under AppData.
    const std::wstring ended =
        L"Executable \"REDodovevar.exe\" ended right after its start - "
        L"please check the files in \"" +
        agent::DataFolder() + L"\"! The support files already in \"" + AppData() +
        L"\\Tidewake\" are used as they are: delete them there to have them copied anew.";
    struct Case {
        const char* name;
        const wchar_t* file;               // in the data folder
        std::optional<std::string> bytes;  // nullopt: removed
        std::wstring notice;
        bool endsDuringTheWait = false;
    };
    // kSupportFiles[2] is the file the first notice names, "nasexo.ini". A zero-length agent
    // folder means it is in neither place.
    const Case cases[] = {
        {"support file in neither folder", agent::kSupportFiles[2], std::nullopt,
         L"File \"nasexo.ini\" is missing in \"" + agent::DataFolder() + L"\"!"},
        {"agent that exits at once", agent::kSupportFiles[2], "[Agent]\r\n", ended},
        {"start that the system refuses", agent::kExecutable, "not a program", ended},
        {"agent gone during the boot wait", agent::kExecutable,
         support::ReadFile(Data(agent::kExecutable)), ended, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applies the case's bytes to the data file, or removes it when bytes is nullopt.
        const ChangedDataFile changed(c.file, c.bytes);
        const std::string dataBefore = support::ReadFile(Data(c.file));
        Start();
        ASSERT_EQ(Now(), kDesign);
        {
            support::Answer notice = AnswerOk();
            Form1->Button1.Click();
            // Here the agent starts and the button switches; after three ticks it is ended, and
            // the next tick finds it gone.
            if (c.endsDuringTheWait) {
                EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
                Ticks(3);
                support::KillAll(agent::kExecutable);
                Ticks(1);
            }
            // Ended before the start call returned, or found gone by a tick of the real timer.
            EXPECT_TRUE(support::PumpUntil([&] { return notice.Done(); }));
            EXPECT_NE(notice.Text().find(c.notice), std::wstring::npos) << Narrow(notice.Text());
        }
        // A missing support file is caught before Button1 is recaptioned, so it keeps the design
        // spelling; every other case has been recaptioned. The maximum is taken from the form,
        // since it differs by case.
        EXPECT_EQ(Now(),
                  (Look{c.bytes || c.endsDuringTheWait ? L"Power On LinkStation"
                                                       : L"Power On Linkstation",
                        false, L"Off", clBlue, clGreen, Form1->ProgressBar1.Max(), 0, L"", 0}));
        EXPECT_TRUE(ProcessIds(agent::kExecutable).empty());
        EXPECT_FALSE(support::Exists(Form1->REDodovevarPfad));
        // The data file reads as it did before Start, so the failure wrote nothing there.
        EXPECT_EQ(support::ReadFile(Data(c.file)), dataBefore);
        Stop();
        std::error_code ec;
        // The deployed folder is removed so the next case starts with nothing deployed. The
        // error_code overload does not throw when it is already absent.
        fs::remove_all(AppData() + L"\\Tidewake", ec);
    }
}

// One added to the data folder after the first activation is deployed at the power-on.
TEST_F(MainWindow, SupportFileAddedLaterIsDeployedAtPowerOn) {
    const std::string ini = support::ReadFile(Data(agent::kSupportFiles[2]));
    // The ini is removed before Start so that the first activation has nothing of it to deploy.
    DeleteFileW(Data(agent::kSupportFiles[2]).c_str());
    Start();
    ASSERT_FALSE(support::Exists(Agent(agent::kSupportFiles[2])));
    // Put back after the activation, so only the power-on can copy it.
    support::WriteFile(Data(agent::kSupportFiles[2]), ini);
    Form1->Button1.Click();
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    EXPECT_EQ(support::ReadFile(Agent(agent::kSupportFiles[2])), ini);
    EXPECT_EQ(ProcessIds(agent::kExecutable).size(), 1u);
}

// The failure notice opens while the button reads "Power On LinkStation": the real timer's
// ticks meanwhile count a boot wait down, and may end it as a shutdown wait ends.
TEST_F(MainWindow, TicksDuringTheFailedStopNoticeCountDown) {
    // A stopper that does nothing, so every stop of an unendable agent fails.
    ASSERT_TRUE(CopyFileW((support::ExeDir() + L"\\do_nothing.exe").c_str(),
                          Data(agent::kStopper).c_str(), FALSE));
    // From 10 the wait has ticks to spare; from 1 a single real tick ends it.
    for (int from : {10, 1}) {
        SCOPED_TRACE(from);
        Start();
        Form1->Button1.Click();
        // The boot wait is moved to the given position before the failing stop.
        Ticks(from);
        // Left running by the failed stop, so the boot wait goes on.
        OutsideAgent guarded(true);
        {
            // Open until the real timer has ticked meanwhile.
            support::Answer ok = AnswerOk([&] { return Form1->ProgressBar1.Position() < from; });
            Form1->Button1.Click();
            ASSERT_TRUE(ok.Done());
        }
        EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
        EXPECT_TRUE(Form1->Button1.Font().Bold);
        const int position = Form1->ProgressBar1.Position();
        // From 10 the bar has dropped but not to 0, and after the notice the boot wait resumes
        // counting up.
        if (from == 10) {
            EXPECT_LT(position, 10);
            EXPECT_GT(position, 0);
            EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
            EXPECT_EQ(Form1->LabelStatus.Caption(), kBooting);
            EXPECT_TRUE(Form1->LabelStatus.Visible());
            Ticks(1);
            EXPECT_EQ(Form1->ProgressBar1.Position(), position + 1) << "counting up again";
        } else {
            EXPECT_EQ(Now(), (Look{L"Shutdown LinkStation", true, L"Off", clBlue, clGreen, 120, 0,
                                   L"", 0}));
        }
        // Ends the guarded agent and any other before Stop, so the next pass starts clean.
        support::KillAll(agent::kExecutable);
        Stop();
    }
}

TEST(Notice, ResultFollowsTheButtonTheUserPicks) {
    struct Case {
        const char* name;
        TMsgDlgButtons buttons;
        std::function<void(HWND)> act;
        // 1 and 2 are the values of IDOK and IDCANCEL.
        std::uint16_t result;
    };
    auto press = [](const wchar_t* caption) {
        return [caption](HWND w) { support::PressButton(w, caption); };
    };
    auto key = [](UINT vk) { return [vk](HWND w) { support::PressKey(w, vk); }; };
    // Escape with OK alone answers OK, but the close box with OK alone answers Cancel.
    const Case cases[] = {
        {"OK of OK and Cancel", mbOK | mbCancel, press(L"OK"), 1},
        {"Cancel", mbOK | mbCancel, press(L"Cancel"), 2},
        {"Escape with Cancel", mbOK | mbCancel, key(VK_ESCAPE), 2},
        {"Enter with Cancel", mbOK | mbCancel, key(VK_RETURN), 1},
        {"close box with Cancel", mbOK | mbCancel, support::CloseBox, 2},
        {"OK alone", mbOK, press(L"OK"), 1},
        {"Escape with OK alone", mbOK, key(VK_ESCAPE), 1},
        {"close box with OK alone", mbOK, support::CloseBox, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::wstring> buttons;
        // Records which of OK and Cancel are present before acting, so the shown buttons follow
        // the requested set.
        support::Answer answer(L"Question", [&](HWND w) {
            for (const wchar_t* b : {L"OK", L"Cancel"})
                if (support::FindChild(w, b)) buttons.push_back(b);
            c.act(w);
        });
        // The window is found by the title "Question", so Done proves the caller's caption was
        // used.
        EXPECT_EQ(ShowNotice(L"Go on?", L"Question", TMsgDlgType::mtWarning, c.buttons, 0),
                  c.result);
        ASSERT_TRUE(answer.Done()) << "the caller's caption replaces the type's";
        EXPECT_EQ(buttons, (c.buttons & mbCancel ? std::vector<std::wstring>{L"OK", L"Cancel"}
                                                 : std::vector<std::wstring>{L"OK"}));
    }
}

TEST_F(MainWindow, NoticeStaysOnTopAtTheCursorAndGivesThePinBack) {
    Start();
    // Pinned, so the test can see whether the main window gives up its topmost place while a
    // notice is open.
    Form1->SetFormStyle(TFormStyle::fsStayOnTop);
    // Wine on a display without a pointer may not follow; the notice goes where the cursor is.
    SetCursorPos(700, 500);
    Application.ProcessMessages();

    // mainOnTop starts true, so a callback that never ran fails the EXPECT_FALSE.
    bool noticeOnTop = false, mainOnTop = true;
    RECT at{};
    // Wine may move the cursor back between any two reads, so the notice must sit at one of
    // the places the cursor was seen at around its opening.
    POINT before{}, during{};
    GetCursorPos(&before);
    support::Answer answer(L"Tidewake", [&](HWND w) {
        noticeOnTop = support::Topmost(w);
        mainOnTop = support::Topmost(Form1->Handle());
        GetWindowRect(w, &at);
        GetCursorPos(&during);
        support::PressButton(w, L"OK");
    });
    ShowNotice(L"Something went wrong", L"Tidewake", TMsgDlgType::mtError, mbOK, 0);
    ASSERT_TRUE(answer.Done());
    EXPECT_TRUE(noticeOnTop);
    EXPECT_FALSE(mainOnTop) << "the pinned main window steps back while the notice is open";
    // The pin is given back once the notice closes.
    EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
    // Centred on the cursor with its bottom edge on it, where no screen edge is near.
    auto onCursor = [&](POINT c) {
        // Centred within 1 px and the bottom edge on the cursor: for a 300 px wide notice and
        // cursor x 700, left is 550.
        return std::abs(at.left - (c.x - (at.right - at.left) / 2)) <= 1 && at.bottom == c.y;
    };
    // The cursor counts as away from edges only inside this fixed box, where no clamping is
    // expected.
    auto awayFromEdges = [](POINT c) { return c.x > 400 && c.x < 1500 && c.y > 400 && c.y < 1000; };
    if (!awayFromEdges(before) || !awayFromEdges(during))
        GTEST_SKIP() << "the cursor was seen near a screen edge (" << before.x << "," << before.y
                     << " and " << during.x << "," << during.y
                     << "), where the notice's place is clamped";
    EXPECT_TRUE(onCursor(before) || onCursor(during))
        << "notice at " << at.left << "," << at.top << "; cursor seen at " << before.x << ","
        << before.y << " and " << during.x << "," << during.y;
}

TEST(ShippedStopper, Sha256OfWhatAFileHolds) {
    struct Case {
        std::string bytes;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than one read of the file.
        {std::string(100000, 'a'),
         "6d1cf22d7cc09b085dfc25ee1a1f3ae0265804c607bc2074ad253bcc82fd81ee"},
    };
    const support::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        // The same file is overwritten for each case.
        support::WriteFile(dir / L"file", c.bytes);
        // Opened read-only for an existing file; the handle is closed when file goes out of scope
        // each pass.
        const UniqueHandle file(CreateFileW((dir / L"file").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
        const std::optional<Sha256> digest = Sha256Of(file.get());
        // ASSERT, so a failed digest is never dereferenced below.
        ASSERT_TRUE(digest.has_value());
        // 65 chars hold 64 hex digits plus the terminator sprintf writes after the last pair.
        char hex[65] = {};
        // %02x writes each byte as two lowercase digits, so a byte of 10 becomes "0a" and leading
        // zeros survive.
        for (size_t i = 0; i < digest->size(); ++i) sprintf(hex + 2 * i, "%02x", (*digest)[i]);
        EXPECT_STREQ(hex, c.digest);
    }
}
