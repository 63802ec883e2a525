// The shipped Tidewake.exe started more than once and with switches, watched from outside: one
// instance per session, presses handed over, the exit codes, the error box, and the
// notification-area icon gone with the program.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>

#include "Driver.h"
#include "Forms.h"
#include "Guards.h"
#include "MyFunctions.h"
#include "Screenshot.h"
#include "Support.h"

using driver::FindWindowOf;
using driver::Poll;
using support::InShell;

namespace {

constexpr wchar_t kShutdown[] = L"Shutdown LinkStation";

// Windows of that process with the main window's caption, hidden ones too.
int MainWindowsOf(DWORD pid) {
    struct Count {
        DWORD pid;
        int n;
    } c{pid, 0};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* c = reinterpret_cast<Count*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == c->pid && driver::Text(h) == driver::kMainCaption) ++c->n;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&c));
    return c.n;
}

// The main window of that process whether shown or not.
HWND MainWindowOf(DWORD pid) {
    HWND found = nullptr;
    Poll([&] {
        found = nullptr;
        for (HWND h = FindWindowW(nullptr, driver::kMainCaption); h;
             h = FindWindowExW(nullptr, h, nullptr, driver::kMainCaption)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == pid) found = h;
        }
        return found != nullptr;
    });
    return found;
}

class DailyEndToEnd : public testing::Test {
protected:
    support::Process Start(const std::wstring& args) const {
        return support::Process(program_ / L"Tidewake.exe", program_.Folder(), nullptr, args);
    }
    // A second start: it must end with that code and never show a main window of its own.
    void StartAndExpectExit(const std::wstring& args, DWORD code) const {
        support::Process second = Start(args);
        ASSERT_NE(second.Id(), 0u);
        bool windowSeen = false;
        Poll([&] {
            windowSeen = windowSeen || MainWindowsOf(second.Id()) > 0;
            return !second.Running();
        });
        EXPECT_EQ(second.Wait(), code) << forms::Narrow(args);
        EXPECT_FALSE(windowSeen) << forms::Narrow(args);
    }
    // Ends the program at the end of a test, answering the close guard if it asks.
    static void Close(const support::Process& tidewake, HWND main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND notice = nullptr;
        Poll([&] {
            return !tidewake.Running() || (notice = FindWindowOf(tidewake.Id(), L"Notice"));
        });
        if (notice) support::PressButton(notice, L"OK");
        EXPECT_EQ(tidewake.Wait(15000), 0u);
    }

    driver::StagedProgram program_;
};

// The text of a message box: the child that lists the program's syntax.
HWND MessageOf(HWND box) {
    HWND found = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child && !found;
         child = GetWindow(child, GW_HWNDNEXT))
        if (support::Text(child).find(L"Tidewake.exe [") != std::wstring::npos) found = child;
    return found;
}

// The height of a line of the message font, which message boxes use.
int LineHeight() {
    NONCLIENTMETRICSW metrics{sizeof metrics};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectedObject selected(dc.get(), font.get());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    return tm.tmHeight;
}

}  // namespace

TEST_F(DailyEndToEnd, ASecondStartBringsTheFirstForwardAndEnds) {
    support::Process first;
    HWND main = program_.Launch(first);
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Poll([&] { return IsIconic(main); }));

    StartAndExpectExit(L"", 0);
    EXPECT_TRUE(Poll([&] { return !IsIconic(main) && GetForegroundWindow() == main; }));
    EXPECT_EQ(MainWindowsOf(first.Id()), 1);
    Close(first, main);
}

TEST_F(DailyEndToEnd, SwitchesGoToTheRunningInstance) {
    support::Process first;
    HWND main = program_.Launch(first);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Poll([&] { return support::FindChild(main, L"Power On Linkstation"); }));

    StartAndExpectExit(L"/shutdown", 0);
    StartAndExpectExit(L"/POWERON", 0);
    EXPECT_TRUE(Poll([&] { return support::FindChild(main, kShutdown) && driver::AgentId(); }));
    const DWORD agent = driver::AgentId();
    StartAndExpectExit(L"-poweron", 0);
    StartAndExpectExit(L"/minimized", 0);
    EXPECT_EQ(driver::AgentId(), agent);
    EXPECT_TRUE(support::FindChild(main, kShutdown));

    StartAndExpectExit(L"/status", 0);
    StartAndExpectExit(L"-Shutdown", 0);
    EXPECT_TRUE(Poll(
        [&] { return support::FindChild(main, L"Power On LinkStation") && !driver::AgentId(); }));
    StartAndExpectExit(L"/status", 1);
    EXPECT_EQ(MainWindowsOf(first.Id()), 1);
    Close(first, main);
}

