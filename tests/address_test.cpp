// The LinkStation address dialog, in-process over the real main window and settings file: what
// its fields refuse, what Apply stores and hands to the main window, and what Test finds at a
// loopback listener of the test's own.
#include <windows.h>
#include <gtest/gtest.h>
#include <winsock2.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AddressDialog.h"
#include "ControllerFixture.h"
#include "IniFile.h"
#include "Loopback.h"
#include "Screenshot.h"
#include "Support.h"

using namespace forms;
using support::PumpUntil;
namespace fs = std::filesystem;

namespace {

// support::Answer finds the modal dialog by this caption.
constexpr wchar_t kCaption[] = L"LinkStation address";
// Compared byte for byte later, to show that the file was not touched.
constexpr char kSettings[] = "[LinkStation]\r\nHost=127.0.0.1\r\nPort=445\r\n";
constexpr wchar_t kPortMessage[] = L"The port must be a whole number from 1 to 65535.";
constexpr wchar_t kHostMessage[] = L"The host may not contain blanks or control characters.";

// As the window menu's dialog hands it on.
void ApplyToMainWindow(const LinkStationAddress& address) {
    // Form1 is the main window; the dialog calls this when Apply succeeds.
    Form1->SetLinkStationAddress(address);
}

class AddressDialog : public ControllerFixture {
protected:
    // The main window over a settings file that holds a loopback address.
    void StartWithAddress() {
        support::WriteFile(SettingsFile(), kSettings);
        Start();
        // A failure here returns only from this helper; the calling test goes on.
        ASSERT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
    }
    static void Fill(TAddressForm& dialog, const std::wstring& host, const std::wstring& port) {
        dialog.EditHost.SetText(host);
        dialog.EditPort.SetText(port);
    }
    // A nonzero probe timer interval means the main window is asking the address.
    static bool Probing() { return Form1->ProbeTimer.Interval() != 0; }
};

// The host's rules, away from any window: a host the rules let through by mistake would be
// looked up on the network, and only loopback may be.
TEST(LinkStationAddressParse, HostRules) {
    struct Case {
        std::wstring host;
        const wchar_t* refusal;  // none when the host is taken
    };
    // The longest host taken has 253 characters, and one more is refused with a length message;
    // tabs and control characters are refused like blanks, while an empty host and "::1" are
    // taken.
    const Case cases[] = {
        {L"", nullptr},
        {L"::1", nullptr},
        {std::wstring(253, L'a'), nullptr},
        {L"local host", kHostMessage},
        {L"local\thost", kHostMessage},
        {L"local\x01"
         L"host",
         kHostMessage},
        {std::wstring(254, L'a'), L"The host name is longer than 253 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host));
        // The port is fixed at 445, so only the host decides the outcome.
        const auto parsed = ParseLinkStationAddress(c.host, L"445");
        // The result holds the refusal text or the address; std::get throws if the other
        // alternative is held, which fails the case.
        if (c.refusal)
            EXPECT_EQ(std::get<std::wstring>(parsed), c.refusal);
        else
            EXPECT_EQ(std::get<LinkStationAddress>(parsed), (LinkStationAddress{c.host, 445}));
    }
}

TEST_F(AddressDialog, ShowsTheAddressInUseAndTheFileSharingPortWithoutOne) {
    // No settings file is written here, so the main window starts with its default address.
    Start();
    {
        // The block destroys this dialog before the second one is built.
        TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
        EXPECT_EQ(dialog.EditHost.Text(), L"");
        EXPECT_EQ(dialog.EditPort.Text(), L"445");
    }
    // The address is set on the main window directly, and a fresh dialog must read it back.
    Form1->SetLinkStationAddress({L"::1", 8445});
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    EXPECT_EQ(dialog.EditHost.Text(), L"::1");
    EXPECT_EQ(dialog.EditPort.Text(), L"8445");
}

// The field at fault takes the focus with its text selected, so that typing replaces it.
TEST_F(AddressDialog, RefusedFieldsSayWhyTakeTheFocusAndChangeNothing) {
    StartWithAddress();
    struct Case {
        std::wstring host, port, message;
        bool hostAtFault;
    };
    // Ports 0 and 65536 are out of range, and "abc", "" and "44 5" are not numbers. An empty host
    // does not skip the port check. When both fields are bad, the host's refusal is the one shown.
    const Case cases[] = {
        {L"127.0.0.1", L"0", kPortMessage, false},
        {L"127.0.0.1", L"65536", kPortMessage, false},
        {L"127.0.0.1", L"abc", kPortMessage, false},
        {L"127.0.0.1", L"", kPortMessage, false},
        {L"127.0.0.1", L"44 5", kPortMessage, false},
        {L"", L"", kPortMessage, false},
        // A refused host goes the same way; which ones are refused is the parser's to say.
        {L"127.0.0.1 ", L"445", kHostMessage, true},
        {L"local host", L"0", kHostMessage, true},
    };
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    dialog.Show();
    // Focus checks only mean something once the dialog is the active window.
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == dialog.Handle(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        Fill(dialog, c.host, c.port);
        // Focus is put on Apply, as a click would, so the focus check below shows that the dialog
        // moved it.
        SetFocus(dialog.ApplyBtn.Handle());
        dialog.ApplyBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), c.message);
        const TEdit& field = c.hostAtFault ? dialog.EditHost : dialog.EditPort;
        EXPECT_EQ(GetFocus(), field.Handle());
        // Preset to an impossible selection, so that an EM_GETSEL that fills in nothing cannot
        // pass.
        DWORD start = 1, end = 0;
        SendMessageW(field.Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        // The whole text is selected, so typing replaces it.
        EXPECT_EQ(end, field.Text().size());
        EXPECT_EQ(dialog.ModalResult, mrNone);
        EXPECT_EQ(support::ReadFile(SettingsFile()), kSettings);
        // A refusal closes nothing, writes nothing and hands nothing to the main window.
        EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
    }
    dialog.Hide();
}

TEST_F(AddressDialog, ApplyStoresTheAddressAndTheMainWindowTakesItAtOnce) {
    StartWithAddress();
    struct Case {
        std::wstring host, port;
        LinkStationAddress taken;
    };
    // "0445" is taken as 445 and stored as "445"; 1 and 65535 are the port limits; an empty host
    // is stored and stops the probing.
    const Case cases[] = {
        {L"localhost", L"1", {L"localhost", 1}},
        {L"::1", L"65535", {L"::1", 65535}},
        {L"127.0.0.1", L"0445", {L"127.0.0.1", 445}},
        // An empty host switches the asking off.
        {L"", L"445", {L"", 445}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        // A new dialog for each case, because a successful Apply sets mrOk.
        TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
        Fill(dialog, c.host, c.port);
        dialog.ApplyBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), L"");
        EXPECT_EQ(dialog.ModalResult, mrOk);
        EXPECT_EQ(Form1->LinkStation(), c.taken);
        // Probing runs exactly when a host is set.
        EXPECT_EQ(Probing(), !c.taken.host.empty());
        const TIniFile ini(SettingsFile());
        // The "-" default tells a missing key from a stored empty host.
        EXPECT_EQ(ini.ReadString(L"LinkStation", L"Host", L"-"), c.taken.host);
        EXPECT_EQ(ini.ReadString(L"LinkStation", L"Port", L"-"), std::to_wstring(c.taken.port));
    }
}

