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
#include "SlowStopper.h"
#include "Support.h"
#include "TaskbarProgress.h"
#include "TrayIcon.h"

using namespace forms;
using support::InShell;
using support::PumpUntil;

namespace {

// Run key under HKEY_CURRENT_USER; "Start with Windows" keeps its command in the value named
// Tidewake here, and these helpers touch only that value.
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
    // The length is given in bytes and counts the terminating null: a 40-character command is
    // passed as (40 + 1) * 2 = 82.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake", REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void RemoveRunValue() {
    // The result is ignored: deleting a value that is not there just fails, so SetUp and TearDown
    // can call this whether or not a test wrote one.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake");
}

// ---- pure parts ----

TEST(CommandLineParse, SwitchesAndWhatIsRefused) {
    // One row per command line. invalid is the argument expected to be refused, and clashesWith is
    // the earlier switch it conflicts with; both are empty when the line is accepted.
    struct Case {
        std::vector<std::wstring> args;
        PowerPress press;
        bool minimized, status;
        std::wstring invalid, clashesWith;
    };
    // From the rows: switches ignore case and take either '/' or '-'; a repeated switch is
    // accepted; a second power switch, or /status beside /minimized or a press, is refused in
    // either order, and the later argument is the one reported. With three arguments, /status is
    // reported against /Shutdown, not /minimized. A bare word, a lone "/", "--" and a trailing
    // extra word are refused, while an empty argument sets nothing and refuses nothing.
    const Case cases[] = {
        {{}, PowerPress::None, false, false, L"", L""},
        {{L"/poweron"}, PowerPress::PowerOn, false, false, L"", L""},
        {{L"-PowerOn"}, PowerPress::PowerOn, false, false, L"", L""},
        {{L"/SHUTDOWN"}, PowerPress::Shutdown, false, false, L"", L""},
        {{L"-minimized"}, PowerPress::None, true, false, L"", L""},
        {{L"/Status"}, PowerPress::None, false, true, L"", L""},
        {{L"/minimized", L"-shutdown"}, PowerPress::Shutdown, true, false, L"", L""},
        {{L"/poweron", L"/POWERON"}, PowerPress::PowerOn, false, false, L"", L""},
        {{L"/poweron", L"/shutdown"}, PowerPress::None, false, false, L"/shutdown", L"/poweron"},
        {{L"/status", L"/minimized"}, PowerPress::None, false, false, L"/minimized", L"/status"},
        {{L"/minimized", L"/status"}, PowerPress::None, false, false, L"/status", L"/minimized"},
        {{L"/poweron", L"-status"}, PowerPress::None, false, false, L"-status", L"/poweron"},
        {{L"/minimized", L"/Shutdown", L"/status"},
         PowerPress::None,
         false,
         false,
         L"/status",
         L"/Shutdown"},
        {{L"/minimise"}, PowerPress::None, false, false, L"/minimise", L""},
        {{L"poweron"}, PowerPress::None, false, false, L"poweron", L""},
        {{L"/"}, PowerPress::None, false, false, L"/", L""},
        {{L"--poweron"}, PowerPress::None, false, false, L"--poweron", L""},
        {{L"/minimized", L"extra"}, PowerPress::None, false, false, L"extra", L""},
        {{L""}, PowerPress::None, false, false, L"", L""},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = ParseCommandLine(c.args);
        // Labels any failure with the last argument of the row, or "(none)" for the empty line.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : Narrow(c.args.back()));
        EXPECT_EQ(parsed.invalid, c.invalid);
        EXPECT_EQ(parsed.clashesWith, c.clashesWith);
        // Once an argument is refused, the other fields are not part of what the parser promises,
        // so they are not checked.
        if (!c.invalid.empty()) continue;
        EXPECT_EQ(parsed.press, c.press);
        EXPECT_EQ(parsed.minimized, c.minimized);
        EXPECT_EQ(parsed.status, c.status);
    }
}

// With every character 6 pixels wide and a tab stop every 48: "/status" ends at 42 and needs
// two tabs to reach 96, where "/poweron" (48, on a stop) and "/minimized" (60) need one; a
// description's second line starts there too.
TEST(CommandLineParse, TheErrorTextSaysWhatIsWrongAndListsTheSwitchesInColumns) {
    // Every character is 6 pixels wide, and the tab stop of 48 is passed to CommandLineErrorText
    // beside this measure.
    const auto width = [](const std::wstring& s) { return static_cast<int>(s.size()) * 6; };
    // With only invalid set, the text reports an unknown switch and then lists every switch.
    const std::wstring unknown = CommandLineErrorText({.invalid = L"/bogus"}, 48, width);
    EXPECT_TRUE(unknown.starts_with(L"Unknown command line switch: /bogus\n")) << Narrow(unknown);
    // Each expected line starts and ends with a newline, so a match must cover a whole line.
    // "/status" takes two tabs to reach 96, and its second line starts with two tabs to land in
    // the same column.
    for (const wchar_t* line :
         {L"\n/poweron\tpresses \"Power On LinkStation\" if the button offers it\n",
          L"\n/shutdown\tpresses \"Shutdown LinkStation\" if the button offers it\n",
          L"\n/minimized\tstarts minimised, or in the notification area\n",
          L"\n/status\t\texit code 0 when the agent runs, 1 when it does not, 2 when it runs\n"
          L"\t\tbut the LinkStation at the address set does not answer\n"})
        EXPECT_NE(unknown.find(line), std::wstring::npos) << Narrow(line);

    // With clashesWith set, the text names the earlier switch first and the refused one second,
    // and the "Unknown" wording must not appear.
    const std::wstring clash =
        CommandLineErrorText({.invalid = L"/minimized", .clashesWith = L"/status"}, 48, width);
    EXPECT_TRUE(clash.starts_with(L"/status and /minimized cannot be used together.\n"))
        << Narrow(clash);
    EXPECT_EQ(clash.find(L"Unknown"), std::wstring::npos);
}

