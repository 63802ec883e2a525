// The path dialog and the ways the main window opens it; the close guard, the pin and the web
// link.
#include <gtest/gtest.h>

#include <filesystem>

#include "Agent.h"
#include "ControllerFixture.h"
#include "MyFunctions.h"
#include "Support.h"
#include "Unit1.h"
#include "Unit2.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

// Caption every support::Answer below is given to find the path dialog; it is passed unchanged, so
// its trailing space is part of what they look for.
constexpr wchar_t kPathDialog[] = L"Path to RaiDrive ";

// Each fixture below derives from this one, so every test starts after ControllerFixture::SetUp
// and then Start() have run, in that order.
class MainWindow : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        Start();
    }
};

// Watches for a window that must not open, and closes it if it does so that the test goes on.
support::Answer MustNotOpen(const std::wstring& caption) {
    // With Expect::NoWindow, Done() is true only if the window came anyway; CloseBox is then the
    // answer that shuts it. The guard test checks for false and the close guard compares Done()
    // with whether the agent runs.
    return support::Answer(caption, support::CloseBox, support::Answer::Expect::NoWindow);
}

// Presses a button whose handler opens a modal window of its own, without waiting for it.
void PostClick(HWND dialog, const std::wstring& caption) {
    // PostMessageW returns at once, so a caller that is itself inside a watcher's callback goes on
    // while the handler's modal window runs; a sent BM_CLICK would not return until that window
    // closed.
    PostMessageW(support::FindChild(dialog, caption), BM_CLICK, 0, 0);
}

// In the file-open dialog, types a name into the file name field and confirms it.
void ChooseFile(HWND open, const std::wstring& path) {
    // Takes the first child of class Edit as the file name field.
    SetWindowTextW(support::FindChildOfClass(open, L"Edit"), path.c_str());
    // A posted WM_COMMAND with IDOK confirms the dialog as its OK button would, without waiting
    // for it to close.
    PostMessageW(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Whether one of the window's texts, as support::Answer collects them, is exactly this one.
bool HasText(const std::wstring& texts, const std::wstring& text) {
    // Wrapping both sides in bars makes only whole entries match: in "OK|Cancel", the text "Can"
    // is not found because "|Can|" never occurs, while "|Cancel|" is found in "|OK|Cancel|".
    return (L"|" + texts + L"|").find(L"|" + text + L"|") != std::wstring::npos;
}

using support::Topmost;

// ---- The path dialog ----

class PathDialog : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        // The companion file is written so that it exists as a file for tests that must pass the
        // path check.
        support::WriteFile(companion, "MZ");
        // Tests expect this old path back whenever nothing is confirmed.
        Form2->EditRaiDrivePath.SetText(L"C:\\before\\old.exe");
    }
    HWND Edit() const { return Form2->EditRaiDrivePath.Handle(); }

    support::TempDir files;
    // Declared after files, so member initialisation builds this path from a TempDir that already
    // exists; swapping the two would read files before it is made.
    const std::wstring companion = files / L"companion.exe";
};

// Esc is not among them: the path dialog binds no key to Cancel.
const support::Dismissal kPathDismissals[] = {support::kCancelButton, support::kCloseBox};

// Runs each test once per entry of kPathDismissals, with the entry as GetParam().
class PathDialogDismissed : public PathDialog,
                            public testing::WithParamInterface<support::Dismissal> {};

TEST_P(PathDialogDismissed, TypedTextGivesWayToTheOldOne) {
    // The watcher types a new path before dismissing, so the check below shows the typed text was
    // dropped rather than never entered.
    support::Answer a(kPathDialog, [&](HWND w) {
        SetWindowTextW(Edit(), L"C:\\typed\\new.exe");
        GetParam().dismiss(w);
    });
    Form1->SettingsBtnClick(nullptr);
    // Done() confirms the watcher really met the dialog while the button's handler had it open;
    // without it, the checks below could pass with no dialog shown.
    ASSERT_TRUE(a.Done());
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), L"C:\\before\\old.exe");
    EXPECT_TRUE(Form2->Abbruch);
    EXPECT_FALSE(IsWindowVisible(Form2->Handle()));
}

