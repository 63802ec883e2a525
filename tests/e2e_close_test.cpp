// Tidewake.exe closed from outside while the agent runs: the notice is answered in the program's
// own process, the agent stays, and the next start finds the place and the pin as they were left.
#include <gtest/gtest.h>

#include "EndToEnd.h"
#include "MyFunctions.h"
#include "Settings.h"
#include "Support.h"

using driver::Poll;
using driver::Topmost;

namespace {

class CloseEndToEnd : public EndToEnd {
protected:
    void SetUp() override { support::StageAgentCopy(AgentFolder()); }
    std::wstring AgentFolder() const { return program_.AgentFolder(); }

    // Starts the program and waits for its first activation, which shows the running agent.
    bool LaunchWithTheAgent() {
        return Launch() && Poll([&] { return support::FindChild(main_, L"Shutdown LinkStation"); });
    }
};

}  // namespace

TEST_F(CloseEndToEnd, ClosingWithTheAgentRunningKeepsItAndTheNextStartRestoresTheWindow) {
    support::Process agent(AgentFolder() + L"\\" + agent::kExecutable, AgentFolder());
    ASSERT_TRUE(Poll([&] { return GetProcessIdByName(agent::kExecutable) != 0; }));

    ASSERT_TRUE(LaunchWithTheAgent());

    // Too close to the corner: saved as it is, brought back inside the margins at the next start.
    SetWindowPos(main_, nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND pin = FindWindowExW(main_, nullptr, L"TidewakeSpeedButton", nullptr);
    ASSERT_NE(pin, nullptr);
    PostMessageW(pin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(pin, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(Poll([&] { return Topmost(main_); }));

    Close(Notice::Ok);
    EXPECT_TRUE(agent.Running());
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 5);
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), 7);
    const std::wstring settings = program_.SettingsFile();
    ASSERT_TRUE(support::Exists(settings));
    wchar_t value[16] = L"";
    GetPrivateProfileStringW(L"General", L"StayOnTop", L"", value, 16, settings.c_str());
    EXPECT_STREQ(value, L"1");

    ASSERT_TRUE(LaunchWithTheAgent());
    RECT r;
    GetWindowRect(main_, &r);
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 25);
    EXPECT_TRUE(Poll([&] { return Topmost(main_); }));

    Close(Notice::Ok);
    EXPECT_TRUE(agent.Running());
}