TEST(RemoteCommands, OnlyTheThreeWordsUnderTheTagAreTaken) {
    // Round trip: whatever RemoteCommandData encodes, ReadRemoteCommand gives back as the same
    // command.
    for (RemoteCommand c : {RemoteCommand::Show, RemoteCommand::PowerOn, RemoteCommand::Shutdown})
        EXPECT_EQ(ReadRemoteCommand(RemoteCommandData(c)), c);

    const COPYDATASTRUCT good = RemoteCommandData(RemoteCommand::PowerOn);
    // Writable arrays, because COPYDATASTRUCT::lpData is a non-const pointer.
    wchar_t upper[] = L"POWERON", longer[] = L"poweronX", other[] = L"close";
    // Each row breaks one rule of the good message: a wrong tag, a size short by one character, a
    // longer word with a matching size, the same word in capitals, another word ("close" in 10
    // bytes, with no terminator), no data, and a size of zero.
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
    // The command quotes the full path, so spaces in it survive, and appends /minimized so an
    // automatic start does not open the window in front.
    EXPECT_EQ(AutoStartCommand(exe), L"\"C:\\Tools\\Tidewake\\Tidewake.exe\" /minimized");
    struct Case {
        std::wstring command;
        bool names;
    };
    // From the rows: the path is compared without regard to case, and an unquoted path still
    // counts. Another folder, an unclosed quote, a longer file name or an empty command does not
    // name this executable.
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
    struct StateCase {
        bool shutdownMode, waiting, indicatorOn, asked;
        PowerState state;
    };
    // Read off the rows: while waiting, the button's mode decides, since offering Shutdown means a
    // boot is under way and offering Power On means a stop. When not waiting, a lit indicator
    // means On. With it dark, a disk that was asked while the button offers Shutdown shows
    // NotAnswering, and anything else shows Off.
    const StateCase states[] = {
        {false, false, false, false, PowerState::Off},
        {true, true, false, false, PowerState::Booting},
        {true, false, true, false, PowerState::On},
        {false, true, true, false, PowerState::ShuttingDown},
        {true, true, false, true, PowerState::Booting},
        // Between waits the indicator decides: a boot that ended without an answer from the
        // disk, and a disk that another PC keeps up.
        {true, false, false, false, PowerState::Off},
        {false, false, true, true, PowerState::On},
        // With the disk asked, an agent that runs for a disk that does not answer.
        {true, false, false, true, PowerState::NotAnswering},
        {false, false, false, true, PowerState::Off},
    };
    for (const StateCase& c : states)
        EXPECT_EQ(StateShown(c.shutdownMode, c.waiting, c.indicatorOn, c.asked), c.state)
            << c.shutdownMode << c.waiting << c.indicatorOn << c.asked;

    // The two captions differ in the case of "Linkstation". A waiting tip repeats whatever caption
    // it is given, while Off and On tips ignore it.
    constexpr wchar_t kBooting[] = L"LinkStation is booting up...";
    constexpr wchar_t kShuttingDown[] = L"Linkstation is shutting down...";
    struct Case {
        PowerState state;
        TrayFacts facts;
        const wchar_t* tip;
    };
    // TrayFacts is given as caption, seconds, flag and host. With no host the tip says "seems to
    // be"; with one it says "is", and NotAnswering names the host. Seconds print as m:ss, so 95
    // gives 1:35 and 9 gives 0:09, and the flag turns "left" into "warning in".
    const Case cases[] = {
        {PowerState::Off, {kShuttingDown, 0, false, L""}, L"LinkStation seems to be off"},
        {PowerState::On, {kBooting, 0, false, L""}, L"LinkStation seems to be on"},
        {PowerState::Off, {L"", 0, false, L"nas"}, L"LinkStation is off"},
        {PowerState::On, {L"", 0, false, L"nas"}, L"LinkStation is on"},
        {PowerState::NotAnswering,
         {L"", 0, false, L"nas.local"},
         L"LinkStation does not answer at nas.local"},
        {PowerState::Booting,
         {kBooting, 95, false, L""},
         L"LinkStation is booting up... 1:35 left"},
        {PowerState::Booting,
         {kBooting, 120, false, L"nas"},
         L"LinkStation is booting up... 2:00 left"},
        {PowerState::Booting,
         {L"LinkStation is not answering yet...", 172, true, L"nas"},
         L"LinkStation is not answering yet... warning in 2:52"},
        {PowerState::ShuttingDown,
         {kShuttingDown, 360, false, L""},
         L"Linkstation is shutting down... 6:00 left"},
        {PowerState::ShuttingDown,
         {kShuttingDown, 9, false, L"nas"},
         L"Linkstation is shutting down... 0:09 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayTip(c.state, c.facts), c.tip);
}

TEST(TrayText, EveryStateHasItsSmallIcon) {
    // Loads each state's icon from the test executable's own resources at the 16x16 size the
    // notification area uses, so every icon must be linked into this program.
    for (PowerState s : {PowerState::Off, PowerState::Booting, PowerState::On,
                         PowerState::ShuttingDown, PowerState::NotAnswering})
        EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), TrayIconName(s), IMAGE_ICON, 16, 16, 0),
                  nullptr)
            << Narrow(TrayIconName(s));
}

