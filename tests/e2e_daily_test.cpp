// The shipped Tidewake.exe started more than once and with switches, watched from outside: one
// instance per session, presses handed over, the exit codes, the error box, and the
// notification-area icon gone with the program.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>

#include "Driver.h"
#include "EndToEnd.h"
#include "Forms.h"
#include "Guards.h"
#include "Loopback.h"
#include "MyFunctions.h"
#include "Screenshot.h"
#include "SlowStopper.h"
#include "Support.h"

#include <filesystem>
#include <optional>

using driver::FindWindowOf;
using driver::Poll;
using support::InShell;

namespace {

constexpr wchar_t kShutdown[] = L"Shutdown LinkStation";

// Main windows of that process, hidden ones too.
size_t MainWindowsOf(DWORD pid) {
    return support::WindowsOf(pid, driver::kMainCaption, true).size();
}

// The notices and boxes that process shows (one closed may linger hidden for a while).
size_t NoticesOf(DWORD pid) {
    return support::WindowsOf(pid, L"Tidewake").size();
}

// The main window of that process whether shown or not.
HWND MainWindowOf(DWORD pid) {
    std::vector<HWND> found;
    Poll([&] { return !(found = support::WindowsOf(pid, driver::kMainCaption, true)).empty(); });
    return found.empty() ? nullptr : found.back();
}

// The taskbar entry of that process, once there is exactly one.
HWND EntryOf(DWORD pid) {
    std::vector<HWND> entries;
    Poll([&] { return (entries = support::TaskbarEntries(pid)).size() == 1; });
    return entries.size() == 1 ? entries[0] : nullptr;
}

// Minimised as a whole: the entry stays on the taskbar, the window goes.
bool Minimised(HWND entry, HWND main_) {
    return IsIconic(entry) && IsWindowVisible(entry) && !IsWindowVisible(main_);
}

class DailyEndToEnd : public EndToEnd {
protected:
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
    // The controller built to trust the test stopper, which stands in the stopper's place and
    // waits while its hold file lies beside it.
    void UseTestStopper() const {
        program_.UseTestStopper();
        support::WriteFile(Hold(), "");
    }
    std::wstring Hold() const { return program_.Data(kSlowStopperHold); }
    bool StopperStarted() const { return support::Exists(program_.Data(kSlowStopperNote)); }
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
    ASSERT_TRUE(Launch());
    const HWND entry = EntryOf(tidewake_.Id());
    PostMessageW(main_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(Poll([&] { return Minimised(entry, main_); }));

    StartAndExpectExit(L"", 0);
    EXPECT_TRUE(Poll([&] {
        return !IsIconic(entry) && IsWindowVisible(main_) && GetForegroundWindow() == main_;
    }));
    EXPECT_EQ(MainWindowsOf(tidewake_.Id()), 1u);
    Close(Notice::None);
}

TEST_F(DailyEndToEnd, TheTaskbarShowsOneEntryCalledTidewakeThatMinimisesAndRestoresTheWindow) {
    ASSERT_TRUE(Launch());
    const HWND entry = EntryOf(tidewake_.Id());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(driver::Text(entry), L"Tidewake");
    EXPECT_EQ(GetWindow(main_, GW_OWNER), entry);
    RECT size;
    GetWindowRect(entry, &size);
    EXPECT_TRUE(IsRectEmpty(&size)) << "only its taskbar button shows";

    // Owned by the entry, the window can still be pinned on top of all others, and unpinned.
    const HWND pin = FindWindowExW(main_, nullptr, L"TidewakeSpeedButton", nullptr);
    driver::Click(pin);
    EXPECT_TRUE(Poll([&] { return driver::Topmost(main_); }));
    driver::Click(pin);
    EXPECT_TRUE(Poll([&] { return !driver::Topmost(main_); }));

    // As the taskbar button does.
    PostMessageW(entry, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(Poll([&] { return Minimised(entry, main_); }));
    EXPECT_EQ(support::TaskbarEntries(tidewake_.Id()), std::vector<HWND>{entry});
    PostMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(Poll([&] {
        return !IsIconic(entry) && IsWindowVisible(main_) && GetForegroundWindow() == main_;
    }));

    Close(Notice::None);
}

TEST_F(DailyEndToEnd, SwitchesGoToTheRunningInstance) {
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(Poll([&] { return support::FindChild(main_, L"Power On Linkstation"); }));

    StartAndExpectExit(L"/shutdown", 0);
    StartAndExpectExit(L"/POWERON", 0);
    EXPECT_TRUE(Poll([&] { return support::FindChild(main_, kShutdown) && driver::AgentId(); }));
    const DWORD agent = driver::AgentId();
    StartAndExpectExit(L"-poweron", 0);
    StartAndExpectExit(L"/minimized", 0);
    EXPECT_EQ(driver::AgentId(), agent);
    EXPECT_TRUE(support::FindChild(main_, kShutdown));

    StartAndExpectExit(L"/status", 0);
    StartAndExpectExit(L"-Shutdown", 0);
    EXPECT_TRUE(Poll(
        [&] { return support::FindChild(main_, L"Power On LinkStation") && !driver::AgentId(); }));
    StartAndExpectExit(L"/status", 1);
    EXPECT_EQ(MainWindowsOf(tidewake_.Id()), 1u);
    Close(Notice::None);
}

TEST_F(DailyEndToEnd, WithoutAnInstanceAPressStartsMinimisedAndActs) {
    tidewake_ = Start(L"/poweron");
    main_ = MainWindowOf(tidewake_.Id());
    ASSERT_NE(main_, nullptr);
    EXPECT_TRUE(Poll([&] { return support::FindChild(main_, kShutdown) && driver::AgentId(); }));
    EXPECT_TRUE(Minimised(EntryOf(tidewake_.Id()), main_));
    Close(Notice::Ok);
}

TEST_F(DailyEndToEnd, WithoutAnInstanceAShutdownStartsMinimisedAndStopsTheAgent) {
    support::Process agent = support::StartAgentCopy(program_.AgentFolder());
    tidewake_ = Start(L"/shutdown");
    main_ = MainWindowOf(tidewake_.Id());
    ASSERT_NE(main_, nullptr);
    EXPECT_TRUE(Poll(
        [&] { return support::FindChild(main_, L"Power On LinkStation") && !driver::AgentId(); }));
    EXPECT_TRUE(Minimised(EntryOf(tidewake_.Id()), main_));
    Close(Notice::None);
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
        tidewake_ = Start(c.args);
        HWND box = driver::WaitForWindow(tidewake_.Id(), L"Tidewake");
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
        EXPECT_EQ(tidewake_.Wait(), 87u);
    }
    EXPECT_FALSE(support::Exists(program_.SettingsFile()));
    EXPECT_FALSE(support::Exists(program_.AgentFolder()));
    EXPECT_EQ(driver::AgentId(), 0u);
}

TEST_F(DailyEndToEnd, TheIconLivesAndEndsWithTheProgram) {
    support::WriteFile(program_.SettingsFile(), "[General]\r\nTray=1\r\n");
    tidewake_ = Start(L"/minimized");
    main_ = MainWindowOf(tidewake_.Id());
    ASSERT_NE(main_, nullptr);
    const HWND entry = GetWindow(main_, GW_OWNER);
    EXPECT_TRUE(Poll([&] { return InShell(main_); }));
    // Hidden in the notification area, taskbar entry and all, once its first activation has run.
    EXPECT_TRUE(Poll([&] { return support::Exists(program_.AgentFolder() + L"\\nasexo.ini"); }));
    EXPECT_TRUE(Poll([&] { return !IsWindowVisible(main_) && !IsWindowVisible(entry); }));
    EXPECT_TRUE(support::TaskbarEntries(tidewake_.Id()).empty());

    StartAndExpectExit(L"", 0);
    EXPECT_TRUE(
        Poll([&] { return IsWindowVisible(main_) && IsWindowVisible(entry) && !IsIconic(entry); }));
    Close(Notice::None);
    EXPECT_FALSE(InShell(main_));
}

// A press handed over while the running instance shows a notice is refused with 3 and starts
// nothing; only the notice that was open is ever shown. Coming forward is still taken.
TEST_F(DailyEndToEnd, APressHandedOverWhileANoticeIsOpenIsRefused) {
    std::filesystem::remove(program_.Data(agent::kExecutable));
    ASSERT_TRUE(Launch());
    PostMessageW(support::FindChild(main_, L"Power On Linkstation"), BM_CLICK, 0, 0);
    HWND notice = driver::WaitForWindow(tidewake_.Id(), L"Tidewake");
    ASSERT_NE(notice, nullptr);

    StartAndExpectExit(L"/poweron", 3);
    StartAndExpectExit(L"/shutdown", 3);
    StartAndExpectExit(L"", 0);
    EXPECT_FALSE(Poll([&] { return NoticesOf(tidewake_.Id()) > 1; }, 2000));
    EXPECT_EQ(driver::AgentId(), 0u);
    support::PressButton(notice, L"OK");
    ASSERT_TRUE(Poll([&] { return !IsWindowVisible(notice); }));
    EXPECT_FALSE(Poll([&] { return NoticesOf(tidewake_.Id()) > 0; }, 2000));
    EXPECT_EQ(driver::AgentId(), 0u);
    Close(Notice::None);
}

// A press handed over while a stop waits for the stopper (an agent that the user may not end,
// a stopper held for as long as the test needs) is refused with 3; the stop then ends as it
// would have, and nothing was started meanwhile.
TEST_F(DailyEndToEnd, APressHandedOverDuringAStopIsRefused) {
    UseTestStopper();
    support::Process guarded =
        support::StartAgentCopy(program_.AgentFolder(), agent::kExecutable, true);
    ASSERT_TRUE(Launch());
    HWND button = nullptr;
    ASSERT_TRUE(Poll([&] { return (button = support::FindChild(main_, kShutdown)) != nullptr; }));
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([&] { return StopperStarted(); }));

