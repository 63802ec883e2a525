// Living beside the user all day, in-process: the command line's parsing, the commands a later
// start may hand over, the Run value, the window menu's own items and the notification-area
// icon, over the real forms and the real shell.
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>
#include <thread>

#include "Agent.h"
#include "AutoStart.h"
#include "CommandLine.h"
#include "ControllerFixture.h"
#include "DailyUse.h"
#include "IniFile.h"
#include "MyFunctions.h"
#include "SingleInstance.h"
#include "Support.h"
#include "TrayIcon.h"

using namespace forms;
using support::InShell;
using support::PumpUntil;

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring RunValue() {
    wchar_t value[1024] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake", RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

void SetRunValue(const std::wstring& value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RemoveRunValue() {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake");
}

// ---- pure parts ----

TEST(CommandLineParse, SwitchesAndWhatIsRefused) {
    struct Case {
        std::vector<std::wstring> args;
        PowerPress press;
        bool minimized, status;
        std::wstring invalid;
    };
    const Case cases[] = {
        {{}, PowerPress::None, false, false, L""},
        {{L"/poweron"}, PowerPress::PowerOn, false, false, L""},
        {{L"-PowerOn"}, PowerPress::PowerOn, false, false, L""},
        {{L"/SHUTDOWN"}, PowerPress::Shutdown, false, false, L""},
        {{L"-minimized"}, PowerPress::None, true, false, L""},
        {{L"/Status"}, PowerPress::None, false, true, L""},
        {{L"/minimized", L"-shutdown"}, PowerPress::Shutdown, true, false, L""},
        {{L"/poweron", L"/POWERON"}, PowerPress::PowerOn, false, false, L""},
        {{L"/poweron", L"/shutdown"}, PowerPress::None, false, false, L"/shutdown"},
        {{L"/status", L"/minimized"}, PowerPress::None, false, false, L"/minimized"},
        {{L"/poweron", L"-status"}, PowerPress::None, false, false, L"-status"},
        {{L"/minimise"}, PowerPress::None, false, false, L"/minimise"},
        {{L"poweron"}, PowerPress::None, false, false, L"poweron"},
        {{L"/"}, PowerPress::None, false, false, L"/"},
        {{L"--poweron"}, PowerPress::None, false, false, L"--poweron"},
        {{L"/minimized", L"extra"}, PowerPress::None, false, false, L"extra"},
        {{L""}, PowerPress::None, false, false, L""},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.args);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : Narrow(c.args.front()));
        EXPECT_EQ(parsed.invalid, c.invalid);
        if (!c.invalid.empty()) continue;
        EXPECT_EQ(parsed.press, c.press);
        EXPECT_EQ(parsed.minimized, c.minimized);
        EXPECT_EQ(parsed.status, c.status);
    }
}

TEST(CommandLineParse, TheErrorTextNamesTheArgumentAndEverySwitch) {
    const std::wstring text = CommandLineErrorText(L"/bogus");
    EXPECT_NE(text.find(L"/bogus"), std::wstring::npos);
    for (const wchar_t* name : {L"/poweron", L"/shutdown", L"/minimized", L"/status"})
        EXPECT_NE(text.find(name), std::wstring::npos) << Narrow(name);
}

TEST(RemoteCommands, OnlyTheThreeWordsUnderTheTagAreTaken) {
    for (RemoteCommand c : {RemoteCommand::Show, RemoteCommand::PowerOn, RemoteCommand::Shutdown})
        EXPECT_EQ(ReadRemoteCommand(RemoteCommandData(c)), c);

    const COPYDATASTRUCT good = RemoteCommandData(RemoteCommand::PowerOn);
    wchar_t upper[] = L"POWERON", longer[] = L"poweronX", other[] = L"close";
    const COPYDATASTRUCT refused[] = {
        {good.dwData + 1, good.cbData, good.lpData},
        {good.dwData, good.cbData - 2, good.lpData},
        {good.dwData, good.cbData + 2, longer},
        {good.dwData, good.cbData, upper},
        {good.dwData, 10, other},
        {good.dwData, good.cbData, nullptr},
        {good.dwData, 0, good.lpData},
    };
    for (const COPYDATASTRUCT& data : refused)
        EXPECT_EQ(ReadRemoteCommand(data), std::nullopt) << data.cbData;
}