// ---- on the real main window ----

class Daily : public ControllerFixture {
protected:
    void SetUp() override {
        // Every test starts with no Tidewake Run value, so the "Start with Windows" check always
        // begins cleared.
        ControllerFixture::SetUp();
        RemoveRunValue();
    }
    void TearDown() override {
        // DailyUse is destroyed before the fixture's own teardown runs, and the Run value it may
        // have written is removed after that.
        daily_.reset();
        RemoveRunValue();
        ControllerFixture::TearDown();
    }

    // The forms as the program entry makes them, hooked, shown and activated; what the window
    // menu opens is only noted.
    void StartWith(const CommandLine& command = {}) {
        // The fixture's Start runs this lambda while the forms come up. The opener passed in
        // records each path and reports success, so nothing is handed to the shell.
        Start([&] {
            daily_ = std::make_unique<DailyUse>(*Form1, command, [this](const std::wstring& path) {
                opened_.push_back(path);
                return true;
            });
        });
    }
    // Must run before StartWith, so that DailyUse finds the option already on when it starts.
    static void UseTray() { support::WriteFile(SettingsFile(), "[General]\r\nTray=1\r\n"); }
    static HWND Main() { return Form1->Handle(); }

    // The window menu's item with that caption: its command and whether it is checked, as
    // the menu shows them once opened.
    static std::pair<UINT, bool> MenuItem(const std::wstring& caption) {
        // FALSE returns the window's own menu, with the items DailyUse appended, rather than
        // resetting it to the default.
        HMENU menu = GetSystemMenu(Main(), FALSE);
        // A high word of 1 in lParam marks this as the window menu, so the program refreshes its
        // check marks just as it does before the menu really opens.
        SendMessageW(Main(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = L"";
            // Captions longer than 63 characters would be cut off; every caption compared here is
            // shorter.
            GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
            if (caption == text)
                return {GetMenuItemID(menu, i),
                        (GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0};
        }
        // A caption that is not found gives command 0, and the menu test checks every item of its
        // own against that value.
        return {0, false};
    }
    static void Choose(const std::wstring& caption) {
        // Sends the item's command as WM_SYSCOMMAND, the same message a real menu choice produces.
        SendMessageW(Main(), WM_SYSCOMMAND, MenuItem(caption).first, 0);
    }
    // What the shell sends for a click on the icon.
    static void TrayMouse(UINT message) {
        // wParam carries the icon's id and lParam the mouse message, the layout in which the shell
        // reports clicks to the callback message.
        SendMessageW(Main(), TrayIcon::kCallbackMessage, TrayIcon::kId, message);
    }
    // BM_CLICK runs the button's click handler before SendMessageW returns, so state can be
    // checked right after the call.
    static void PressPowerButton() { SendMessageW(Form1->Button1.Handle(), BM_CLICK, 0, 0); }

    std::unique_ptr<DailyUse> daily_;
    std::vector<std::wstring> opened_;
};

TEST_F(Daily, WindowMenuEndsWithItsOwnItemsBelowASeparator) {
    StartWith();
    HMENU menu = GetSystemMenu(Main(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 8);
    // The separator sits seven places from the end, followed by the program's six items.
    EXPECT_TRUE(GetMenuState(menu, count - 7, MF_BYPOSITION) & MF_SEPARATOR);
    int close = -1;
    for (int i = 0; i < count; ++i)
        if (GetMenuItemID(menu, i) == SC_CLOSE) close = i;
    EXPECT_GE(close, 0);
    // Close must stay above the separator, among the system's own items.
    EXPECT_LT(close, count - 7);
    for (const wchar_t* caption :
         {L"Start with Windows", L"Show in notification area", L"LinkStation address...",
          L"Stay on top", L"Open data folder", L"User guide"}) {
        EXPECT_NE(MenuItem(caption).first, 0u) << Narrow(caption);
        // No item starts checked: the Run value was removed in SetUp and nothing set the tray
        // option or the pin.
        EXPECT_FALSE(MenuItem(caption).second) << Narrow(caption);
    }
}

// For keyboard users: the item does what the pin does, and each shows what the other did.
TEST_F(Daily, StayOnTopAndThePinAgreeBothWays) {
    StartWith();
    // The menu item alone switches the form style, the real topmost flag and the pin's glyph
    // together.
    Choose(L"Stay on top");
    EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
    EXPECT_TRUE(support::Topmost(Main()));
    // The glyph's resource name is compared without regard to case.
    EXPECT_EQ(_wcsicmp(Form1->StayOnTopBtn.Glyph.ResourceName().c_str(), L"pin1"), 0);
    EXPECT_TRUE(MenuItem(L"Stay on top").second);

    // Clicking the pin directly must move the menu's check mark, each time in turn.
    Form1->StayOnTopBtnClick(&Form1->StayOnTopBtn);
    EXPECT_FALSE(MenuItem(L"Stay on top").second);
    Form1->StayOnTopBtnClick(&Form1->StayOnTopBtn);
    EXPECT_TRUE(MenuItem(L"Stay on top").second);

    // A second choice of the item undoes everything the first one did.
    Choose(L"Stay on top");
    EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsNormal);
    EXPECT_FALSE(support::Topmost(Main()));
    EXPECT_EQ(_wcsicmp(Form1->StayOnTopBtn.Glyph.ResourceName().c_str(), L"pin0"), 0);
    EXPECT_FALSE(MenuItem(L"Stay on top").second);
}

TEST_F(Daily, TheMenuOpensTheDataFolderAndTheUserGuide) {
    StartWith();
    Choose(L"Open data folder");
    Choose(L"User guide");
    // The data folder comes first and the guide second, in the order the items were chosen; the
    // guide is looked for beside the executable.
    EXPECT_EQ(opened_, (std::vector<std::wstring>{
                           agent::DataFolder(), agent::ExecutableFolder() + L"\\USER-GUIDE.txt"}));
}

// Nothing beside the test program is called USER-GUIDE.txt: the shell cannot open it, and the
// notice says what was looked for.
TEST_F(Daily, AGuideThatCannotBeOpenedIsNamed) {
    // No opener is passed here, so the program's own way of opening is used, and with no guide
    // file present it fails.
    Start([&] { daily_ = std::make_unique<DailyUse>(*Form1, CommandLine{}); });
    ASSERT_FALSE(support::Exists(agent::ExecutableFolder() + L"\\USER-GUIDE.txt"));
    // The answer is set up before the choice, because the notice blocks inside Choose until the
    // handler presses OK.
    support::Answer notice(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
    Choose(L"User guide");
    ASSERT_TRUE(notice.Done());
    EXPECT_NE(
        notice.Text().find(L"Cannot open \"" + agent::ExecutableFolder() + L"\\USER-GUIDE.txt\"!"),
        std::wstring::npos)
        << Narrow(notice.Text());
}

TEST_F(Daily, TheAddressItemOpensItsDialogOverTheWindow) {
    StartWith();
    HWND owner = nullptr;
    std::wstring texts;
    // Records the dialog's owner and the text of its controls, then cancels it.
    support::Answer dialog(L"LinkStation address", [&](HWND w) {
        owner = GetWindow(w, GW_OWNER);
        texts = support::ChildTexts(w);
        support::PressButton(w, L"Cancel");
    });
    Choose(L"LinkStation address...");
    ASSERT_TRUE(dialog.Done());
    EXPECT_EQ(owner, Main());
    // The control texts are joined by "|": the host field starts empty and the port field shows
    // 445.
    EXPECT_EQ(texts,
              L"Asked to see when the LinkStation is up. An empty host turns this off.|"
              L"&Host:||&Port:|445|&Test||Cancel|Apply");
    // Cancel leaves no settings file behind.
    EXPECT_FALSE(support::Exists(SettingsFile()));
}

TEST_F(Daily, StartWithWindowsWritesRecognisesAndRemovesTheRunValue) {
    StartWith();
    // The expected command is the one AutoStartCommand builds for this test program: its quoted
    // path plus /minimized.
    const std::wstring ours = L"\"" + support::ExeDir() + L"\\daily_test.exe\" /minimized";

    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), ours);
    EXPECT_TRUE(MenuItem(L"Start with Windows").second);

    // A copy in another folder left its own value: not ours, and checking replaces it.
    SetRunValue(L"\"C:\\Elsewhere\\Tidewake.exe\" /minimized");
    EXPECT_FALSE(MenuItem(L"Start with Windows").second);
    // Choosing the item while it shows unchecked writes our command over the other copy's value.
    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), ours);

    Choose(L"Start with Windows");
    EXPECT_EQ(RunValue(), L"<none>");
    EXPECT_FALSE(MenuItem(L"Start with Windows").second);
}

