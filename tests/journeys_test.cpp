// Journeys through the shipped Tidewake.exe, driven from outside with the inputs a user has:
// clicks, keys, the title-bar close and a log-off request. Each journey keeps pictures of what the
// screen showed at its key moments (<build>\screenshots) and checks the pixels that carry
// meaning. The layout and the agent's start and stop by the power button are in e2e_test.cpp;
// the close with OK and the pin and place kept across a restart are in e2e_close_test.cpp.
#include "Driver.h"
#include "EndToEnd.h"
#include "Layout.h"
#include "MyFunctions.h"
#include "Screenshot.h"
#include "Settings.h"
#include "Support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using driver::Poll;
using driver::Screenshot;
using driver::ScreenRect;
using driver::Text;

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Colours found only in the pin's glyphs: the grey pin and the blue one.
constexpr COLORREF kPin0Grey = RGB(168, 168, 168);
constexpr COLORREF kPin1Blue = RGB(40, 96, 224);
constexpr COLORREF kGlyphBackground = RGB(255, 0, 128);

constexpr wchar_t kPathDialog[] = L"Path to RaiDrive ";

std::wstring Ini(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
    wchar_t value[1024] = L"";
    GetPrivateProfileStringW(section, key, L"<absent>", value, 1024, file.c_str());
    return value;
}

