// Tidewake.exe from a copy of the program folder, driven from outside by window messages, with
// the stand-in agent in its data folder and a private agent folder.
#include "Driver.h"
#include "EndToEnd.h"
#include "Forms.h"
#include "Layout.h"
#include "Loopback.h"
#include "Support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using driver::AgentId;
using driver::ClientRect;
using driver::Maximum;
using driver::Poll;
using driver::Position;
using driver::Text;

TEST_F(EndToEnd, PowerButtonStartsAndStopsTheAgent) {
    ASSERT_TRUE(Launch());
    // The first activation has deployed the support files.
    ASSERT_TRUE(Poll([&] { return support::Exists(program_.AgentFolder() + L"\\nasexo.ini"); }));

    RECT client;
    GetClientRect(main_, &client);
    EXPECT_EQ(client.right, layout::kClientWidth);
    EXPECT_EQ(client.bottom, layout::kClientHeight);
    // Found by their text; the bar and the pin have none.
    for (const layout::Place& p : layout::kMainWindow) {
        if (!*p.text) continue;
        SCOPED_TRACE(p.name);
        HWND w = support::FindChild(main_, p.text);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(IsWindowVisible(w) != FALSE, p.shown);
        const RECT r = ClientRect(w);
        layout::ExpectPlaced(p, {r.left, r.top, r.right - r.left, r.bottom - r.top},
                             forms::kDesignDpi);
    }
    HWND bar = FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr);
    ASSERT_NE(bar, nullptr);
    const RECT barAt = ClientRect(bar);
    const forms::TBounds barPlace = layout::Of("ProgressBar1").bounds;
    EXPECT_EQ(barAt.left, barPlace.Left);
    EXPECT_EQ(barAt.top, barPlace.Top);
    EXPECT_EQ(barAt.right, barPlace.Left + barPlace.Width);
    EXPECT_EQ(barAt.bottom, barPlace.Top + barPlace.Height);
    EXPECT_EQ(Position(bar), 0);
    EXPECT_EQ(Maximum(bar), 100);
    HWND button = support::FindChild(main_, L"Power On Linkstation");
    GUITHREADINFO gui{sizeof gui};
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, button);

    // Power on: the agent is deployed and started, and the real timer fills the bar.
    const std::wstring deployed = program_.AgentFolder() + L"\\" + agent::kExecutable;
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([] { return AgentId() != 0; }));
    EXPECT_TRUE(support::Exists(deployed));
    ASSERT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }));
    EXPECT_EQ(Maximum(bar), 120);
    EXPECT_TRUE(Poll([&] { return Position(bar) >= 2; }, 5000)) << Position(bar);
    EXPECT_EQ(Text(support::FindChild(main_, L"Off")), L"Off") << "the indicator waits";

    // Shutdown: the stopper ends the agent, the deployed copy goes, the bar counts down.
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([] { return AgentId() == 0; }));
    ASSERT_TRUE(Poll([&] { return Maximum(bar) == 360; }));
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    EXPECT_FALSE(support::Exists(deployed));
    EXPECT_TRUE(support::Exists(program_.AgentFolder() + L"\\nasexo.ini"));
    const int start = Position(bar);
    EXPECT_LE(start, 360);
    EXPECT_GT(start, 350);
    EXPECT_TRUE(Poll([&] { return Position(bar) < start; }, 5000));

    // No agent runs, so the window closes without asking.
    Close(Notice::None);
}

// From outside: two agents at once, one that the user may not end, and a stopper with the rights
// that takes 700 ms (with the controller built to trust it); then an agent that ends right after
// its start.
TEST_F(EndToEnd, StopIsJudgedWhenTheStopperEndsAndAFailedStartIsReported) {
    support::TempDir first, second;
    support::Process endable = support::StartAgentCopy(first.Path());
    support::Process guarded = support::StartAgentCopy(second.Path(), agent::kExecutable, true);
    program_.UseTestStopper();
    ASSERT_TRUE(Launch());
    HWND button = support::FindChild(main_, L"Shutdown LinkStation");
    ASSERT_NE(button, nullptr) << "both agents count as on";
    HWND bar = FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr);

    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([&] { return Maximum(bar) == 360; }));
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    EXPECT_EQ(driver::FindWindowOf(tidewake_.Id(), L"Tidewake"), nullptr) << "a failure notice";
    EXPECT_FALSE(endable.Running());
    EXPECT_FALSE(guarded.Running());

    // The deployed settings file lacks the agent's name, so the agent ends at once.
    support::WriteFile(program_.AgentFolder() + L"\\nasexo.ini", "[Agent]\r\n");
    PostMessageW(button, BM_CLICK, 0, 0);
    HWND notice = driver::WaitForWindow(tidewake_.Id(), L"Tidewake");
    ASSERT_NE(notice, nullptr);
    const std::wstring text = support::ChildTexts(notice);
    EXPECT_NE(text.find(L"\"REDodovevar.exe\" ended right after its start"), std::wstring::npos)
        << forms::Narrow(text);
    EXPECT_NE(text.find(program_ / L"data"), std::wstring::npos) << forms::Narrow(text);
    support::PressButton(notice, L"OK");
    ASSERT_TRUE(Poll([&] { return !driver::FindWindowOf(tidewake_.Id(), L"Tidewake"); }));
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    EXPECT_EQ(Position(bar), 0);
    EXPECT_EQ(Text(support::FindChild(main_, L"Off")), L"Off");
    EXPECT_EQ(AgentId(), 0u);
    EXPECT_FALSE(support::Exists(program_.AgentFolder() + L"\\" + agent::kExecutable));

    Close(Notice::None);
}

// The stand-in agent also plays the disk, answering two seconds after its start: the boot wait
// ends at that answer instead of after its 120 ticks, and the companion opens once.
TEST_F(EndToEnd, BootWaitEndsWhenTheStandInLinkStationAnswers) {
    const std::string port = std::to_string(support::ClosedPort());
    const std::wstring ini = program_.Data(L"nasexo.ini");
    support::WriteFile(ini, support::ReadFile(ini) + "\r\n[StandIn]\r\nListenPort=" + port +
                                "\r\nBootSeconds=2\r\n");
    const support::Companion companion;
    const std::string companionPath = forms::Narrow(companion.Path());
    support::WriteFile(program_.SettingsFile(), "[RaiDrive]\r\nPath=" + companionPath +
                                                    "\r\nRun=1\r\n[LinkStation]\r\n" +
                                                    "Host=127.0.0.1\r\nPort=" + port + "\r\n");

    ASSERT_TRUE(Launch());
    HWND indicator = support::FindChild(main_, L"Off");
    ASSERT_NE(indicator, nullptr);
    HWND button = support::FindChild(main_, L"Power On Linkstation");
    HWND bar = FindWindowExW(main_, nullptr, PROGRESS_CLASSW, nullptr);
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }));

    // Far less than the 120 ticks the wait would otherwise take.
    ASSERT_TRUE(Poll([&] { return Text(indicator) == L"On"; }, 30000)) << Position(bar);
    EXPECT_EQ(Position(bar), Maximum(bar));
    EXPECT_EQ(Maximum(bar), 120);
    ASSERT_TRUE(Poll([&] { return companion.Running() != 0; }));
    EXPECT_EQ(companion.Running(), 1u);

    // Without the agent the window closes without asking.
    support::KillAll(agent::kExecutable);
    Close(Notice::None);
}