TEST(AutoStartValue, NamesOnlyThatExecutable) {
    const std::wstring exe = L"C:\\Tools\\Tidewake\\Tidewake.exe";
    EXPECT_EQ(AutoStartCommand(exe), L"\"C:\\Tools\\Tidewake\\Tidewake.exe\" /minimized");
    struct Case {
        std::wstring command;
        bool names;
    };
    const Case cases[] = {
        {AutoStartCommand(exe), true},
        {L"\"c:\\tools\\TIDEWAKE\\tidewake.exe\" /minimized", true},
        {L"C:\\Tools\\Tidewake\\Tidewake.exe /minimized", true},
        {L"\"C:\\Other\\Tidewake.exe\" /minimized", false},
        {L"\"C:\\Tools\\Tidewake\\Tidewake.exe", false},
        {L"\"C:\\Tools\\Tidewake\\Tidewake.exe.bak\" /minimized", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoStartNames(c.command, exe), c.names) << Narrow(c.command);
}

TEST(TrayText, StateAndTipFollowTheWindow) {
    EXPECT_EQ(StateShown(false, false, false), PowerState::Off);
    EXPECT_EQ(StateShown(true, true, false), PowerState::Booting);
    EXPECT_EQ(StateShown(true, false, true), PowerState::On);
    EXPECT_EQ(StateShown(false, true, true), PowerState::ShuttingDown);
    // Between waits the indicator decides: a boot that ended without an answer from the disk,
    // and a disk that another PC keeps up.
    EXPECT_EQ(StateShown(true, false, false), PowerState::Off);
    EXPECT_EQ(StateShown(false, false, true), PowerState::On);

    struct Case {
        PowerState state;
        const wchar_t* status;
        int left;
        const wchar_t* tip;
    };
    const Case cases[] = {
        {PowerState::Off, L"Linkstation is shutting down...", 0, L"LinkStation is off"},
        {PowerState::On, L"LinkStation is booting up...", 0, L"LinkStation is on"},
        {PowerState::Booting, L"LinkStation is booting up...", 95,
         L"LinkStation is booting up... 1:35 left"},
        {PowerState::Booting, L"LinkStation is booting up...", 120,
         L"LinkStation is booting up... 2:00 left"},
        {PowerState::ShuttingDown, L"Linkstation is shutting down...", 360,
         L"Linkstation is shutting down... 6:00 left"},
        {PowerState::ShuttingDown, L"Linkstation is shutting down...", 9,
         L"Linkstation is shutting down... 0:09 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayTip(c.state, c.status, c.left), c.tip);
}

TEST(TrayText, EveryStateHasItsSmallIcon) {
    for (PowerState s :
         {PowerState::Off, PowerState::Booting, PowerState::On, PowerState::ShuttingDown})
        EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), TrayIconName(s), IMAGE_ICON, 16, 16, 0),
                  nullptr)
            << Narrow(TrayIconName(s));
}

// ---- on the real main window ----