TEST_F(Daily, TheTrayOptionIsSavedOnlyWhenChangedAndShowsTheIcon) {
    StartWith();
    // No icon exists until the option is turned on.
    EXPECT_EQ(daily_->Tray(), nullptr);

    Choose(L"Show in notification area");
    ASSERT_NE(daily_->Tray(), nullptr);
    EXPECT_TRUE(InShell(Main()));
    EXPECT_TRUE(MenuItem(L"Show in notification area").second);
    // Turning the option on saves Tray=1 at once, without waiting for the program to close.
    EXPECT_TRUE(TIniFile(SettingsFile()).ReadBool(L"General", L"Tray", false));

    Choose(L"Show in notification area");
    EXPECT_EQ(daily_->Tray(), nullptr);
    EXPECT_FALSE(InShell(Main()));
    // Turning it off writes "0" rather than removing the key.
    EXPECT_EQ(TIniFile(SettingsFile()).ReadString(L"General", L"Tray", L""), L"0");
}

TEST_F(Daily, ASettingsFileThatNeverUsedTheNewOptionsIsSavedAsBefore) {
    StartWith();
    Choose(L"Start with Windows");
    // Closing the form saves the settings; the program is expected to terminate right here.
    Form1->Close();
    ASSERT_TRUE(Application.Terminated);
    const std::string bytes = support::ReadFile(SettingsFile());
    // The file is read as UTF-16: the first two bytes (the byte order mark) are skipped, and the
    // rest is halved into a count of wide characters.
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / 2);
    // The tray option was never changed, so no Tray key is written, and StayOnTop follows the
    // section header directly.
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
    // Every tip begins with "Tidewake - " followed by the text TrayTip builds.
    EXPECT_EQ(tray->Tip(), L"Tidewake - LinkStation seems to be off");

    PressPowerButton();
    EXPECT_EQ(tray->State(), PowerState::Booting);
    EXPECT_EQ(tray->Tip(), L"Tidewake - LinkStation is booting up... 2:00 left");
    // The boot wait is 120 ticks: after 25 of them, 95 seconds remain, shown as 1:35.
    Ticks(25);
    EXPECT_EQ(tray->Tip(), L"Tidewake - LinkStation is booting up... 1:35 left");
    // The remaining 95 ticks end the wait and the icon turns On.
    Ticks(95);
    EXPECT_EQ(tray->State(), PowerState::On);
    EXPECT_EQ(tray->Tip(), L"Tidewake - LinkStation seems to be on");

    // With no agent left the stop needs no stopper to succeed.
    support::KillAll(agent::kExecutable);
    PressPowerButton();
    EXPECT_EQ(tray->State(), PowerState::ShuttingDown);
    EXPECT_EQ(tray->Tip(), L"Tidewake - Linkstation is shutting down... 6:00 left");
    // The stop waits 360 ticks (6:00), after which the icon shows Off and stays in the
    // notification area.
    Ticks(360);
    EXPECT_EQ(tray->State(), PowerState::Off);
    EXPECT_EQ(tray->Tip(), L"Tidewake - LinkStation seems to be off");
    EXPECT_TRUE(InShell(Main()));
}