// The visible controls of the window that the picture shows as one block of black: a control
// that paints its text or glyph where nothing shows it comes out like that.
std::vector<std::wstring> BlackBlocks(const Screenshot& shot, HWND window) {
    std::vector<HWND> children;
    EnumChildWindows(
        window,
        [](HWND h, LPARAM p) -> BOOL {
            if (IsWindowVisible(h)) reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    std::vector<std::wstring> black;
    for (HWND child : children) {
        const RECT at = ScreenRect(child);
        if (IsRectEmpty(&at) || !shot.Solid(at, kBlack)) continue;
        wchar_t cls[64] = L"";
        GetClassNameW(child, cls, 64);
        black.push_back(std::wstring(cls) + L" \"" + Text(child) + L"\"");
    }
    return black;
}

// A picture of the window once it shows what is asked and no control in it is a block of
// black (the last one taken if that never comes).
Screenshot Shot(
    HWND window,
    const std::function<bool(const Screenshot&)>& ready = [](const Screenshot&) { return true; }) {
    return driver::ShotWhen(
        window, [&](const Screenshot& s) { return ready(s) && BlackBlocks(s, window).empty(); });
}

// Kept as the named picture, after checking that no control in it is a block of black.
void Keep(const Screenshot& shot, HWND window, const std::wstring& picture) {
    shot.Save(picture);
    for (const std::wstring& control : BlackBlocks(shot, window))
        ADD_FAILURE() << forms::Narrow(picture) << ": " << forms::Narrow(control)
                      << " is one block of black";
}

bool Checked(HWND box) {
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Clicks into the edit and selects its text, as a user does before typing over it.
void TypeOver(HWND dialog, HWND edit, const std::wstring& text) {
    driver::Click(edit);
    Poll([&] { return driver::Focused(dialog) == edit; }, 5000);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    driver::Type(dialog, text);
    Poll([&] { return Text(edit) == text; }, 5000);
}

class Journey : public EndToEnd {
protected:
    HWND Child(const std::wstring& text) const { return support::FindChild(main_, text); }
    HWND Bar() const { return FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr); }
    HWND Pin() const { return FindWindowExW(main_, nullptr, L"TidewakeSpeedButton", nullptr); }
    HWND Window(const std::wstring& caption) const {
        return driver::WaitForWindow(tidewake_.Id(), caption);
    }
    bool Gone(const std::wstring& caption) const {
        return Poll([&] { return !driver::FindWindowOf(tidewake_.Id(), caption); }, 5000);
    }
    int Pixels(const Screenshot& shot, HWND control, COLORREF colour) const {
        return shot.Count(ScreenRect(control), colour);
    }
    // A message window of the program, pictured and answered by a key.
    void AnswerNotice(const std::wstring& caption, const std::wstring& message, UINT key,
                      const std::wstring& picture) {
        HWND notice = Window(caption);
        ASSERT_NE(notice, nullptr) << picture;
        EXPECT_NE(support::ChildTexts(notice).find(message), std::wstring::npos)
            << forms::Narrow(support::ChildTexts(notice));
        Keep(Shot(notice), notice, picture);
        support::PressKey(notice, key);
        EXPECT_TRUE(Gone(caption)) << picture;
    }
};

TEST_F(Journey, StartedOnAScaledScreenEverythingIsLaidOutForTheScale) {
    for (const UINT dpi : {120u, 144u, 192u}) {
        SCOPED_TRACE(dpi);
        const std::wstring percent = std::to_wstring(dpi * 100 / 96);
        bool launched = false;
        {
            support::ScopedScreenDpi screen(dpi);
            launched = Launch();
        }
        ASSERT_TRUE(launched);
        RECT client;
        GetClientRect(main_, &client);
        EXPECT_NEAR(client.right, forms::ScaleToDpi(layout::kClientWidth, dpi), 1);
        EXPECT_NEAR(client.bottom, forms::ScaleToDpi(layout::kClientHeight, dpi), 1);
        for (const layout::Place& p : layout::kMainWindow) {
            if (!p.shown) continue;
            SCOPED_TRACE(p.name);
            HWND control = p.text[0] ? Child(p.text) : Pin();
            if (std::string_view(p.name) == "ProgressBar1") control = Bar();
            ASSERT_NE(control, nullptr);
            const RECT at = driver::ClientRect(control);
            layout::ExpectPlaced(p, {at.left, at.top, at.right - at.left, at.bottom - at.top}, dpi);
        }
        const Screenshot shot =
            Shot(main_, [&](const Screenshot& s) { return Pixels(s, Pin(), kPin0Grey) > 0; });
        Keep(shot, main_, L"scaled-" + percent);
        EXPECT_EQ(Pixels(shot, Pin(), kGlyphBackground), 0);

        driver::Click(Child(L"RaiDrive"));
        HWND dialog = Window(kPathDialog);
        ASSERT_NE(dialog, nullptr);
        GetClientRect(dialog, &client);
        EXPECT_NEAR(client.right, forms::ScaleToDpi(402, dpi), 1);
        EXPECT_NEAR(client.bottom, forms::ScaleToDpi(89, dpi), 1);
        Keep(Shot(dialog), dialog, L"scaled-" + percent + L"-path-dialog");
        support::PressButton(dialog, L"Cancel");
        EXPECT_TRUE(Gone(kPathDialog));

        // The notice at close, laid out for the scale as well.
        driver::Click(Child(L"Power On Linkstation"));
        ASSERT_TRUE(Poll([&] { return Child(L"Shutdown LinkStation") != nullptr; }));
        driver::Click(Child(L"Close"));
        HWND notice = Window(L"Notice");
        ASSERT_NE(notice, nullptr);
        const RECT ok = driver::ClientRect(support::FindChild(notice, L"OK"));
        EXPECT_NEAR(ok.right - ok.left, forms::ScaleToDpi(75, dpi), 1);
        EXPECT_NEAR(ok.bottom - ok.top, forms::ScaleToDpi(25, dpi), 1);
        AnswerNotice(L"Notice", support::kCloseNoticeText, VK_RETURN,
                     L"scaled-" + percent + L"-close-notice");
        EXPECT_EQ(tidewake_.Wait(10000), 0u);
        support::KillAll(agent::kExecutable);
    }
}

TEST_F(Journey, FirstStartOnACleanProfile) {
    ASSERT_TRUE(Launch());
    for (const wchar_t* file : agent::kSupportFiles)
        EXPECT_TRUE(Poll([&] { return support::Exists(program_.AgentFolder() + L"\\" + file); }))
            << forms::Narrow(file);
    EXPECT_FALSE(support::Exists(program_.AgentFolder() + L"\\" + agent::kExecutable));

    // Powered off, centred on the screen.
    HWND off = Child(L"Off");
    ASSERT_NE(off, nullptr);
    ASSERT_NE(Child(L"Power On Linkstation"), nullptr);
    EXPECT_EQ(driver::Position(Bar()), 0);
    EXPECT_FALSE(IsWindowVisible(Child(L"Status")));
    EXPECT_FALSE(Checked(Child(L"Start RaiDrive automaticaly")));
    EXPECT_FALSE(driver::Topmost(main_));
    const RECT at = ScreenRect(main_);
    const int width = at.right - at.left, height = at.bottom - at.top;
    EXPECT_EQ(at.left, std::nearbyint(GetSystemMetrics(SM_CXSCREEN) / 2.0 - width / 2.0));
    EXPECT_EQ(at.top, std::nearbyint(GetSystemMetrics(SM_CYSCREEN) / 2.0 - height / 2.0));

    const Screenshot shot =
        Shot(main_, [&](const Screenshot& s) { return Pixels(s, off, kBlue) > 0; });
    Keep(shot, main_, L"first-start-powered-off");
    EXPECT_GT(Pixels(shot, off, kBlue), 0) << "\"Off\" in blue";
    EXPECT_EQ(Pixels(shot, Bar(), kGreen), 0);
    EXPECT_EQ(Pixels(shot, Bar(), kRed), 0);
    EXPECT_GT(Pixels(shot, Pin(), kPin0Grey), 0);
    EXPECT_EQ(Pixels(shot, Pin(), kGlyphBackground), 0);

    // The title-bar close: no agent, so no question; what it saves is the defaults and the place.
    PostMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(tidewake_.Wait(10000), 0u);
    const std::wstring settings = program_.SettingsFile();
    EXPECT_EQ(Ini(settings, L"RaiDrive", L"Path"), L"");
    EXPECT_EQ(Ini(settings, L"RaiDrive", L"Run"), L"0");
    EXPECT_EQ(Ini(settings, L"General", L"StayOnTop"), L"0");
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), at.left);
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), at.top);
}

