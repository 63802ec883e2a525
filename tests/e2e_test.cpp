// Tidewake.exe from a copy of the program folder, driven from outside by window messages, with
// the stand-in agent in its data folder and a private agent folder.
#include "Forms.h"
#include "Support.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kCaption[] = L"Tidewake  v1.0 R0 Build 2";
constexpr wchar_t kAgent[] = L"REDodovevar.exe";

bool Poll(const std::function<bool()>& done, DWORD ms = 15000) {
    for (DWORD waited = 0; !done(); waited += 50) {
        if (waited > ms) return false;
        Sleep(50);
    }
    return true;
}

DWORD AgentId() {
    DWORD id = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W e{sizeof e};
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
        if (_wcsicmp(e.szExeFile, kAgent) == 0) id = e.th32ProcessID;
    CloseHandle(snap);
    return id;
}

std::wstring Text(HWND w) {
    wchar_t text[256] = L"";
    GetWindowTextW(w, text, 256);
    return text;
}

// A child's place in its parent's client area.
RECT ClientRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int Position(HWND bar) {
    return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}

int Maximum(HWND bar) {
    return static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        support::KillAll(kAgent);
        support::DeleteUserKey(L"TidewakeRemote");
        fs::copy(support::DistDir(), program_.Path(), fs::copy_options::recursive);
        for (const wchar_t* file : {kAgent, L"nasdmn.dll", L"nasexo.dll", L"nasexo.ini"})
            support::CopyInto(support::AgentStageDir() + L"\\" + file, program_ / L"data");
    }
    void TearDown() override {
        support::KillAll(kAgent);
        support::DeleteUserKey(L"TidewakeRemote");
    }

    support::TempDir program_;
    support::TempDir appData_;
    // The controller inherits it and deploys the agent below it.
    support::ScopedEnv env_{L"AppData", appData_.Path().c_str()};
};

}  // namespace

TEST_F(EndToEnd, PowerButtonStartsAndStopsTheAgent) {
    support::Process tidewake(program_ / L"Tidewake.exe", program_.Path());
    HWND main = nullptr;
    ASSERT_TRUE(Poll([&] {
        main = FindWindowW(nullptr, kCaption);
        return main && IsWindowVisible(main);
    }));
    // The first activation has deployed the support files.
    ASSERT_TRUE(Poll([&] { return support::Exists(appData_ / L"Tidewake\\nasexo.ini"); }));

    RECT client;
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 327);
    EXPECT_EQ(client.bottom, 153);
    struct Place {
        const wchar_t* text;
        RECT at;  // labels size themselves to their text: their right and bottom edges vary
        bool label;
    };
    const Place places[] = {
        {L"Power On Linkstation", {7, 64, 321, 105}, false},
        {L"Start RaiDrive automaticaly", {8, 112, 201, 129}, false},
        {L"RaiDrive", {192, 118, 257, 143}, false},
        {L"Close", {264, 118, 321, 143}, false},
        {L"Linkstation seems to be powered", {12, 8, 0, 0}, true},
        {L"Off", {176, 8, 0, 0}, true},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(forms::Narrow(p.text));
        HWND w = support::FindChild(main, p.text);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(IsWindowVisible(w));
        const RECT r = ClientRect(w);
        EXPECT_EQ(r.left, p.at.left);
        EXPECT_EQ(r.top, p.at.top);
        if (!p.label) {
            EXPECT_EQ(r.right, p.at.right);
            EXPECT_EQ(r.bottom, p.at.bottom);
        }
    }
    HWND bar = FindWindowExW(main, nullptr, PROGRESS_CLASSW, nullptr);
    ASSERT_NE(bar, nullptr);
    const RECT barAt = ClientRect(bar);
    EXPECT_EQ(barAt.left, 8);
    EXPECT_EQ(barAt.top, 32);
    EXPECT_EQ(barAt.right, 321);
    EXPECT_EQ(barAt.bottom, 57);
    EXPECT_EQ(Position(bar), 0);
    EXPECT_EQ(Maximum(bar), 100);
    HWND status = support::FindChild(main, L"Status");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(IsWindowVisible(status));
    HWND button = support::FindChild(main, L"Power On Linkstation");
    GUITHREADINFO gui{sizeof gui};
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, button);

    // Power on: the agent is deployed and started, and the real timer fills the bar.
    const std::wstring deployed = appData_ / L"Tidewake\\REDodovevar.exe";
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([] { return AgentId() != 0; }));
    EXPECT_TRUE(support::Exists(deployed));
    ASSERT_TRUE(Poll([&] { return Text(button) == L"Shutdown LinkStation"; }));
    EXPECT_EQ(Maximum(bar), 120);
    EXPECT_TRUE(Poll([&] { return Position(bar) >= 2; }, 5000)) << Position(bar);
    EXPECT_EQ(Text(support::FindChild(main, L"Off")), L"Off") << "the indicator waits";

    // Shutdown: the stopper ends the agent, the deployed copy goes, the bar counts down.
    PostMessageW(button, BM_CLICK, 0, 0);
    ASSERT_TRUE(Poll([] { return AgentId() == 0; }));
    ASSERT_TRUE(Poll([&] { return Maximum(bar) == 360; }));
    EXPECT_EQ(Text(button), L"Power On LinkStation");
    EXPECT_FALSE(support::Exists(deployed));
    EXPECT_TRUE(support::Exists(appData_ / L"Tidewake\\nasexo.ini"));
    const int start = Position(bar);
    EXPECT_LE(start, 360);
    EXPECT_GT(start, 350);
    EXPECT_TRUE(Poll([&] { return Position(bar) < start; }, 5000));

    // No agent runs, so the window closes without asking.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(tidewake.Wait(10000), 0u);
}