TEST_F(Daily, ClicksOnTheIconShowAndHideTheWindowAndMinimisingHidesIt) {
    UseTray();
    StartWith();
    SetForegroundWindow(Main());
    ASSERT_TRUE(daily_->InFront());

    // Hidden, the program leaves the taskbar as well: the icon stands for it.
    const HWND entry = Application.Handle();
    TrayMouse(WM_LBUTTONUP);
    EXPECT_FALSE(IsWindowVisible(Main()));
    // The taskbar entry is checked by pumping messages until it is hidden, while the main window
    // is checked at once.
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(entry); }));
    TrayMouse(WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_TRUE(IsWindowVisible(entry));
    EXPECT_TRUE(daily_->InFront());

    // With the icon in use, minimising hides the window and its taskbar entry, and a click on the
    // icon restores it unminimised and in front.
    SendMessageW(Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(Main()) && !IsWindowVisible(entry); }));
    TrayMouse(WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_TRUE(IsWindowVisible(entry));
    EXPECT_FALSE(Application.Minimized());
    EXPECT_TRUE(daily_->InFront());

    // A click on a balloon shows the window too, and never hides it.
    Application.Minimize();
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Main()); }));
    TrayMouse(NIN_BALLOONUSERCLICK);
    EXPECT_TRUE(IsWindowVisible(Main()));
    EXPECT_FALSE(Application.Minimized());
    // A second balloon click while the window is already shown leaves it shown and in front.
    TrayMouse(NIN_BALLOONUSERCLICK);
    EXPECT_TRUE(daily_->InFront());
}