TEST_F(DailyEndToEnd, WithoutAnInstanceAPressStartsMinimisedAndActs) {
    support::Process tidewake = Start(L"/poweron");
    HWND main = MainWindowOf(tidewake.Id());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Poll([&] { return support::FindChild(main, kShutdown) && driver::AgentId(); }));
    EXPECT_TRUE(IsIconic(main));
    Close(tidewake, main);
}

TEST_F(DailyEndToEnd, WithoutAnInstanceAShutdownStartsMinimisedAndStopsTheAgent) {
    support::Process agent = support::StartAgentCopy(program_.AgentFolder());
    support::Process tidewake = Start(L"/shutdown");
    HWND main = MainWindowOf(tidewake.Id());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Poll(
        [&] { return support::FindChild(main, L"Power On LinkStation") && !driver::AgentId(); }));
    EXPECT_TRUE(IsIconic(main));
    Close(tidewake, main);
}

TEST_F(DailyEndToEnd, StatusTellsWhetherTheAgentRuns) {
    StartAndExpectExit(L"/status", 1);
    support::Process agent = support::StartAgentCopy(program_.AgentFolder());
    StartAndExpectExit(L"-STATUS", 0);
}

// The box says what is wrong, lists the switches in columns without wrapping a line, and does
// nothing else.
TEST_F(DailyEndToEnd, ABadCommandLineShowsWhatIsWrongAndTheSwitchesAndDoesNothingElse) {
    struct Case {
        const wchar_t* args;
        const wchar_t* says;
    };
    const Case cases[] = {
        {L"/poweron /bogus", L"Unknown command line switch: /bogus"},
        {L"/status /minimized", L"/status and /minimized cannot be used together."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(forms::Narrow(c.args));
        support::Process tidewake = Start(c.args);
        HWND box = driver::WaitForWindow(tidewake.Id(), L"Tidewake");
        ASSERT_NE(box, nullptr);
        const std::wstring text = support::ChildTexts(box);
        EXPECT_NE(text.find(c.says), std::wstring::npos) << forms::Narrow(text);
        for (const wchar_t* part : {L"/poweron", L"/shutdown", L"/minimized", L"/status"})
            EXPECT_NE(text.find(part), std::wstring::npos) << forms::Narrow(part);
        // As tall as its lines: none of them wrapped.
        HWND message = MessageOf(box);
        ASSERT_NE(message, nullptr);
        const std::wstring said = support::Text(message);
        RECT area{};
        GetClientRect(message, &area);
        EXPECT_EQ(area.bottom, LineHeight() * (1 + std::count(said.begin(), said.end(), L'\n')))
            << forms::Narrow(said);
        driver::Screenshot::Of(box).Save(std::wstring(L"bad-command-line-") +
                                         (c.args[1] == L'p' ? L"unknown" : L"combination"));
        SendMessageW(support::FindChild(box, L"OK"), BM_CLICK, 0, 0);
        EXPECT_EQ(tidewake.Wait(), 87u);
    }
    EXPECT_FALSE(support::Exists(program_ / L"data\\TidewakeSettings.ini"));
    EXPECT_FALSE(support::Exists(program_.AgentFolder()));
    EXPECT_EQ(driver::AgentId(), 0u);
}

TEST_F(DailyEndToEnd, TheIconLivesAndEndsWithTheProgram) {
    support::WriteFile(program_ / L"data\\TidewakeSettings.ini", "[General]\r\nTray=1\r\n");
    support::Process tidewake = Start(L"/minimized");
    HWND main = MainWindowOf(tidewake.Id());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Poll([&] { return InShell(main); }));
    // Hidden in the notification area once its first activation has run.
    EXPECT_TRUE(Poll([&] { return support::Exists(program_.AgentFolder() + L"\\nasexo.ini"); }));
    EXPECT_TRUE(Poll([&] { return !IsWindowVisible(main) && IsIconic(main); }));

    StartAndExpectExit(L"", 0);
    EXPECT_TRUE(Poll([&] { return IsWindowVisible(main) && !IsIconic(main); }));
    Close(tidewake, main);
    EXPECT_FALSE(InShell(main));
}
