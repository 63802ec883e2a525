// The LinkStation address dialog, in-process over the real main window and settings file: what
// its fields refuse, what Apply stores and hands to the main window, and what Test finds at a
// loopback listener of the test's own.
#include <windows.h>
#include <gtest/gtest.h>
#include <winsock2.h>

#include <filesystem>
#include <string>

#include "AddressDialog.h"
#include "ControllerFixture.h"
#include "IniFile.h"
#include "Loopback.h"
#include "Support.h"

using namespace forms;
using support::PumpUntil;
namespace fs = std::filesystem;

namespace {

constexpr wchar_t kCaption[] = L"LinkStation address";
constexpr char kSettings[] = "[LinkStation]\r\nHost=127.0.0.1\r\nPort=445\r\n";
constexpr wchar_t kPortMessage[] = L"The port must be a whole number from 1 to 65535.";
constexpr wchar_t kHostMessage[] = L"The host may not contain blanks or control characters.";

class AddressDialog : public ControllerFixture {
protected:
    // The main window over a settings file that holds a loopback address.
    void StartWithAddress() {
        support::WriteFile(SettingsFile(), kSettings);
        Start();
        ASSERT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
    }
    static void Fill(TAddressForm& dialog, const std::wstring& host, const std::wstring& port) {
        dialog.EditHost.SetText(host);
        dialog.EditPort.SetText(port);
    }
    static bool Probing() { return Form1->ProbeTimer.Interval() != 0; }
};

// The host's rules, away from any window: a host the rules let through by mistake would be
// looked up on the network, and only loopback may be.
TEST(LinkStationAddressParse, HostRules) {
    struct Case {
        std::wstring host;
        const wchar_t* refusal;  // none when the host is taken
    };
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
        const auto parsed = ParseLinkStationAddress(c.host, L"445");
        if (c.refusal)
            EXPECT_EQ(std::get<std::wstring>(parsed), c.refusal);
        else
            EXPECT_EQ(std::get<LinkStationAddress>(parsed), (LinkStationAddress{c.host, 445}));
    }
}

TEST_F(AddressDialog, ShowsTheAddressInUseAndTheFileSharingPortWithoutOne) {
    Start();
    {
        TAddressForm dialog(*Form1);
        EXPECT_EQ(dialog.EditHost.Text(), L"");
        EXPECT_EQ(dialog.EditPort.Text(), L"445");
    }
    Form1->SetLinkStationAddress({L"::1", 8445});
    TAddressForm dialog(*Form1);
    EXPECT_EQ(dialog.EditHost.Text(), L"::1");
    EXPECT_EQ(dialog.EditPort.Text(), L"8445");
}

TEST_F(AddressDialog, RefusedFieldsSayWhyAndChangeNothing) {
    StartWithAddress();
    struct Case {
        std::wstring host, port, message;
    };
    const Case cases[] = {
        {L"127.0.0.1", L"0", kPortMessage},
        {L"127.0.0.1", L"65536", kPortMessage},
        {L"127.0.0.1", L"abc", kPortMessage},
        {L"127.0.0.1", L"", kPortMessage},
        {L"127.0.0.1", L"44 5", kPortMessage},
        {L"", L"", kPortMessage},
        // A refused host goes the same way; which ones are refused is the parser's to say.
        {L"127.0.0.1 ", L"445", kHostMessage},
    };
    TAddressForm dialog(*Form1);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        Fill(dialog, c.host, c.port);
        dialog.ApplyBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), c.message);
        EXPECT_EQ(dialog.ModalResult, mrNone);
        EXPECT_EQ(support::ReadFile(SettingsFile()), kSettings);
        EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
    }
}

TEST_F(AddressDialog, ApplyStoresTheAddressAndTheMainWindowTakesItAtOnce) {
    StartWithAddress();
    struct Case {
        std::wstring host, port;
        LinkStationAddress taken;
    };
    const Case cases[] = {
        {L"localhost", L"1", {L"localhost", 1}},
        {L"::1", L"65535", {L"::1", 65535}},
        {L"127.0.0.1", L"0445", {L"127.0.0.1", 445}},
        // An empty host switches the asking off.
        {L"", L"445", {L"", 445}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        TAddressForm dialog(*Form1);
        Fill(dialog, c.host, c.port);
        dialog.ApplyBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), L"");
        EXPECT_EQ(dialog.ModalResult, mrOk);
        EXPECT_EQ(Form1->LinkStation(), c.taken);
        EXPECT_EQ(Probing(), !c.taken.host.empty());
        const TIniFile ini(SettingsFile());
        EXPECT_EQ(ini.ReadString(L"LinkStation", L"Host", L"-"), c.taken.host);
        EXPECT_EQ(ini.ReadString(L"LinkStation", L"Port", L"-"), std::to_wstring(c.taken.port));
    }
}