class Daily : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        RemoveRunValue();
    }
    void TearDown() override {
        daily_.reset();
        RemoveRunValue();
        ControllerFixture::TearDown();
    }

    // The forms as the program entry makes them, hooked, shown and activated.
    void StartWith(const CommandLine& command = {}) {
        Start([&] { daily_ = std::make_unique<DailyUse>(*Form1, command); });
    }
    static void UseTray() { support::WriteFile(SettingsFile(), "[General]\r\nTray=1\r\n"); }
    static HWND Main() { return Form1->Handle(); }

    // The window menu's item with that caption: its command and whether it is checked, as
    // the menu shows them once opened.
    static std::pair<UINT, bool> MenuItem(const std::wstring& caption) {
        HMENU menu = GetSystemMenu(Main(), FALSE);
        SendMessageW(Main(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = L"";
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            if (caption == text)
                return {GetMenuItemID(menu, i),
                        (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0};
        }
        return {0, false};
    }
    static void Choose(const std::wstring& caption) {
        SendMessageW(Main(), WM_SYSCOMMAND, MenuItem(caption).first, 0);
    }
    // What the shell sends for a click on the icon.
    static void TrayMouse(UINT message) {
        SendMessageW(Main(), TrayIcon::kCallbackMessage, TrayIcon::kId, message);
    }
    // A tick of the main window's timer, as Windows delivers it.
    static void Tick(int times = 1) {
        for (int i = 0; i < times; ++i)
            SendMessageW(Main(), WM_TIMER, reinterpret_cast<WPARAM>(&Form1->Timer1), 0);
    }
    static void PressPowerButton() { SendMessageW(Form1->Button1.Handle(), BM_CLICK, 0, 0); }

    std::unique_ptr<DailyUse> daily_;
};

TEST_F(Daily, WindowMenuEndsWithItsOwnItemsBelowASeparator) {
    StartWith();
    HMENU menu = GetSystemMenu(Main(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 5);
    EXPECT_TRUE(GetMenuState(menu, count - 4, MF_BYPOSITION) & MF_SEPARATOR);
    int close = -1;
    for (int i = 0; i < count; ++i)
        if (GetMenuItemID(menu, i) == SC_CLOSE) close = i;
    EXPECT_GE(close, 0);
    EXPECT_LT(close, count - 4);
    for (const wchar_t* caption :
         {L"Start with Windows", L"Show in notification area", L"LinkStation address..."}) {
        EXPECT_NE(MenuItem(caption).first, 0u) << Narrow(caption);
        EXPECT_FALSE(MenuItem(caption).second) << Narrow(caption);
    }
}

TEST_F(Daily, TheAddressItemOpensItsDialogOverTheWindow) {
    StartWith();
    HWND owner = nullptr;
    std::wstring texts;
    support::Answer dialog(L"LinkStation address", [&](HWND w) {
        owner = GetWindow(w, GW_OWNER);
        texts = support::ChildTexts(w);
        support::PressButton(w, L"Cancel");
    });
    Choose(L"LinkStation address...");
    ASSERT_TRUE(dialog.Done());
    EXPECT_EQ(owner, Main());
    EXPECT_EQ(texts, L"Asked to see when the LinkStation is up. An empty host turns this off.|"
                     L"&Host:||&Port:|445|&Test||Cancel|Apply");
    EXPECT_FALSE(support::Exists(SettingsFile()));
}

TEST_F(Daily, StartWithWindowsWritesRecognisesAndRemovesTheRunValue) {
    StartWith();
    const std::wstring ours = L"\"" + support::ExeDir() + L"\\daily_test.exe\" /minimized";

    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), ours);
    EXPECT_TRUE(MenuItem(L"Start with Windows").second);

    // A copy in another folder left its own value: not ours, and checking replaces it.
    SetRunValue(L"\"C:\\Elsewhere\\Tidewake.exe\" /minimized");
    EXPECT_FALSE(MenuItem(L"Start with Windows").second);
    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), ours);

    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), L"<none>");
    EXPECT_FALSE(MenuItem(L"Start with Windows").second);
}

TEST_F(Daily, TheTrayOptionIsSavedOnlyWhenChangedAndShowsTheIcon) {
    StartWith();
    EXPECT_EQ(daily_->Tray(), nullptr);

    Choose(L"Show in notification area");
    ASSERT_NE(daily_->Tray(), nullptr);
    EXPECT_TRUE(InShell(Main()));
    EXPECT_TRUE(MenuItem(L"Show in notification area").second);
    EXPECT_TRUE(TIniFile(SettingsFile()).ReadBool(L"General", L"Tray", false));

    Choose(L"Show in notification area");
    EXPECT_EQ(daily_->Tray(), nullptr);
    EXPECT_FALSE(InShell(Main()));
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString(L"General", L"Tray", L""), L"0");
}