// Names each instance after its dismissal's name, so failures show which way of closing broke.
INSTANTIATE_TEST_SUITE_P(Ways, PathDialogDismissed, testing::ValuesIn(kPathDismissals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathDialog, BrowsingAloneConfirmsNothing) {
    std::wstring browsed;
    support::Answer a(kPathDialog, [&](HWND w) {
        {
            // The inner block keeps the Open watcher alive only around the click that opens the
            // file dialog.
            support::Answer open(L"Open", [&](HWND d) { ChooseFile(d, companion); });
            PostClick(w, L"...");
        }
        // The browsed path reaches the edit only after the posted click's file dialog returns, so
        // the text is polled until it differs from the old path, with a limit of 5000.
        support::Poll([&] { return support::Text(Edit()) != L"C:\\before\\old.exe"; }, 5000);
        browsed = support::Text(Edit());
        // Cancel after browsing; the last check shows that browsing only fills the field and
        // stores nothing.
        support::PressButton(w, L"Cancel");
    });
    Form1->SettingsBtnClick(nullptr);
    ASSERT_TRUE(a.Done());
    EXPECT_EQ(browsed, companion);
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), L"C:\\before\\old.exe");
}

TEST_F(PathDialog, ApplyWithAFileClosesAndKeepsTheText) {
    support::Answer a(kPathDialog, [&](HWND w) {
        SetWindowTextW(Edit(), companion.c_str());
        // Apply with a path to an existing file must close the dialog, keep that text and leave
        // Abbruch false.
        support::PressButton(w, L"Apply");
    });
    Form1->SettingsBtnClick(nullptr);
    ASSERT_TRUE(a.Done());
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), companion);
    EXPECT_FALSE(Form2->Abbruch);
}

// The path stored is the file that was checked, whatever the working directory when it opens.
TEST_F(PathDialog, ApplyStoresTheFullPathOfARelativeOne) {
    wchar_t before[MAX_PATH];
    // The working directory is saved here and restored at the end, since changing it would reach
    // later tests.
    GetCurrentDirectoryW(MAX_PATH, before);
    // The sub folder lets the second form pass through sub and back up and still name
    // companion.exe.
    fs::create_directories(files / L"sub");
    SetCurrentDirectoryW(files.Path().c_str());
    // Both forms name the same file: from files, ".\\sub\\..\\companion.exe" resolves to
    // files\\companion.exe, the full path expected.
    for (const wchar_t* relative : {L"companion.exe", L".\\sub\\..\\companion.exe"}) {
        // Failures are labelled with the relative form that was tried.
        SCOPED_TRACE(Narrow(relative));
        support::Answer a(kPathDialog, [&](HWND w) {
            SetWindowTextW(Edit(), relative);
            support::PressButton(w, L"Apply");
        });
        Form1->SettingsBtnClick(nullptr);
        ASSERT_TRUE(a.Done());
        EXPECT_EQ(Form2->EditRaiDrivePath.Text(), companion);
    }
    SetCurrentDirectoryW(before);
}

class ApplyRefused : public PathDialog, public testing::WithParamInterface<const char*> {
protected:
    // Maps the parameter to a path Apply must refuse: empty text, the folder itself, the companion
    // path in quotes, and for any other name (Missing) a file never written.
    std::wstring Candidate() const {
        const std::string kind = GetParam();
        if (kind == "Empty") return L"";
        if (kind == "Folder") return files.Path();
        if (kind == "Quoted") return L"\"" + companion + L"\"";
        return files / L"missing.exe";
    }
};

TEST_P(ApplyRefused, ShowsTheBoxAndStaysOpen) {
    const std::wstring candidate = Candidate();
    bool boxShown = false, openAfterBox = false;
    std::wstring boxText;
    support::Answer a(kPathDialog, [&](HWND w) {
        SetWindowTextW(Edit(), candidate.c_str());
        {
            // The box watcher records that the box came and its texts, then presses OK.
            support::Answer box(L"App not found!", [&](HWND b) {
                boxShown = true;
                boxText = support::ChildTexts(b);
                support::PressButton(b, L"OK");
            });
            // Apply's handler shows a modal box, so the click is posted; a sent click would block
            // this callback until the box closed.
            PostClick(w, L"Apply");
        }
        // Staying open is nothing to wait for: a close the box set off would have come by now.
        Sleep(200);
        // Read after the wait, so a hide the box set off would show here as false.
        openAfterBox = IsWindowVisible(w);
        // Cancel closes the dialog, so Abbruch is expected set and the old path back.
        support::PressButton(w, L"Cancel");
    });
    Form1->SettingsBtnClick(nullptr);
    ASSERT_TRUE(a.Done());
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(
        HasText(boxText, L"Please select or enter the file path to RaiDrive or any alternative!"))
        << Narrow(boxText);
    EXPECT_TRUE(openAfterBox);
    EXPECT_TRUE(Form2->Abbruch);
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), L"C:\\before\\old.exe");
}