// Powered off, Booting with real ticks, Shutting down; the power button pressed with the space
// bar, as it holds the focus from the start.
TEST_F(Journey, PowerCycleByKeyboard) {
    ASSERT_TRUE(Launch());
    HWND button = Child(L"Power On Linkstation");
    HWND bar = Bar();
    ASSERT_NE(button, nullptr);
    const std::wstring deployed = program_.AgentFolder() + L"\\" + agent::kExecutable;

    support::PressKey(main_, VK_SPACE);
    ASSERT_TRUE(Poll([] { return driver::AgentId() != 0; }));
    EXPECT_TRUE(support::Exists(deployed));
    ASSERT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }));
    HWND booting = Child(L"LinkStation is booting up...");
    ASSERT_NE(booting, nullptr);
    EXPECT_TRUE(Poll([&] { return IsWindowVisible(booting); }, 5000));
    EXPECT_EQ(driver::Maximum(bar), 120);
    EXPECT_TRUE(Poll([&] { return driver::Position(bar) >= 2; }, 5000)) << driver::Position(bar);

    Screenshot shot = Shot(main_, [&](const Screenshot& s) {
        return Pixels(s, bar, kGreen) > 0 && Pixels(s, booting, kWhite) > 0;
    });
    Keep(shot, main_, L"power-cycle-booting");
    EXPECT_GT(Pixels(shot, bar, kGreen), 0) << "the bar fills in green";
    EXPECT_EQ(Pixels(shot, bar, kRed), 0);
    EXPECT_GT(Pixels(shot, booting, kWhite), 0) << "the status text over the bar";
    EXPECT_GT(Pixels(shot, Child(L"Off"), kBlue), 0) << "the indicator waits for the end";

    support::PressKey(main_, VK_SPACE);
    ASSERT_TRUE(Poll([] { return driver::AgentId() == 0; }));
    ASSERT_TRUE(Poll([&] { return driver::Maximum(bar) == 360; }));
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    EXPECT_FALSE(support::Exists(deployed));
    HWND shuttingDown = Child(L"Linkstation is shutting down...");
    ASSERT_NE(shuttingDown, nullptr);
    EXPECT_TRUE(Poll([&] { return IsWindowVisible(shuttingDown); }, 5000));
    const int from = driver::Position(bar);
    EXPECT_TRUE(Poll([&] { return driver::Position(bar) < from; }, 5000));

    shot = Shot(main_, [&](const Screenshot& s) {
        return Pixels(s, bar, kRed) > 0 && Pixels(s, shuttingDown, kWhite) > 0;
    });
    Keep(shot, main_, L"power-cycle-shutting-down");
    EXPECT_GT(Pixels(shot, bar, kRed), 0) << "the bar empties in red";
    EXPECT_EQ(Pixels(shot, bar, kGreen), 0);
    EXPECT_GT(Pixels(shot, shuttingDown, kWhite), 0) << "the status text over the bar";

    Close(Notice::None);
}

