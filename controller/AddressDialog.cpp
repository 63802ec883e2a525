#include "AddressDialog.h"

#include "IniFile.h"

using namespace forms;

TAddressForm::TAddressForm(TForm1& main)
    : TForm({L"LinkStation address", 402, 133, TPosition::poMainFormCenter, true}),
      HostLabel(this, {16, 19, 27, 13}, L"Host:", {}),
      EditHost(this, {56, 16, 337, 21}, main.LinkStation().host),
      PortLabel(this, {16, 48, 25, 13}, L"Port:", {}),
      EditPort(this, {56, 45, 57, 21}, std::to_wstring(main.LinkStation().port)),
      TestBtn(this, {120, 44, 75, 23}, L"Test"),
      ResultLabel(this, {16, 78, 0, 13}, L"", {}),
      ApplyBtn(this, {318, 100, 75, 25}, L"Apply"),
      CancelBtn(this, {238, 100, 75, 25}, L"Cancel"),
      main_(main) {
    ApplyBtn.Default = true;
    CancelBtn.Cancel = true;
    CancelBtn.ModalResult = mrCancel;
    TestBtn.OnClick = [this](TObject* s) { TestBtnClick(s); };
    ApplyBtn.OnClick = [this](TObject* s) { ApplyBtnClick(s); };
}

std::optional<LinkStationAddress> TAddressForm::FieldsAddress() {
    const auto parsed = ParseLinkStationAddress(EditHost.Text(), EditPort.Text());
    if (const auto* address = std::get_if<LinkStationAddress>(&parsed)) return *address;
    ShowResult(std::get<std::wstring>(parsed));
    return std::nullopt;
}

void TAddressForm::ShowResult(const std::wstring& text) {
    ResultLabel.SetCaption(text);
    // A long settings path can run past the dialog's edge; the tooltip shows all of it.
    ResultLabel.SetHint(text);
}

void TAddressForm::TestBtnClick(TObject*) {
    // One test at a time: its outcome is on its way.
    if (probe_.Busy()) return;
    const auto address = FieldsAddress();
    if (!address) return;
    if (address->host.empty()) return ShowResult(L"No host set");
    probe_.Start(address->host, address->port);
    ShowResult(L"Testing...");
}

void TAddressForm::ApplyBtnClick(TObject*) {
    const auto address = FieldsAddress();
    if (!address) return;
    try {
        WriteLinkStationAddress(TForm1::SettingsPath(), *address);
    } catch (const EIniFileException& e) {
        return ShowResult(TApplication::ErrorBoxText(e.Message()));
    }
    ModalResult = mrOk;
    main_.SetLinkStationAddress(*address);
}

LRESULT TAddressForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kTestedMessage) return TForm::WndProc(msg, wp, lp);
    if (const auto outcome = probe_.Received(wp, lp)) ShowResult(ProbeResultText(*outcome));
    return 0;
}