INSTANTIATE_TEST_SUITE_P(Paths, ApplyRefused,
                         testing::Values("Empty", "Folder", "Missing", "Quoted"));

TEST_F(PathDialog, FirstShownCentredOverTheMainWindowThenWhereItWasLeft) {
    // Zeroed so that a dialog the watcher never met gives failing positions rather than stray
    // values.
    RECT main, first{}, second{};
    GetWindowRect(Form1->Handle(), &main);
    {
        support::Answer a(kPathDialog, [&](HWND w) {
            GetWindowRect(w, &first);
            // Only the position changes: SWP_NOSIZE keeps the size and SWP_NOZORDER the stacking
            // order.
            SetWindowPos(w, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            support::PressButton(w, L"Cancel");
        });
        Form1->SettingsBtnClick(nullptr);
    }
    // Centred means equal space on both sides: a main window from 100 to 900 and a dialog 300 wide
    // give 100 + (800 - 300) / 2 = 350.
    EXPECT_EQ(first.left, main.left + ((main.right - main.left) - (first.right - first.left)) / 2);
    EXPECT_EQ(first.top, main.top + ((main.bottom - main.top) - (first.bottom - first.top)) / 2);

    // Moving the main window between the openings shows the second position is not centred again
    // but kept at 40, 60.
    Form1->SetLeft(700);
    Form1->SetTop(500);
    {
        support::Answer a(kPathDialog, [&](HWND w) {
            GetWindowRect(w, &second);
            support::PressButton(w, L"Cancel");
        });
        Form1->SettingsBtnClick(nullptr);
    }
    EXPECT_EQ(second.left, 40);
    EXPECT_EQ(second.top, 60);
}

// ---- The check box ----

enum class Input { LeftClick, RightRelease, SpaceBar, ClickMessage };
enum class Reply { None, Cancel, ApplyFile };

// One row per case: the starting tick, whether the stored path names an existing file, the input,
// how the dialog is answered, and the tick expected afterwards.
struct TickCase {
    const char* name;
    bool tickedBefore;
    bool validPath;
    Input input;
    Reply reply;  // None: the dialog must not open
    bool tickedAfter;
};

// Lets googletest print a case by its name instead of its raw bytes.
void PrintTo(const TickCase& c, std::ostream* os) {
    *os << c.name;
}

// In these rows the dialog opens only when a box without a valid path is ticked, except that a
// right release over a ticked box also expects it; Cancel leaves the box unticked and Apply with a
// file ticks it.
const TickCase kTickCases[] = {
    {"MouseTickWithoutPathThenCancel", false, false, Input::LeftClick, Reply::Cancel, false},
    {"MouseTickWithoutPathThenApply", false, false, Input::LeftClick, Reply::ApplyFile, true},
    {"MouseTickWithPath", false, true, Input::LeftClick, Reply::None, true},
    {"MouseUntick", true, false, Input::LeftClick, Reply::None, false},
    {"RightReleaseOverTickedBox", true, false, Input::RightRelease, Reply::Cancel, false},
    {"SpaceBarTickWithoutPathThenCancel", false, false, Input::SpaceBar, Reply::Cancel, false},
    {"SpaceBarTickWithoutPathThenApply", false, false, Input::SpaceBar, Reply::ApplyFile, true},
    {"SpaceBarTickWithPath", false, true, Input::SpaceBar, Reply::None, true},
    {"SpaceBarUntick", true, false, Input::SpaceBar, Reply::None, false},
    {"ClickFromOutsideWithoutPathThenCancel", false, false, Input::ClickMessage, Reply::Cancel,
     false},
};

class CheckBox : public PathDialog, public testing::WithParamInterface<TickCase> {
protected:
    // Input is posted, not sent, so a handler that opens the modal dialog runs in the pump below
    // while the watchers answer it.
    void Send(Input input) {
        HWND box = Form1->CBRaiDrive.Handle();
        // A client point inside the box, used for both mouse messages.
        const LPARAM at = MAKELPARAM(5, 5);
        switch (input) {
        case Input::LeftClick:
            PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(box, WM_LBUTTONUP, 0, at);
            break;
        case Input::RightRelease:
            PostMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, at);
            PostMessageW(box, WM_RBUTTONUP, 0, at);
            break;
        case Input::SpaceBar:
            // Focus goes to the box first, so the space key reaches it as keyboard input would.
            SetFocus(box);
            PostMessageW(box, WM_KEYDOWN, VK_SPACE, 0x00390001);
            PostMessageW(box, WM_KEYUP, VK_SPACE, 0xC0390001);
            break;
        case Input::ClickMessage: PostMessageW(box, BM_CLICK, 0, 0); break;
        }
        // Settles once the posted input is handled, whatever it opened meanwhile.
        PostMessageW(Form1->Handle(), WM_NULL, 0, 0);
        // The predicate never holds, so this pumps messages for the full 300 ms.
        support::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    }
};