// As root under Wine the read-only attribute stops no write; a folder at the file's path does.
TEST_F(AddressDialog, AnUnwritableSettingsFileIsShownInTheDialogWhichStaysOpen) {
    // A folder at the settings path makes every write to it fail.
    fs::create_directories(SettingsFile());
    Start();
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    Fill(dialog, L"127.0.0.1", L"445");
    dialog.ApplyBtn.Click();
    EXPECT_EQ(dialog.ResultLabel.Caption(), L"Unable to write to " + SettingsFile() + L".");
    EXPECT_EQ(dialog.ModalResult, mrNone);
    // The main window keeps its default address and does not start probing.
    EXPECT_EQ(Form1->LinkStation(), LinkStationAddress{});
    EXPECT_FALSE(Probing());
}

TEST_F(AddressDialog, TestSaysWhetherTheAddressAnswersAndStoresNothing) {
    Start();
    const support::Loopback listener;
    // A listener that takes no connection, so a connect gets no answer.
    const support::Loopback backlogFull(support::Loopback::Kind::Hangs);
    const std::wstring closed = std::to_wstring(support::ClosedPort());
    struct Case {
        std::wstring host, port, atOnce, outcome;
    };
    // atOnce is the caption right after the click, and outcome is the caption's prefix once it
    // settles; an empty host and port 0 are answered without any test.
    const Case cases[] = {
        {L"127.0.0.1", std::to_wstring(listener.Port()), L"Testing...", L"Answers ("},
        {L"127.0.0.1", closed, L"Testing...", L"Refused"},
        {L"127.0.0.1", std::to_wstring(backlogFull.Port()), L"Testing...", L"No answer within 1 s"},
        {L"", L"445", L"No host set", L"No host set"},
        {L"127.0.0.1", L"0", kPortMessage, kPortMessage},
    };
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        Fill(dialog, c.host, c.port);
        dialog.TestBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), c.atOnce);
        // For the answers given at once, the pump returns straight away.
        ASSERT_TRUE(PumpUntil([&] { return dialog.ResultLabel.Caption() != L"Testing..."; }));
        // rfind at position 0 is a starts-with check.
        EXPECT_EQ(dialog.ResultLabel.Caption().rfind(c.outcome, 0), 0u)
            << Narrow(dialog.ResultLabel.Caption());
        // "Refused" must be the exact caption, and only for the closed port.
        EXPECT_EQ(dialog.ResultLabel.Caption() == L"Refused", c.outcome == L"Refused");
    }
    // Testing writes nothing: the settings file is never created.
    EXPECT_FALSE(support::Exists(SettingsFile()));
    EXPECT_EQ(Form1->LinkStation(), LinkStationAddress{});
}