// The agent left running by a close answered OK is found by the next start, whose close guard
// and log-off answer then keep the window open.
TEST_F(Journey, RestartWithTheAgentLeftRunning) {
    ASSERT_TRUE(Launch());
    driver::Click(Child(L"Power On Linkstation"));
    ASSERT_TRUE(Poll([&] { return Child(L"Shutdown LinkStation") != nullptr; }));
    const DWORD agent = driver::AgentId();
    ASSERT_NE(agent, 0u);
    driver::Click(Child(L"Close"));
    AnswerNotice(L"Notice", support::kCloseNoticeText, VK_RETURN, L"restart-close-notice");
    EXPECT_EQ(tidewake_.Wait(10000), 0u);
    EXPECT_EQ(driver::AgentId(), agent);

    ASSERT_TRUE(Launch());
    HWND button = nullptr;
    ASSERT_TRUE(Poll([&] { return (button = Child(L"Shutdown LinkStation")) != nullptr; }));
    HWND on = Child(L"On");
    ASSERT_NE(on, nullptr);
    HWND bar = Bar();
    EXPECT_EQ(driver::Position(bar), 100);
    EXPECT_EQ(driver::Maximum(bar), 100);
    EXPECT_FALSE(IsWindowVisible(Child(L"Status")));
    const Screenshot shot = Shot(main_, [&](const Screenshot& s) {
        return Pixels(s, on, kRed) > 0 && Pixels(s, bar, kGreen) > 0;
    });
    Keep(shot, main_, L"restart-powered-on");
    EXPECT_GT(Pixels(shot, on, kRed), 0) << "\"On\" in red";
    const RECT inside = ScreenRect(bar);
    EXPECT_GT(shot.Count(inside, kGreen), (inside.right - inside.left) * 10) << "a full bar";

    // The close guard answered Cancel: the window stays, the agent too.
    PostMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
    AnswerNotice(L"Notice", support::kCloseNoticeText, VK_ESCAPE, L"restart-close-cancelled");
    EXPECT_TRUE(tidewake_.Running());
    EXPECT_TRUE(IsWindowVisible(main_));

    // A log-off asked for while the agent runs, answered Cancel: the log-off is refused.
    DWORD_PTR reply = 99;
    std::thread ask(
        [&] { SendMessageTimeoutW(main_, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 15000, &reply); });
    HWND notice = Window(L"Notice");
    if (notice) support::PressButton(notice, L"Cancel");
    ask.join();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(reply, static_cast<DWORD_PTR>(FALSE));
    EXPECT_TRUE(tidewake_.Running());
    EXPECT_EQ(driver::AgentId(), agent);

    // Shut down from Powered on: the indicator keeps "On" while the bar counts down.
    driver::Click(button);
    ASSERT_TRUE(Poll([] { return driver::AgentId() == 0; }));
    ASSERT_TRUE(Poll([&] { return driver::Maximum(bar) == 360; }));
    EXPECT_EQ(Text(on), L"On");
    Close(Notice::None);
}

// The check box's rectangle overlaps the top-left corner of the RaiDrive button, as the design
// lays them out; the button lies over it, so its border stays whole, also once the box
// repaints. Whole: that corner looks as the Close button's, which nothing overlaps.
TEST_F(Journey, TheRaiDriveButtonKeepsItsBorderWhereTheCheckBoxOverlapsIt) {
    ASSERT_TRUE(Launch());
    HWND box = Child(L"Start RaiDrive automaticaly");
    const RECT button = ScreenRect(Child(L"RaiDrive")), under = ScreenRect(box);
    const RECT other = ScreenRect(Child(L"Close"));
    RECT overlap;
    ASSERT_TRUE(IntersectRect(&overlap, &button, &under));
    ASSERT_EQ(overlap.left, button.left);
    ASSERT_EQ(overlap.top, button.top);
    ASSERT_EQ(button.bottom - button.top, other.bottom - other.top);
    auto whole = [&](const Screenshot& s) {
        for (int dy = 0; dy < overlap.bottom - overlap.top; ++dy)
            for (int dx = 0; dx < overlap.right - overlap.left; ++dx)
                if (s.At({button.left + dx, button.top + dy}) !=
                    s.At({other.left + dx, other.top + dy}))
                    return false;
        return true;
    };
    Screenshot shot = Shot(main_, whole);
    Keep(shot, main_, L"raidrive-button-border");
    EXPECT_TRUE(whole(shot));

    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    shot = Shot(main_, whole);
    Keep(shot, main_, L"raidrive-button-border-after-the-box-repainted");
    EXPECT_TRUE(whole(shot));
    Close(Notice::None);
}