TEST_P(CheckBox, OpensThePathDialogOnlyForATickWithoutAFile) {
    const TickCase& c = GetParam();
    // A valid path is the companion file; otherwise the old path stays in the edit.
    const std::wstring before = c.validPath ? companion : L"C:\\before\\old.exe";
    Form2->EditRaiDrivePath.SetText(before);
    Form1->CBRaiDrive.SetChecked(c.tickedBefore);

    if (c.reply == Reply::None) {
        // The guard exists before Send, so a dialog opened during the pump is caught and closed.
        support::Answer guard = MustNotOpen(kPathDialog);
        Send(c.input);
        EXPECT_FALSE(guard.Done());
        EXPECT_EQ(Form1->CBRaiDrive.Checked(), c.tickedAfter);
        EXPECT_EQ(Form2->EditRaiDrivePath.Text(), before);
        return;
    }
    support::Answer a(kPathDialog, [&](HWND w) {
        if (c.reply == Reply::ApplyFile) {
            SetWindowTextW(Edit(), companion.c_str());
            support::PressButton(w, L"Apply");
        } else {
            support::PressButton(w, L"Cancel");
        }
    });
    Send(c.input);
    // Waits until the watcher has answered and the dialog is hidden before reading the tick.
    ASSERT_TRUE(support::PumpUntil([&] { return a.Done() && !IsWindowVisible(Form2->Handle()); }));
    EXPECT_EQ(Form1->CBRaiDrive.Checked(), c.tickedAfter);
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), c.reply == Reply::ApplyFile ? companion : before);
}