// A result belongs to the fields it was found for: any edit clears it, and the outcome of a test
// still under way when the fields change is not shown.
TEST_F(AddressDialog, AnEditClearsTheResult) {
    Start();
    const support::Loopback listener;
    const support::Loopback hangs(support::Loopback::Kind::Hangs);
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    struct Case {
        const char* what;
        void (*edit)(TAddressForm&);
    };
    // One case for each way the text changes: set from code, typed, and emptied.
    const Case cases[] = {
        {"host set", [](TAddressForm& d) { d.EditHost.SetText(L"localhost"); }},
        {"port typed",
         [](TAddressForm& d) { SendMessageW(d.EditPort.Handle(), WM_CHAR, L'1', 1); }},
        {"port emptied", [](TAddressForm& d) { d.EditPort.SetText(L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(dialog, L"127.0.0.1", std::to_wstring(listener.Port()));
        dialog.TestBtn.Click();
        ASSERT_TRUE(
            PumpUntil([&] { return dialog.ResultLabel.Caption().starts_with(L"Answers"); }));
        c.edit(dialog);
        EXPECT_EQ(dialog.ResultLabel.Caption(), L"");

        // The hanging listener keeps the test under way while the edit is made.
        Fill(dialog, L"127.0.0.1", std::to_wstring(hangs.Port()));
        dialog.TestBtn.Click();
        ASSERT_EQ(dialog.ResultLabel.Caption(), L"Testing...");
        c.edit(dialog);
        // Waits twice the probe timeout; the pump must time out, so the late outcome never shows.
        EXPECT_FALSE(PumpUntil([&] { return !dialog.ResultLabel.Caption().empty(); },
                               std::chrono::milliseconds(2 * kProbeTimeoutMs)));
    }
}

// Test pressed again while an earlier test is still under way: the fields as they are now are
// tried once that one is done.
TEST_F(AddressDialog, ATestOfNewFieldsWaitsForTheOneUnderWay) {
    Start();
    const support::Loopback listener;
    const support::Loopback hangs(support::Loopback::Kind::Hangs);
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    Fill(dialog, L"127.0.0.1", std::to_wstring(hangs.Port()));
    dialog.TestBtn.Click();
    Fill(dialog, L"127.0.0.1", std::to_wstring(listener.Port()));
    // The second click comes while the first test still hangs.
    dialog.TestBtn.Click();
    EXPECT_EQ(dialog.ResultLabel.Caption(), L"Testing...");
    // The pump has to outlast the hanging probe, and the caption must then come from the
    // listener's port.
    ASSERT_TRUE(PumpUntil([&] { return dialog.ResultLabel.Caption() != L"Testing..."; }));
    EXPECT_TRUE(dialog.ResultLabel.Caption().starts_with(L"Answers"))
        << Narrow(dialog.ResultLabel.Caption());
}

// What the dialog is for, above the fields; Tab from left to right; Apply drawn as the default;
// mnemonics; a port field that takes digits only.
TEST_F(AddressDialog, LaidOutAndWorkedByKeyboard) {
    Start();
    TAddressForm dialog(Form1->LinkStation(), ApplyToMainWindow);
    EXPECT_EQ(dialog.AboutLabel.Caption(),
              L"Asked to see when the LinkStation is up. An empty host turns this off.");
    // The label stays 8 pixels inside the right edge of the client area and above the host field.
    EXPECT_LE(dialog.AboutLabel.Left() + dialog.AboutLabel.Width(), dialog.ClientWidth() - 8);
    EXPECT_LT(dialog.AboutLabel.Top() + dialog.AboutLabel.Height(), dialog.EditHost.Top());
    // Apply has the default push button style, so Enter presses it; Test does not.
    EXPECT_EQ(GetWindowLongW(dialog.ApplyBtn.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongW(dialog.TestBtn.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);

    dialog.Show();
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == dialog.Handle(); }));
    // Pumps for 200 ms so that the dialog is painted before the screenshot.
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));
    driver::Screenshot::Of(dialog.Handle()).Save(L"address-dialog");
    // Posts the key to the focused control, then pumps for 30 ms so it is handled before the next
    // key.
    auto key = [](UINT msg, WPARAM vk, LPARAM lp) {
        PostMessageW(GetFocus(), msg, vk, lp);
        PumpUntil([] { return false; }, std::chrono::milliseconds(30));
    };
    ASSERT_EQ(GetFocus(), dialog.EditHost.Handle());
    std::vector<HWND> tabs;
    // Five Tabs cycle through the five focusable controls and come back to the host field.
    for (int i = 0; i < 5; ++i) {
        key(WM_KEYDOWN, VK_TAB, 1);
        tabs.push_back(GetFocus());
    }
    EXPECT_EQ(tabs, (std::vector<HWND>{dialog.EditPort.Handle(), dialog.TestBtn.Handle(),
                                       dialog.CancelBtn.Handle(), dialog.ApplyBtn.Handle(),
                                       dialog.EditHost.Handle()}));
    for (const auto& [letter, field] :
         {std::pair{L'p', &dialog.EditPort}, std::pair{L'h', &dialog.EditHost}}) {
        // Bit 29 of lParam marks the Alt key as held, so the letter works as a mnemonic: Alt+P
        // goes to the port field and Alt+H to the host field.
        key(WM_SYSCHAR, letter, 1 << 29);
        EXPECT_EQ(GetFocus(), field->Handle()) << static_cast<char>(letter);
    }
    dialog.EditHost.SetText(L"");
    // Alt+T presses Test, and with an empty host the answer comes at once.
    key(WM_SYSCHAR, L't', 1 << 29);
    EXPECT_EQ(dialog.ResultLabel.Caption(), L"No host set");

    dialog.EditPort.SetText(L"");
    // The field rejects 'x' and '-', which leaves "808".
    for (wchar_t c : {L'8', L'x', L'0', L'-', L'8'})
        SendMessageW(dialog.EditPort.Handle(), WM_CHAR, c, 1);
    EXPECT_EQ(dialog.EditPort.Text(), L"808");
    dialog.Hide();
}