TEST_F(Daily, ASettingsFileThatNeverUsedTheNewOptionsIsSavedAsBefore) {
    StartWith();
    Choose(L"Start with Windows");
    Form1->Close();
    ASSERT_TRUE(Application.Terminated);
    const std::string bytes = support::ReadFile(SettingsFile());
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / 2);
    EXPECT_EQ(text.find(L"Tray"), std::wstring::npos);
    EXPECT_NE(text.find(L"[General]\r\nStayOnTop=0\r\n"), std::wstring::npos);
}

TEST_F(Daily, TrayPictureAndTipFollowThePowerCycle) {
    UseTray();
    StartWith();
    const TrayIcon* tray = daily_->Tray();
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(InShell(Main()));
    EXPECT_EQ(tray->State(), PowerState::Off);
    EXPECT_EQ(tray->Tip(), L"LinkStation is off");

    PressPowerButton();
    EXPECT_EQ(tray->State(), PowerState::Booting);
    EXPECT_EQ(tray->Tip(), L"LinkStation is booting up... 2:00 left");
    Tick(25);
    EXPECT_EQ(tray->Tip(), L"LinkStation is booting up... 1:35 left");
    Tick(95);
    EXPECT_EQ(tray->State(), PowerState::On);
    EXPECT_EQ(tray->Tip(), L"LinkStation is on");

    // With no agent left the stop needs no stopper to succeed.
    support::KillAll(agent::kExecutable);
    PressPowerButton();
    EXPECT_EQ(tray->State(), PowerState::ShuttingDown);
    EXPECT_EQ(tray->Tip(), L"Linkstation is shutting down... 6:00 left");
    Tick(360);
    EXPECT_EQ(tray->State(), PowerState::Off);
    EXPECT_EQ(tray->Tip(), L"LinkStation is off");
    EXPECT_TRUE(InShell(Main()));
}

TEST_F(Daily, ClicksOnTheIconShowAndHideTheWindowAndMinimisingHidesIt) {
    UseTray();
    StartWith();
    SetForegroundWindow(Main());
    ASSERT_TRUE(daily_->InFront());

    TrayMouse(WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(Main()));
    TrayMouse(WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_TRUE(daily_->InFront());

    ShowWindow(Main(), SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Main()); }));
    TrayMouse(WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_FALSE(IsIconic(Main()));
    EXPECT_TRUE(daily_->InFront());
}

TEST_F(Daily, WithoutTheIconMinimisingKeepsTheWindowOnTheTaskbar) {
    StartWith();
    ShowWindow(Main(), SW_MINIMIZE);
    Application.ProcessMessages();
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_TRUE(IsIconic(Main()));
}

TEST_F(Daily, TheIconComesBackAfterTheShellRestartsAndGoesAtTheEnd) {
    UseTray();
    StartWith();
    const HWND main = Main();
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = main;
    gone.uID = TrayIcon::kId;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    ASSERT_FALSE(InShell(main));

    SendMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(InShell(main));

    daily_.reset();
    EXPECT_FALSE(InShell(main));
}