TEST_F(Daily, WithoutTheIconMinimisingKeepsTheWindowOnTheTaskbar) {
    StartWith();
    SendMessageW(Main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    Application.ProcessMessages();
    // Without the icon there is nothing else to stand for the program, so the taskbar entry stays
    // and the program is only minimised.
    EXPECT_TRUE(IsWindowVisible(Application.Handle()));
    EXPECT_TRUE(Application.Minimized());
}

TEST_F(Daily, TheIconComesBackAfterTheShellRestartsAndGoesAtTheEnd) {
    UseTray();
    StartWith();
    const HWND main = Main();
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = main;
    gone.uID = TrayIcon::kId;
    // Deletes the icon behind the program's back, the way a shell restart loses it.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
    ASSERT_FALSE(InShell(main));

    // The shell broadcasts this registered message when it starts again; the program re-adds its
    // icon when it receives it.
    SendMessageW(main, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(InShell(main));

    // Destroying DailyUse removes the icon.
    daily_.reset();
    EXPECT_FALSE(InShell(main));
}

TEST_F(Daily, SessionEndRemovesTheIcon) {
    UseTray();
    StartWith();
    // WM_ENDSESSION with TRUE means the session really ends, and the icon must be gone after it.
    SendMessageW(Main(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(InShell(Main()));
}

// Chooses an item of the next popup menu of this process with the keyboard, as a user would,
// and reports the captions it showed.
// The notification-area menu that this process has open, or nullptr.
HWND OwnPopup() {
    // Walks the top-level windows for a visible one of class "#32768", the system class of popup
    // menus, owned by this process.
    HWND found = nullptr;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            wchar_t cls[16] = L"";
            GetClassNameW(h, cls, 16);
            if (pid != GetCurrentProcessId() || !IsWindowVisible(h) || wcscmp(cls, L"#32768") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(p) = h;
            // FALSE stops the enumeration at the first match.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class MenuAnswer {
public:
    // The worker starts at construction, before the test sends the click that opens the menu, and
    // waits for that menu to appear.
    explicit MenuAnswer(int index)
        : worker_([this, index] {
              HWND popup = nullptr;
              support::Poll([&] { return (popup = OwnPopup()) != nullptr; }, 10000);
              if (!popup) return;
              // MN_GETHMENU gives the menu behind the popup window, so its captions can be read. A
              // separator reads as empty, which shows as "||".
              HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
              for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                  wchar_t text[64] = L"";
                  GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
                  captions_ += std::wstring(text) + L"|";
              }
              // TRUE asks for a position; "none" comes back as (UINT)-1, which the cast turns into
              // -1.
              default_ = static_cast<int>(GetMenuDefaultItem(menu, TRUE, 0));
              // Index + 1 Down presses: the first one selects item 0. Keyboard movement skips
              // separators, so index 2 reaches Exit at position 3.
              for (int i = 0; i <= index; ++i) PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
              PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
          }) {}
    // Joining here means the thread never outlives the object whose fields it writes.
    ~MenuAnswer() {
        if (worker_.joinable()) worker_.join();
    }
    // Joining first makes the captions complete, and the join also means the chosen item has been
    // sent to the menu.
    std::wstring Captions() {
        worker_.join();
        return captions_;
    }
    // The position of the item in bold; -1 for none.
    int DefaultItem() {
        // Checks joinable, so it can be called after Captions has already joined.
        if (worker_.joinable()) worker_.join();
        return default_;
    }

private:
    std::wstring captions_;
    int default_ = -1;
    std::thread worker_;
};

TEST_F(Daily, TheIconsMenuOffersShowInBoldThePowerButtonAndExit) {
    UseTray();
    StartWith();
    {
        // Item 1 is the power button's press, made from the icon's menu.
        MenuAnswer answer(1);
        TrayMouse(WM_RBUTTONUP);
        EXPECT_EQ(answer.Captions(), L"Show Tidewake|Power On Linkstation||Exit|");
        EXPECT_EQ(answer.DefaultItem(), 0);
    }
    // The menu press does what the button's click does: the button now offers Shutdown, the icon
    // shows Booting and the agent starts.
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    EXPECT_EQ(daily_->Tray()->State(), PowerState::Booting);
    ASSERT_TRUE(PumpUntil([] { return GetProcessIdByName(agent::kExecutable) != 0; }));

    Application.Minimize();
    ASSERT_FALSE(IsWindowVisible(Main()));
    {
        // With the window hidden, item 0 ("Show Tidewake") brings it back; the power item now
        // offers Shutdown.
        MenuAnswer answer(0);
        TrayMouse(WM_RBUTTONUP);
        EXPECT_EQ(answer.Captions(), L"Show Tidewake|Shutdown LinkStation||Exit|");
    }
    EXPECT_TRUE(IsWindowVisible(Main()));

    // Exit passes the close guard: the agent runs, so the notice asks; Cancel keeps the window.
    support::Answer cancel(L"Notice", [](HWND n) { support::PressButton(n, L"Cancel"); });
    {
        MenuAnswer answer(2);
        TrayMouse(WM_RBUTTONUP);
        // Only waits for the worker to finish choosing Exit.
        answer.Captions();
    }
    EXPECT_TRUE(cancel.Done());
    EXPECT_FALSE(Application.Terminated);
}

// While a stop waits for the stopper (here the test stopper, held until released), no press
// comes through underneath it: a handed-over one is answered busy, and the icon's menu offers
// the power button greyed. Afterwards the stop ends as it would have without them.
TEST_F(Daily, NoPressComesThroughDuringAStop) {
    UseTray();
    // The slow stopper waits for as long as the hold file exists, and leaves its note file once it
    // has started.
    StageStopper(Stopper::SlowWithRights);
    const std::wstring hold = Data(kSlowStopperHold);
    support::WriteFile(hold, "");
    support::TempDir elsewhere;
    // An agent copy runs from another folder, so at start the button offers Shutdown.
    support::Process guarded = support::StartAgentCopy(elsewhere.Path(), agent::kExecutable, true);
    StartWith();
    ASSERT_EQ(Form1->Button1.Caption(), kShutdownCaption);
    LRESULT reply = -1;
    UINT powerItem = 0;
    // Runs while Button1.Click blocks the main thread inside the stop. The handed-over press and
    // the icon menu are served from the stop's own wait, and deleting the hold file at the end
    // lets the stopper finish.
    std::thread meanwhile([&] {
        support::Poll([] { return support::Exists(Data(kSlowStopperNote)); }, 10000);
        COPYDATASTRUCT data = RemoteCommandData(RemoteCommand::PowerOn);
        // SendMessageW from this thread waits until the main thread handles the message, so reply
        // holds the program's answer.
        reply = SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        PostMessageW(Main(), TrayIcon::kCallbackMessage, TrayIcon::kId, WM_RBUTTONUP);
        HWND popup = nullptr;
        support::Poll([&] { return (popup = OwnPopup()) != nullptr; }, 10000);
        if (popup) {
            const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            // Below "Show Tidewake".
            powerItem = GetMenuState(menu, 1, MF_BYPOSITION);
            PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        }
        DeleteFileW(hold.c_str());
    });
    // NoWindow: the test fails if a notice captioned Tidewake appears, meaning the refused press
    // must not surface later.
    support::Answer notice(
        L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); },
        support::Answer::Expect::NoWindow);
    // Click returns only once the stop has ended, after the worker deleted the hold file.
    Form1->Button1.Click();
    meanwhile.join();
    EXPECT_EQ(reply, kBusy);
    EXPECT_TRUE(powerItem & MF_GRAYED) << powerItem;
    Application.ProcessMessages();
    EXPECT_EQ(Form1->Button1.Caption(), L"Power On LinkStation");
    // A maximum of 360 shows that the shutdown wait has started, the same as after a stop with no
    // presses in between.
    EXPECT_EQ(Form1->ProgressBar1.Max(), 360);
    EXPECT_FALSE(guarded.Running());
    EXPECT_EQ(GetProcessIdByName(agent::kExecutable), 0u);
    EXPECT_FALSE(notice.Done());
}

// While a notice of the program is open, a handed-over press is answered busy and dropped; a
// request only to come forward is taken.
TEST_F(Daily, NoPressComesThroughWhileANoticeIsOpen) {
    const ChangedDataFile noAgent(agent::kExecutable, std::nullopt);
    StartWith();
    LRESULT pressReply = -1, showReply = -1;
    {
        // The press below opens a notice captioned Tidewake; both commands are sent from inside
        // its handler while it is still open.
        support::Answer notice(L"Tidewake", [&](HWND w) {
            auto send = [](RemoteCommand c) {
                COPYDATASTRUCT data = RemoteCommandData(c);
                return SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            };
            pressReply = send(RemoteCommand::PowerOn);
            showReply = send(RemoteCommand::Show);
            support::PressButton(w, L"OK");
        });
        Form1->Button1.Click();
        EXPECT_TRUE(notice.Done());
    }
    EXPECT_EQ(pressReply, kBusy);
    EXPECT_EQ(showReply, kTaken);
    // No second notice may appear: the refused press is dropped, not queued.
    support::Answer second(
        L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); },
        support::Answer::Expect::NoWindow);
    Application.ProcessMessages();
    EXPECT_FALSE(second.Done());
    // Once the notice is closed, the form takes presses again.
    EXPECT_TRUE(Form1->TakesPress());
}

