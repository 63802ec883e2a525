/*
 * A dialog for editing the LinkStation host and port: it checks the fields with
 * ParseLinkStationAddress, tests them through an AsyncProbe and stores them through Settings. The
 * probe reports back by sending kTestedMessage to this window, which WndProc turns into a shown
 * result. Two flags carry state between clicks, edits and outcomes: testCurrent_ says whether an
 * outcome still matches the fields, and testAgain_ says whether a test is queued behind the
 * running one.
 */
#include "AddressDialog.h"

#include "IniFile.h"
#include "Settings.h"

using namespace forms;

namespace {

// Any port the parser takes, to ask whether the host alone is refused.
constexpr wchar_t kSomePort[] = L"1";

}  // namespace

TAddressForm::TAddressForm(const LinkStationAddress& current, Applied applied)
    : TForm({L"LinkStation address", 402, 157, TPosition::poMainFormCenter, true}),
      AboutLabel(this, {16, 12, 370, 13},
                 L"Asked to see when the LinkStation is up. An empty host turns this off.", {}),
      HostLabel(this, {16, 43, 27, 13}, L"&Host:", {}),
      EditHost(this, {56, 40, 337, 21}, current.host),
      PortLabel(this, {16, 72, 25, 13}, L"&Port:", {}),
      EditPort(this, {56, 69, 57, 21}, std::to_wstring(current.port)),
      TestBtn(this, {120, 68, 75, 23}, L"&Test"),
      ResultLabel(this, {16, 102, 0, 13}, L"", {}),
      CancelBtn(this, {238, 124, 75, 25}, L"Cancel"),
      ApplyBtn(this, {318, 124, 75, 25}, L"Apply"),
      applied_(std::move(applied)) {
    HostLabel.SetShowAccelChar(true);
    PortLabel.SetShowAccelChar(true);
    EditPort.SetNumbersOnly(true);
    ApplyBtn.Default = true;
    SendMessageW(ApplyBtn.Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    CancelBtn.Cancel = true;
    CancelBtn.ModalResult = mrCancel;
    TestBtn.OnClick = [this](TObject* s) { TestBtnClick(s); };
    ApplyBtn.OnClick = [this](TObject* s) { ApplyBtnClick(s); };
    EditHost.OnChange = [this](TObject* s) { FieldsChange(s); };
    EditPort.OnChange = [this](TObject* s) { FieldsChange(s); };
}

std::optional<LinkStationAddress> TAddressForm::FieldsAddress() {
    const auto parsed = ParseLinkStationAddress(EditHost.Text(), EditPort.Text());
    if (const auto* address = std::get_if<LinkStationAddress>(&parsed)) return *address;
    ShowResult(std::get<std::wstring>(parsed));
    // Parsing the host again with a port the parser takes shows which field is at fault. For
    // example, host "nas" with port "99999" passes with port "1", so the focus goes to the port
    // field.
    const bool hostRefused =
        std::holds_alternative<std::wstring>(ParseLinkStationAddress(EditHost.Text(), kSomePort));
    SendMessageW(Handle(), WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>((hostRefused ? EditHost : EditPort).Handle()), TRUE);
    return std::nullopt;
}

void TAddressForm::ShowResult(const std::wstring& text) {
    ResultLabel.SetCaption(text);
    // A long settings path can run past the dialog's edge; the tooltip shows all of it.
    ResultLabel.SetHint(text);
}

void TAddressForm::FieldsChange(TObject*) {
    // Clearing both flags drops the outcome of a running test and cancels any queued test, since
    // either would describe the old fields.
    testCurrent_ = false;
    testAgain_ = false;
    ShowResult(L"");
}

void TAddressForm::TestBtnClick(TObject*) {
    const auto address = FieldsAddress();
    if (!address) return;
    // An empty host parses as a valid address that turns the check off, but there is nothing to
    // test.
    if (address->host.empty()) return ShowResult(L"No host set");
    ShowResult(L"Testing...");
    testCurrent_ = true;
    // One test at a time: this one starts once the one under way has its outcome.
    testAgain_ = !probe_.Start(address->host, address->port);
}

void TAddressForm::ApplyBtnClick(TObject*) {
    const auto address = FieldsAddress();
    if (!address) return;
    try {
        Settings().WriteLinkStation(*address);
    } catch (const EIniFileException& e) {
        // If the write fails, the dialog stays open and shows the error, and applied_ is not
        // called.
        return ShowResult(TApplication::ErrorBoxText(e.Message()));
    }
    ModalResult = mrOk;
    applied_(*address);
}

LRESULT TAddressForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kTestedMessage) return TForm::WndProc(msg, wp, lp);
    const auto outcome = probe_.Received(wp, lp);
    if (!outcome) return 0;
    // A queued test wins over the outcome that just arrived: the outcome is dropped and the fields
    // as they are now are tested.
    if (testAgain_)
        TestBtnClick(&TestBtn);
    else if (testCurrent_)
        ShowResult(ProbeResultText(*outcome));
    return 0;
}