    StartAndExpectExit(L"/poweron", 3);
    StartAndExpectExit(L"/shutdown", 3);
    DeleteFileW(Hold().c_str());
    EXPECT_TRUE(Poll([&] {
        return driver::Text(button) == L"Power On LinkStation" && !guarded.Running() &&
               driver::Maximum(FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr)) == 360;
    }));
    EXPECT_EQ(driver::AgentId(), 0u);
    EXPECT_EQ(NoticesOf(tidewake_.Id()), 0u);
    Close(Notice::None);
}

// Another program that holds the instance name, zero-filled or with a window of its own
// published there, neither keeps Tidewake from starting nor receives anything; later starts hand
// over to Tidewake.
TEST_F(DailyEndToEnd, ANameHeldByAnotherProgramStopsNothing) {
    static int received = 0;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_COPYDATA) ++received;
        return DefWindowProcW(w, msg, wp, lp);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Decoy";
    RegisterClassW(&wc);
    const HWND decoy = CreateWindowExW(0, L"Decoy", driver::kMainCaption, WS_OVERLAPPED, 0, 0, 10,
                                       10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(decoy, nullptr);
    for (bool publishes : {false, true}) {
        SCOPED_TRACE(publishes ? "its own window published" : "zero-filled");
        const UniqueHandle held(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                   4096, L"Local\\Tidewake.Controller"));
        ASSERT_TRUE(held);
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        if (publishes) {
            auto* view =
                static_cast<std::uint64_t*>(MapViewOfFile(held.get(), FILE_MAP_WRITE, 0, 0, 16));
            view[0] = GetCurrentProcessId();
            view[1] = reinterpret_cast<std::uint64_t>(decoy);
            UnmapViewOfFile(view);
        }
        // The decoy is not the program: its messages are handled while Tidewake would send.
        tidewake_ = Start();
        ASSERT_TRUE(support::PumpUntil(
            [&] { return (main_ = FindWindowOf(tidewake_.Id(), driver::kMainCaption)) != nullptr; },
            std::chrono::seconds(15)));
        support::Process second = Start(L"/poweron");
        ASSERT_TRUE(support::PumpUntil([&] { return !second.Running(); }));
        EXPECT_EQ(second.Wait(), 0u);
        EXPECT_TRUE(
            Poll([&] { return support::FindChild(main_, kShutdown) && driver::AgentId(); }));
        EXPECT_EQ(received, 0);
        Close(Notice::Ok);
        support::KillAll(agent::kExecutable);
    }
    DestroyWindow(decoy);
}