// As root under Wine the read-only attribute stops no write; a folder at the file's path does.
TEST_F(AddressDialog, AnUnwritableSettingsFileIsShownInTheDialogWhichStaysOpen) {
    fs::create_directories(SettingsFile());
    Start();
    TAddressForm dialog(*Form1);
    Fill(dialog, L"127.0.0.1", L"445");
    dialog.ApplyBtn.Click();
    EXPECT_EQ(dialog.ResultLabel.Caption(), L"Unable to write to " + SettingsFile() + L".");
    EXPECT_EQ(dialog.ModalResult, mrNone);
    EXPECT_EQ(Form1->LinkStation(), LinkStationAddress{});
    EXPECT_FALSE(Probing());
}

TEST_F(AddressDialog, TestSaysWhetherTheAddressAnswersAndStoresNothing) {
    Start();
    const support::Loopback listener;
    const std::wstring closed = std::to_wstring(support::ClosedPort());
    struct Case {
        std::wstring host, port, atOnce, outcome;
    };
    const Case cases[] = {
        {L"127.0.0.1", std::to_wstring(listener.Port()), L"Testing...", L"Answers ("},
        {L"127.0.0.1", closed, L"Testing...", L"No answer"},
        {L"", L"445", L"No host set", L"No host set"},
        {L"127.0.0.1", L"0", kPortMessage, kPortMessage},
    };
    TAddressForm dialog(*Form1);
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.host) + " / " + Narrow(c.port));
        Fill(dialog, c.host, c.port);
        dialog.TestBtn.Click();
        EXPECT_EQ(dialog.ResultLabel.Caption(), c.atOnce);
        ASSERT_TRUE(PumpUntil([&] { return dialog.ResultLabel.Caption() != L"Testing..."; }));
        EXPECT_EQ(dialog.ResultLabel.Caption().rfind(c.outcome, 0), 0u)
            << Narrow(dialog.ResultLabel.Caption());
    }
    EXPECT_FALSE(support::Exists(SettingsFile()));
    EXPECT_EQ(Form1->LinkStation(), LinkStationAddress{});
}

// Each way out first starts a test, which the closed dialog abandons.
class AddressDialogDismissed : public AddressDialog,
                               public testing::WithParamInterface<support::Dismissal> {};

TEST_P(AddressDialogDismissed, ChangesNothing) {
    StartWithAddress();
    const support::Loopback listener;
    support::Answer answer(kCaption, [&](HWND w) {
        HWND host = FindWindowExW(w, nullptr, L"Edit", nullptr);
        SetWindowTextW(host, L"localhost");
        SetWindowTextW(FindWindowExW(w, host, L"Edit", nullptr),
                       std::to_wstring(listener.Port()).c_str());
        support::PressButton(w, L"Test");
        GetParam().dismiss(w);
    });
    EXPECT_EQ(TAddressForm(*Form1).ShowModal(), mrCancel);
    ASSERT_TRUE(answer.Done());
    Application.ProcessMessages();
    EXPECT_EQ(support::ReadFile(SettingsFile()), kSettings);
    EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"127.0.0.1", 445}));
}

INSTANTIATE_TEST_SUITE_P(Ways, AddressDialogDismissed, testing::ValuesIn(support::kDismissals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressDialog, EnterAppliesAndTheDialogIsCentredOverTheMainWindow) {
    Start();
    RECT main, shown{};
    GetWindowRect(Form1->Handle(), &main);
    support::Answer answer(kCaption, [&](HWND w) {
        GetWindowRect(w, &shown);
        SetWindowTextW(FindWindowExW(w, nullptr, L"Edit", nullptr), L"::1");
        support::PressKey(w, VK_RETURN);
    });
    EXPECT_EQ(TAddressForm(*Form1).ShowModal(), mrOk);
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(shown.left, main.left + ((main.right - main.left) - (shown.right - shown.left)) / 2);
    EXPECT_EQ(shown.top, main.top + ((main.bottom - main.top) - (shown.bottom - shown.top)) / 2);
    EXPECT_EQ(Form1->LinkStation(), (LinkStationAddress{L"::1", 445}));
}

}  // namespace