TEST_F(Daily, SessionEndRemovesTheIcon) {
    UseTray();
    StartWith();
    SendMessageW(Main(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(InShell(Main()));
}

// Chooses an item of the next popup menu of this process with the keyboard, as a user would,
// and reports the captions it showed.
class MenuAnswer {
public:
    explicit MenuAnswer(int index)
        : worker_([this, index] {
              HWND popup = nullptr;
              for (int i = 0; i < 200 && !popup; ++i, Sleep(50)) popup = OwnPopup();
              if (!popup) return;
              HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
              for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                  wchar_t text[64] = L"";
                  GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                  captions_ += std::wstring(text) + L"|";
              }
              for (int i = 0; i <= index; ++i) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
              PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
          }) {}
    ~MenuAnswer() {
        if (worker_.joinable()) worker_.join();
    }
    std::wstring Captions() {
        worker_.join();
        return captions_;
    }

private:
    static HWND OwnPopup() {
        HWND found = nullptr;
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                wchar_t cls[16] = L"";
                GetClassNameW(h, cls, 16);
                if (pid != GetCurrentProcessId() || !IsWindowVisible(h) ||
                    wcscmp(cls, L"#32768") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(p) = h;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }
    std::wstring captions_;
    std::thread worker_;
};

TEST_F(Daily, TheIconsMenuOffersThePowerButtonShowAndClose) {
    UseTray();
    StartWith();
    {
        MenuAnswer answer(0);
        TrayMouse(WM_RBUTTONUP);
        EXPECT_EQ(answer.Captions(), L"Power On Linkstation|Show Tidewake||Close|");
    }
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    EXPECT_EQ(daily_->Tray()->State(), PowerState::Booting);
    ASSERT_TRUE(PumpUntil([] { return GetProcessIdByName(agent::kExecutable) != 0; }));

    ShowWindow(Main(), SW_HIDE);
    {
        MenuAnswer answer(1);
        TrayMouse(WM_RBUTTONUP);
        EXPECT_EQ(answer.Captions(), L"Shutdown LinkStation|Show Tidewake||Close|");
    }
    EXPECT_TRUE(IsWindowVisible(Main()));

    // Close passes the guard: the agent runs, so the notice asks; Cancel keeps the window.
    support::Answer cancel(L"Notice", [](HWND n) { support::PressButton(n, L"Cancel"); });
    {
        MenuAnswer answer(2);
        TrayMouse(WM_RBUTTONUP);
        answer.Captions();
    }
    EXPECT_TRUE(cancel.Done());
    EXPECT_FALSE(Application.Terminated);
}

TEST_F(Daily, HandedOverCommandsPressOnlyWhatTheButtonOffers) {
    StartWith();
    auto send = [](RemoteCommand c) {
        COPYDATASTRUCT data = RemoteCommandData(c);
        return SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    EXPECT_TRUE(send(RemoteCommand::Shutdown));
    Application.ProcessMessages();
    EXPECT_EQ(Form1->Button1.Caption(), L"Power On Linkstation");

    EXPECT_TRUE(send(RemoteCommand::PowerOn));
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == kShutdownCaption; }));
    const DWORD agent = GetProcessIdByName(agent::kExecutable);
    EXPECT_NE(agent, 0u);
    EXPECT_TRUE(send(RemoteCommand::PowerOn));
    Application.ProcessMessages();
    EXPECT_EQ(Form1->Button1.Caption(), kShutdownCaption);
    EXPECT_EQ(Form1->ProgressBar1.Max(), 120);

    wchar_t close[] = L"close";
    COPYDATASTRUCT other{RemoteCommandData(RemoteCommand::Show).dwData, sizeof close - 2, close};
    EXPECT_FALSE(SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)));
    PostMessageW(Main(), WM_APP + 2, 7, 0);
    Application.ProcessMessages();
    EXPECT_FALSE(Application.Terminated);

    support::KillAll(agent::kExecutable);
    EXPECT_TRUE(send(RemoteCommand::Shutdown));
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == L"Power On LinkStation"; }));
}

TEST_F(Daily, APressAskedForAtTheStartComesAfterTheFirstActivationMinimised) {
    StartWith({.press = PowerPress::PowerOn});
    EXPECT_TRUE(IsIconic(Main()));
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == kShutdownCaption; }));
    EXPECT_TRUE(PumpUntil([] { return GetProcessIdByName(agent::kExecutable) != 0; }));
}

TEST_F(Daily, AMinimisedStartWithTheIconHidesTheWindowAfterItsFirstActivation) {
    UseTray();
    StartWith({.minimized = true});
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Main()); }));
    EXPECT_TRUE(support::Exists(Agent(L"nasexo.ini")));
}

}  // namespace
