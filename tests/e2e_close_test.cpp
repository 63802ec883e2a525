// Tidewake.exe closed from outside while the agent runs: the notice is answered in the program's
// own process, the agent stays, and the next start finds the place and the pin as they were left.
#include <gtest/gtest.h>

#include "Driver.h"
#include "MyFunctions.h"
#include "Support.h"

using driver::FindWindowOf;
using driver::Poll;
using driver::Topmost;

namespace {

using driver::kAgent;

class CloseEndToEnd : public testing::Test {
protected:
    void SetUp() override { support::StageAgentCopy(AgentFolder()); }
    std::wstring AgentFolder() const { return program_.AgentFolder(); }

    // Starts the program and waits for its first activation, which shows the running agent.
    HWND Launch(support::Process& tidewake) {
        HWND main = program_.Launch(tidewake);
        EXPECT_TRUE(
            Poll([&] { return main && support::FindChild(main, L"Shutdown LinkStation"); }));
        return main;
    }

    // Closes the main window and answers the notice with OK from outside.
    void CloseAnsweringOk(const support::Process& tidewake, HWND main) {
        PostMessageW(main, WM_CLOSE, 0, 0);
        HWND notice = nullptr;
        ASSERT_TRUE(Poll([&] { return (notice = FindWindowOf(tidewake.Id(), L"Notice")); }));
        EXPECT_EQ(support::ChildTexts(notice),
                  std::wstring(support::kCloseNoticeText) + L"|OK|Cancel");
        HWND ok = support::FindChild(notice, L"OK");
        ASSERT_NE(ok, nullptr);
        SendMessageW(ok, BM_CLICK, 0, 0);
        EXPECT_EQ(tidewake.Wait(15000), 0u);
    }

    driver::StagedProgram program_;
};

}  // namespace

TEST_F(CloseEndToEnd, ClosingWithTheAgentRunningKeepsItAndTheNextStartRestoresTheWindow) {
    support::Process agent(AgentFolder() + L"\\" + kAgent, AgentFolder());
    ASSERT_TRUE(Poll([&] { return GetProcessIdByName(kAgent) != 0; }));

    support::Process tidewake;
    HWND main = Launch(tidewake);
    ASSERT_NE(main, nullptr);

    // Too close to the corner: saved as it is, brought back inside the margins at the next start.
    SetWindowPos(main, nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND pin = FindWindowExW(main, nullptr, L"TidewakeSpeedButton", nullptr);
    ASSERT_NE(pin, nullptr);
    PostMessageW(pin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(pin, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(Poll([&] { return Topmost(main); }));

    CloseAnsweringOk(tidewake, main);
    EXPECT_TRUE(agent.Running());
    EXPECT_EQ(ReadRegInteger(L"TidewakeRemote\\", L"Left", -1), 5);
    EXPECT_EQ(ReadRegInteger(L"TidewakeRemote\\", L"Top", -1), 7);
    const std::wstring settings = program_ / L"data\\TidewakeSettings.ini";
    ASSERT_TRUE(support::Exists(settings));
    wchar_t value[16] = L"";
    GetPrivateProfileStringW(L"General", L"StayOnTop", L"", value, 16, settings.c_str());
    EXPECT_STREQ(value, L"1");

    support::Process again;
    main = Launch(again);
    ASSERT_NE(main, nullptr);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 25);
    EXPECT_TRUE(Poll([&] { return Topmost(main); }));

    CloseAnsweringOk(again, main);
    EXPECT_TRUE(agent.Running());
}