TEST_F(Journey, PathDialogApplyAndCancel) {
    const std::wstring companion = program_ / L"mount.bat";
    support::WriteFile(companion, "@echo off\r\n");
    ASSERT_TRUE(Launch());
    driver::Click(Child(L"RaiDrive"));
    HWND dialog = Window(kPathDialog);
    ASSERT_NE(dialog, nullptr);
    HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), L"") << "no RaiDrive installed";

    // A path that names nothing is refused and the dialog stays.
    const std::wstring nowhere = L"C:\\Program Files\\OpenBoxLab\\RaiDrive\\RaiDrive.exe";
    TypeOver(dialog, edit, nowhere);
    EXPECT_EQ(Text(edit), nowhere);
    Keep(Shot(dialog), dialog, L"path-dialog");
    driver::Click(support::FindChild(dialog, L"Apply"));
    AnswerNotice(L"App not found!",
                 L"Please select or enter the file path to RaiDrive or any alternative!", VK_RETURN,
                 L"path-dialog-app-not-found");
    EXPECT_TRUE(IsWindowVisible(dialog));

    // An existing file is taken.
    TypeOver(dialog, edit, companion);
    driver::Click(support::FindChild(dialog, L"Apply"));
    ASSERT_TRUE(Gone(kPathDialog));

    // Reopened: the new path; typed over and cancelled: the new path again.
    driver::Click(Child(L"RaiDrive"));
    ASSERT_NE(Window(kPathDialog), nullptr);
    EXPECT_EQ(Text(edit), companion);
    TypeOver(dialog, edit, L"C:\\elsewhere.exe");
    driver::Click(support::FindChild(dialog, L"Cancel"));
    ASSERT_TRUE(Gone(kPathDialog));
    driver::Click(Child(L"RaiDrive"));
    ASSERT_NE(Window(kPathDialog), nullptr);
    EXPECT_EQ(Text(edit), companion);
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(Gone(kPathDialog));

    Close(Notice::None);
    EXPECT_EQ(Ini(program_.SettingsFile(), L"RaiDrive", L"Path"), companion);
}

TEST_F(Journey, PinOnAndOff) {
    ASSERT_TRUE(Launch());
    HWND pin = Pin();
    ASSERT_NE(pin, nullptr);
    struct Step {
        bool topmost;
        COLORREF shown, hidden;
        const wchar_t* picture;
    };
    for (const Step& step : {Step{true, kPin1Blue, kPin0Grey, L"pin-on"},
                             Step{false, kPin0Grey, kPin1Blue, L"pin-off"}}) {
        SCOPED_TRACE(forms::Narrow(step.picture));
        driver::Click(pin);
        EXPECT_TRUE(Poll([&] { return driver::Topmost(main_) == step.topmost; }, 5000));
        const Screenshot shot =
            Shot(main_, [&](const Screenshot& s) { return Pixels(s, pin, step.shown) > 0; });
        Keep(shot, main_, step.picture);
        EXPECT_GT(Pixels(shot, pin, step.shown), 0);
        EXPECT_EQ(Pixels(shot, pin, step.hidden), 0);
        EXPECT_EQ(Pixels(shot, pin, kGlyphBackground), 0);
    }
    Close(Notice::None);
}