// Each way out first starts a test, which the closed dialog abandons.
class AddressDialogDismissed : public AddressDialog,
                               public testing::WithParamInterface<support::Dismissal> {};

TEST_P(AddressDialogDismissed, ChangesNothing) {
    StartWithAddress();
    const support::Loopback listener;
    support::Answer answer(kCaption, [&](HWND w) {
        // The first Edit child is the host field and the one after it is the port field.
        HWND host = FindWindowExW(w, nullptr, L"Edit", nullptr);
        SetWindowTextW(host, L"localhost");
        SetWindowTextW(FindWindowExW(w, host, L"Edit", nullptr),
                       std::to_wstring(listener.Port()).c_str());
        // Test is started against a listener that answers, then the dialog is dismissed while the
        // test runs.
        support::PressButton(w, L"Test");
        GetParam().dismiss(w);
    });
    // Each way of dismissing the dialog gives mrCancel.
    EXPECT_EQ(TAddressForm(Form1->LinkStation(), ApplyToMainWindow).ShowModal(), mrCancel);
    ASSERT_TRUE(answer.Done());
    // Lets any late messages from the abandoned test arrive before the checks.
    Application.ProcessMessages();
    EXPECT_EQ(support::ReadFile(SettingsFile()), kSettings);
    EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
}

// Each instance is named after its dismissal.
INSTANTIATE_TEST_SUITE_P(Ways, AddressDialogDismissed, testing::ValuesIn(support::kDismissals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressDialog, EnterAppliesAndTheDialogIsCentredOverTheMainWindow) {
    Start();
    RECT main, shown{};
    GetWindowRect(Form1->Handle(), &main);
    support::Answer answer(kCaption, [&](HWND w) {
        GetWindowRect(w, &shown);
        SetWindowTextW(FindWindowExW(w, nullptr, L"Edit", nullptr), L"::1");
        // Enter presses the default button, Apply.
        support::PressKey(w, VK_RETURN);
    });
    EXPECT_EQ(TAddressForm(Form1->LinkStation(), ApplyToMainWindow).ShowModal(), mrOk);
    ASSERT_TRUE(answer.Done());
    // Integer division centres the dialog: a main window 800 wide at left 100 and a dialog 400
    // wide give 100 + 200 = 300.
    EXPECT_EQ(shown.left, main.left + ((main.right - main.left) - (shown.right - shown.left)) / 2);
    EXPECT_EQ(shown.top, main.top + ((main.bottom - main.top) - (shown.bottom - shown.top)) / 2);
    // The port is left at the 445 the dialog showed, and only the host changes.
    EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"::1", 445}));
}

}  // namespace
