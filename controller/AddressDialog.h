// The LinkStation address dialog: sets where the disk answers, tries it, and stores it.
#pragma once

#include <optional>
#include <string>

#include "Forms.h"
#include "LinkStationAddress.h"
#include "Probe.h"
#include "Unit1.h"

class TAddressForm : public forms::TForm {
public:
    // Shows the main window's address; Apply stores a new one and hands it to the main window.
    explicit TAddressForm(TForm1& main);

    // Declared in tab order: creation order is the windows' tab order.
    forms::TLabel HostLabel;
    forms::TEdit EditHost;
    forms::TLabel PortLabel;
    forms::TEdit EditPort;
    forms::TButton TestBtn;
    forms::TLabel ResultLabel;
    forms::TButton ApplyBtn;
    forms::TButton CancelBtn;

    void TestBtnClick(forms::TObject* Sender);
    void ApplyBtnClick(forms::TObject* Sender);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    static constexpr UINT kTestedMessage = WM_APP + 1;
    // The address in the fields; none when they are refused, after saying why.
    std::optional<LinkStationAddress> FieldsAddress();
    void ShowResult(const std::wstring& text);

    TForm1& main_;
    AsyncProbe probe_{Handle(), kTestedMessage};
};