// The icon follows an agent ended from outside: it shows the shutdown wait that the window runs.
TEST_F(Daily, TheIconFollowsAnAgentEndedFromOutside) {
    UseTray();
    support::TempDir elsewhere;
    // An agent copy runs from another folder, so the icon starts On.
    support::Process agent = support::StartAgentCopy(elsewhere.Path());
    StartWith();
    ASSERT_EQ(daily_->Tray()->State(), PowerState::On);
    support::KillAll(agent::kExecutable);
    // Nothing is pressed here; the icon switches to ShuttingDown only because the agent
    // disappeared.
    EXPECT_TRUE(PumpUntil([this] { return daily_->Tray()->State() == PowerState::ShuttingDown; }));
    EXPECT_TRUE(daily_->Tray()->Tip().starts_with(L"Tidewake - Linkstation is shutting down..."))
        << Narrow(daily_->Tray()->Tip());
}

TEST_F(Daily, HandedOverCommandsPressOnlyWhatTheButtonOffers) {
    StartWith();
    auto send = [](RemoteCommand c) {
        COPYDATASTRUCT data = RemoteCommandData(c);
        return SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    };
    // A Shutdown while the button offers Power On is still answered as taken, but nothing is
    // pressed.
    EXPECT_TRUE(send(RemoteCommand::Shutdown));
    Application.ProcessMessages();
    EXPECT_EQ(Form1->Button1.Caption(), L"Power On Linkstation");

    EXPECT_TRUE(send(RemoteCommand::PowerOn));
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == kShutdownCaption; }));
    const DWORD agent = GetProcessIdByName(agent::kExecutable);
    EXPECT_NE(agent, 0u);
    // A second PowerOn while the button offers Shutdown presses nothing; the maximum stays at the
    // boot wait's 120.
    EXPECT_TRUE(send(RemoteCommand::PowerOn));
    Application.ProcessMessages();
    EXPECT_EQ(Form1->Button1.Caption(), kShutdownCaption);
    EXPECT_EQ(Form1->ProgressBar1.Max(), 120);

    wchar_t close[] = L"close";
    // Show's tag with the word "close" in 10 bytes (12 minus the terminator's 2) is refused:
    // SendMessageW returns FALSE.
    COPYDATASTRUCT other{RemoteCommandData(RemoteCommand::Show).dwData, sizeof close - 2, close};
    EXPECT_FALSE(SendMessageW(Main(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other)));
    // A posted kRemoteMessage with wParam 7 must be ignored without ending the program.
    PostMessageW(Main(), kRemoteMessage, 7, 0);
    Application.ProcessMessages();
    EXPECT_FALSE(Application.Terminated);

    support::KillAll(agent::kExecutable);
    // With the agent gone, the handed-over Shutdown is pressed and the stop finishes with the
    // button offering Power On again.
    EXPECT_TRUE(send(RemoteCommand::Shutdown));
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == L"Power On LinkStation"; }));
}