// The agent ended by anything else while the window shows "On": the shutdown wait runs, as after
// a stop, with no notice. No timer runs while "On": only the watch on the agent can tell.
TEST_F(DailyEndToEnd, AnAgentEndedFromOutsideStartsTheShutdownWait) {
    support::Process agent = support::StartAgentCopy(program_.AgentFolder());
    ASSERT_TRUE(Launch());
    HWND button = nullptr;
    ASSERT_TRUE(Poll([&] { return (button = support::FindChild(main_, kShutdown)) != nullptr; }));
    HWND bar = FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr);
    support::KillAll(agent::kExecutable);
    EXPECT_TRUE(Poll([&] {
        return driver::Text(button) == L"Power On LinkStation" && driver::Maximum(bar) == 360 &&
               support::FindChild(main_, L"Linkstation is shutting down...");
    }));
    EXPECT_FALSE(support::Exists(program_.AgentFolder() + L"\\" + agent::kExecutable));
    EXPECT_EQ(NoticesOf(tidewake_.Id()), 0u);
    Close(Notice::None);
}

// /status with a LinkStation address: 0 only while the agent runs and the disk answers, 2 while
// the agent runs and it does not, 1 without an agent.
TEST_F(DailyEndToEnd, StatusAsksTheDiskWhenAnAddressIsSet) {
    const support::Loopback disk;
    struct Case {
        const char* name;
        bool agentRuns;
        bool listens;
        DWORD code;
    };
    for (const Case& c :
         {Case{"agent, disk answers", true, true, 0}, Case{"agent, port closed", true, false, 2},
          Case{"no agent, disk answers", false, true, 1}}) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = c.listens ? disk.Port() : support::ClosedPort();
        support::WriteFile(program_.SettingsFile(), "[LinkStation]\r\nHost=127.0.0.1\r\nPort=" +
                                                        std::to_string(port) + "\r\n");
        std::optional<support::Process> agent;
        if (c.agentRuns) agent.emplace(support::StartAgentCopy(program_.AgentFolder()));
        StartAndExpectExit(L"/status", c.code);
        support::KillAll(agent::kExecutable);
    }
}

// A running instance that does not answer (its window's thread held still): the new start ends
// with 4 instead of claiming success.
TEST_F(DailyEndToEnd, AnInstanceThatDoesNotAnswerEndsTheNewStartWith4) {
    ASSERT_TRUE(Launch());
    const UniqueHandle thread(
        OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(main_, nullptr)));
    ASSERT_TRUE(thread);
    ASSERT_NE(SuspendThread(thread.get()), static_cast<DWORD>(-1));
    support::Process second = Start(L"/poweron");
    EXPECT_EQ(second.Wait(30000), 4u);
    ResumeThread(thread.get());
    // The press that was handed over may still come through once the thread runs again.
    Close(Notice::OkIfAsked);
}