// The check box ticked by mouse asks for the companion; it, the path and the place survive a
// restart. A settings file that cannot be written keeps the window open with the error box.
TEST_F(Journey, SettingsAndPlaceKeptAcrossARestart) {
    const std::wstring companion = program_ / L"mount.bat";
    support::WriteFile(companion, "@echo off\r\n");
    ASSERT_TRUE(Launch());
    HWND box = Child(L"Start RaiDrive automaticaly");
    driver::Click(box);
    HWND dialog = Window(kPathDialog);
    ASSERT_NE(dialog, nullptr);
    HWND edit = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
    TypeOver(dialog, edit, companion);
    driver::Click(support::FindChild(dialog, L"Apply"));
    ASSERT_TRUE(Gone(kPathDialog));
    EXPECT_TRUE(Checked(box));
    // Dragged by its title bar.
    SetWindowPos(main_, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Close(Notice::None);

    ASSERT_TRUE(Launch());
    box = Child(L"Start RaiDrive automaticaly");
    EXPECT_TRUE(Poll([&] { return Checked(box); }, 5000));
    const RECT at = ScreenRect(main_);
    EXPECT_EQ(at.left, 300);
    EXPECT_EQ(at.top, 200);
    driver::Click(Child(L"RaiDrive"));
    dialog = Window(kPathDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Text(FindWindowExW(dialog, nullptr, L"Edit", nullptr)), companion);
    driver::Click(support::FindChild(dialog, L"Cancel"));
    ASSERT_TRUE(Gone(kPathDialog));

    // A folder where the settings file belongs: the error box, and the window stays.
    const std::wstring settings = program_.SettingsFile();
    fs::remove(settings);
    fs::create_directory(settings);
    driver::Click(Child(L"Close"));
    AnswerNotice(L"Tidewake", L"Unable to write to " + settings + L".", VK_RETURN,
                 L"settings-error-box");
    EXPECT_TRUE(tidewake_.Running());
    EXPECT_TRUE(IsWindowVisible(main_));
    fs::remove(settings);
    Close(Notice::None);
    EXPECT_EQ(Ini(settings, L"RaiDrive", L"Run"), L"1");
}

// Every notice of the power button: the agent missing, the stopper missing and a stopper that
// leaves the agent running. None of them changes the window.
TEST_F(Journey, NoticesOfThePowerButton) {
    const std::wstring data = program_ / L"data";
    fs::remove(program_.Data(agent::kExecutable));
    ASSERT_TRUE(Launch());
    HWND button = Child(L"Power On Linkstation");
    ASSERT_NE(button, nullptr);
    driver::Click(button);
    AnswerNotice(L"Tidewake", L"Executable \"REDodovevar.exe\" is missing!", VK_RETURN,
                 L"notice-agent-missing");
    EXPECT_EQ(Text(button), L"Power On Linkstation");
    EXPECT_EQ(driver::Position(Bar()), 0);
    EXPECT_EQ(driver::Maximum(Bar()), 100);
    EXPECT_EQ(driver::AgentId(), 0u);

    support::CopyInto(support::AgentStageDir() + L"\\" + agent::kExecutable, data);
    driver::Click(button);
    ASSERT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }));
    const DWORD agent = driver::AgentId();
    ASSERT_NE(agent, 0u);

    fs::remove(program_.Data(agent::kStopper));
    driver::Click(button);
    AnswerNotice(L"Tidewake", L"Executable \"anhalten.exe\" is missing!", VK_RETURN,
                 L"notice-stopper-missing");
    EXPECT_EQ(Text(button), L"Shutdown LinkStation");
    EXPECT_EQ(driver::Maximum(Bar()), 120);

    // An agent that the user may not end, and in the stopper's place another program, which is
    // never started: the notice names it, and while it is open the button reads the other
    // mode. The agent the user may end is gone.
    support::TempDir elsewhere;
    support::Process guarded = support::StartAgentCopy(elsewhere.Path(), agent::kExecutable, true);
    fs::copy_file(support::ExeDir() + L"\\do_nothing.exe", program_.Data(agent::kStopper));
    driver::Click(button);
    HWND notice = Window(L"Tidewake");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    AnswerNotice(L"Tidewake",
                 L"\"" + data +
                     L"\\anhalten.exe\" is not the stopper shipped with this Tidewake, "
                     L"so it was not started!",
                 VK_RETURN, L"notice-not-stopped");
    EXPECT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }, 5000));
    EXPECT_EQ(driver::AgentId(), guarded.Id());
    EXPECT_NE(driver::AgentId(), agent);
    EXPECT_EQ(driver::Maximum(Bar()), 120);

    driver::Click(Child(L"Close"));
    AnswerNotice(L"Notice", support::kCloseNoticeText, VK_RETURN, L"notice-close");
    EXPECT_EQ(tidewake_.Wait(10000), 0u);
}

}  // namespace