// What the taskbar button was told, in order: "state N" or "value D/T".
class TaskbarRecorder : public TaskbarButton {
public:
    // Holds references, so the vector and HWND passed in must outlive the recorder.
    explicit TaskbarRecorder(std::vector<std::string>& calls, HWND& window)
        : calls_(calls), window_(window) {}
    void SetProgressState(HWND window, TBPFLAG state) override {
        window_ = window;
        // TBPFLAG prints as its number: 0 is TBPF_NOPROGRESS, 2 TBPF_NORMAL and 8 TBPF_PAUSED.
        calls_.push_back("state " + std::to_string(state));
    }
    void SetProgressValue(HWND window, ULONGLONG done, ULONGLONG total) override {
        window_ = window;
        calls_.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    }

private:
    std::vector<std::string>& calls_;
    HWND& window_;
};

TEST(TaskbarText, WhatTheButtonShowsForEachState) {
    struct Case {
        PowerState state;
        bool marquee;
        TaskbarShown shown;
    };
    // Off, On and NotAnswering show nothing (a default TaskbarShown); a boot shows normal
    // progress, or an indeterminate marquee; a stop shows paused progress. Each row's expected
    // done and total also serve as TaskbarFor's inputs.
    const Case cases[] = {
        {PowerState::Off, false, {}},
        {PowerState::On, false, {}},
        {PowerState::NotAnswering, false, {}},
        {PowerState::Booting, false, {TBPF_NORMAL, 30, 120}},
        {PowerState::Booting, true, {TBPF_INDETERMINATE}},
        {PowerState::ShuttingDown, false, {TBPF_PAUSED, 300, 360}},
    };
    for (const Case& c : cases) {
        const TaskbarShown shown = TaskbarFor(c.state, c.marquee, c.shown.done, c.shown.total);
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.state) << c.marquee;
    }
}

// Nothing is made before the taskbar says that the button exists; then a whole power cycle.
TEST_F(Daily, TaskbarProgressFollowsAWholeCycle) {
    std::vector<std::string> calls;
    HWND told = nullptr;
    // Counts how often DailyUse asks for a taskbar button.
    int made = 0;
    Start([&] {
        daily_ = std::make_unique<DailyUse>(
            *Form1, CommandLine{}, [](const std::wstring&) { return true; },
            [&]() -> std::unique_ptr<TaskbarButton> {
                ++made;
                return std::make_unique<TaskbarRecorder>(calls, told);
            });
    });
    PressPowerButton();
    // Thirty ticks into the boot, no button has been made yet and nothing has been told.
    Ticks(30);
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(calls.empty());

    const UINT created = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // The registered TaskbarButtonCreated message, sent to the taskbar entry's window, is what
    // lets the button be made. It is told the current position at once: 30 of 120, then the normal
    // state.
    SendMessageW(Application.Handle(), created, 0, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(told, Application.Handle());
    EXPECT_EQ(calls, (std::vector<std::string>{"value 30/120", "state 2"}));
    calls.clear();
    Ticks(1);
    // Each tick sends the value first, then the state.
    EXPECT_EQ(calls, (std::vector<std::string>{"value 31/120", "state 2"}));
    // 30 + 1 + 89 makes the full 120 ticks: the last value shown is 119/120, and the end of the
    // wait clears the progress (state 0).
    Ticks(89);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"value 119/120", "state 2", "state 0"}));
    calls.clear();

    // With no agent left the stop needs no stopper to succeed.
    support::KillAll(agent::kExecutable);
    PressPowerButton();
    Ticks(1);
    // The stop counts down: the press shows 360/360, and the first tick 359/360, both paused
    // (state 8).
    EXPECT_EQ(calls,
              (std::vector<std::string>{"value 360/360", "state 8", "value 359/360", "state 8"}));
    // 1 + 359 ticks complete the 360: the last value is 1/360, then the progress is cleared.
    Ticks(359);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
              (std::vector<std::string>{"value 1/360", "state 8", "state 0"}));
    // After a shell restart the button is told again, by the same object.
    calls.clear();
    // A repeated TaskbarButtonCreated makes no new button (made stays 1); the same one is told
    // only the current state, which is none.
    SendMessageW(Application.Handle(), created, 0, 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"state 0"}));
}

TEST_F(Daily, APressAskedForAtTheStartComesAfterTheFirstActivationMinimised) {
    // The press from the command line waits for the window's first activation, and the window
    // starts minimised.
    StartWith({.press = PowerPress::PowerOn});
    EXPECT_TRUE(Application.Minimized());
    EXPECT_TRUE(PumpUntil([] { return Form1->Button1.Caption() == kShutdownCaption; }));
    EXPECT_TRUE(PumpUntil([] { return GetProcessIdByName(agent::kExecutable) != 0; }));
}

TEST_F(Daily, AMinimisedStartWithTheIconHidesTheWindowAfterItsFirstActivation) {
    UseTray();
    StartWith({.minimized = true});
    // With the icon in use, a minimised start hides both the taskbar entry and the main window
    // once the window has first been activated.
    EXPECT_TRUE(PumpUntil([] { return !IsWindowVisible(Application.Handle()); }));
    EXPECT_FALSE(IsWindowVisible(Main()));
    EXPECT_TRUE(support::Exists(Agent(L"nasexo.ini")));
}

}  // namespace