INSTANTIATE_TEST_SUITE_P(Ticks, CheckBox, testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The close guard ----

class CloseGuard : public MainWindow {
protected:
    // The stand-in agent, run from a folder of its own with its support files.
    void StartAgent() {
        // The agent runs from its own folder; the poll waits until a process by its executable
        // name is found, so the guard sees it running.
        agentProcess = support::StartAgentCopy(agentDir.Path());
        ASSERT_TRUE(support::PumpUntil([] { return GetProcessIdByName(agent::kExecutable) != 0; }));
    }
    std::wstring CurrentDir() const { return fs::current_path().wstring(); }

    support::TempDir agentDir;
    support::Process agentProcess;
};

// How a close is asked for, and whether it goes ahead: Close, the Close button and Windows asking
// before a log-off all pass the guard, which asks only while the agent runs.
enum class Request { Close, CloseButton, LogOff };

struct GuardCase {
    const char* name;
    bool agentRuns;
    Request request;
    support::Dismissal answer;  // how the notice is met; none may come without the agent
    bool goesAhead;
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

const support::Dismissal kOk{"Ok", [](HWND w) { support::PressButton(w, L"OK"); }};

// Rows without the agent leave answer empty; it is never used, because the notice watcher is then
// given CloseBox instead.
const GuardCase kGuardCases[] = {
    {"WithoutTheAgentCloseAsksNothing", false, Request::Close, {}, true},
    {"WithoutTheAgentTheCloseButtonAsksNothing", false, Request::CloseButton, {}, true},
    {"OkClosesAndTheAgentKeepsRunning", true, Request::Close, kOk, true},
    {"CancelButtonKeepsTheWindow", true, Request::Close, support::kCancelButton, false},
    {"EscapeKeepsTheWindow", true, Request::Close, support::kEscape, false},
    {"CloseBoxKeepsTheWindow", true, Request::Close, support::kCloseBox, false},
    {"CloseButtonGoesThroughTheGuard", true, Request::CloseButton, support::kCancelButton, false},
    {"LogOffIsRefusedOnCancel", true, Request::LogOff, support::kCancelButton, false},
    {"LogOffIsAllowedOnOk", true, Request::LogOff, kOk, true},
};

class CloseGuarded : public CloseGuard, public testing::WithParamInterface<GuardCase> {};

TEST_P(CloseGuarded, AsksWhileTheAgentRunsAndGoesAheadOnlyOnOk) {
    const GuardCase& c = GetParam();
    if (c.agentRuns) StartAgent();
    support::TempDir elsewhere;
    // Moving the working directory elsewhere makes the check below show that the close path sets
    // it back to Arbeitsverzeichnis.
    SetCurrentDirectoryW(elsewhere.Path().c_str());
    // With the agent the notice is met by the row's answer; without it the notice must not come at
    // all.
    support::Answer notice(
        L"Notice", c.agentRuns ? c.answer.dismiss : support::CloseBox,
        c.agentRuns ? support::Answer::Expect::Window : support::Answer::Expect::NoWindow);
    switch (c.request) {
    case Request::Close: Form1->Close(); break;
    case Request::CloseButton: SendMessageW(Form1->CloseBtn.Handle(), BM_CLICK, 0, 0); break;
    case Request::LogOff:
        // WM_QUERYENDSESSION is sent synchronously; a non-FALSE reply lets the log-off go on and
        // must match goesAhead.
        EXPECT_EQ(SendMessageW(Form1->Handle(), WM_QUERYENDSESSION, 0, 0) != FALSE, c.goesAhead);
        break;
    }
    ASSERT_EQ(notice.Done(), c.agentRuns);
    if (c.agentRuns) {
        EXPECT_TRUE(HasText(notice.Text(), support::kCloseNoticeText)) << Narrow(notice.Text());
    }
    // A log-off asked about ends nothing yet; the settings are saved once the session ends.
    const bool closes = c.goesAhead && c.request != Request::LogOff;
    // Termination and the saved settings file both follow whether the window really closes.
    EXPECT_EQ(Application.Terminated, closes);
    EXPECT_EQ(support::Exists(ControllerFixture::SettingsFile()), closes);
    if (!closes) {
        EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
    }
    EXPECT_EQ(CurrentDir(), Form1->Arbeitsverzeichnis);
    // A close never stops the agent: it would have ended by now.
    if (c.agentRuns) {
        // The process is waited on for 200 and must still be active.
        EXPECT_EQ(agentProcess.Wait(200), static_cast<DWORD>(STILL_ACTIVE));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseGuarded, testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseGuard, WorkingDirectoryComesBackAlsoWithoutTheAgent) {
    support::TempDir elsewhere;
    SetCurrentDirectoryW(elsewhere.Path().c_str());
    bool canClose = true;
    // The close query is called directly without the agent; canClose starts true and must stay so,
    // with the working directory restored.
    Form1->FormCloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(CurrentDir(), Form1->Arbeitsverzeichnis);
}

TEST_F(CloseGuard, PinnedWindowIsPinnedAgainAfterTheNotice) {
    StartAgent();
    // Pins the window before the close, so the notice is met while the form is on top.
    Form1->StayOnTopBtnClick(nullptr);
    bool topmostMeanwhile = true;
    support::Answer a(L"Notice", [&](HWND w) {
        topmostMeanwhile = Topmost(Form1->Handle());
        support::PressButton(w, L"Cancel");
    });
    Form1->Close();
    ASSERT_TRUE(a.Done());
    // The window is not topmost while the notice is up, then topmost again with fsStayOnTop once
    // the close is refused.
    EXPECT_FALSE(topmostMeanwhile);
    EXPECT_TRUE(Topmost(Form1->Handle()));
    EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
}

// ---- The pin and the web link ----

TEST_F(MainWindow, PinTwiceGoesOnTopAndBack) {
    HWND pin = Form1->StayOnTopBtn.Handle();
    // Each click posts a mouse press and release, then pumps until FormStyle differs from its
    // value before, so the checks follow the handler.
    auto click = [&] {
        PostMessageW(pin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(pin, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        const auto before = Form1->FormStyle();
        support::PumpUntil([&] { return Form1->FormStyle() != before; });
    };
    click();
    EXPECT_TRUE(Topmost(Form1->Handle()));
    // The pin's glyph resource follows the state: pin1 while on top, pin0 after the second click.
    EXPECT_EQ(Form1->StayOnTopBtn.Glyph.ResourceName(), L"pin1");
    click();
    EXPECT_FALSE(Topmost(Form1->Handle()));
    EXPECT_EQ(Form1->StayOnTopBtn.Glyph.ResourceName(), L"pin0");
}

TEST_F(MainWindow, WebLabelShowsTheAddressWithoutItsScheme) {
    const std::wstring address = kMakersWebAddress;
    const size_t scheme = address.find(L"://");
    ASSERT_NE(scheme, std::wstring::npos);
    EXPECT_EQ(Form1->Label2.Caption(), address.substr(scheme + 3));
}

}  // namespace
