// The LinkStation address dialog: sets where the disk answers, tries it, and stores it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Forms.h"
#include "LinkStationAddress.h"
#include "Messages.h"
#include "Probe.h"

class TAddressForm : public forms::TForm {
public:
    using Applied = std::function<void(const LinkStationAddress& address)>;
    // Shows the address given; Apply stores a new one in the settings file and hands it on.
    TAddressForm(const LinkStationAddress& current, Applied applied);

    // Declared in tab order: creation order is the windows' tab order.
    forms::TLabel AboutLabel;
    forms::TLabel HostLabel;
    forms::TEdit EditHost;
    forms::TLabel PortLabel;
    forms::TEdit EditPort;
    forms::TButton TestBtn;
    forms::TLabel ResultLabel;
    forms::TButton CancelBtn;
    forms::TButton ApplyBtn;

    void TestBtnClick(forms::TObject* Sender);
    void ApplyBtnClick(forms::TObject* Sender);
    // Either field edited: a result shown belongs to the fields as they were.
    void FieldsChange(forms::TObject* Sender);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The address in the fields; none when they are refused, after saying why and putting the
    // focus on the field at fault.
    std::optional<LinkStationAddress> FieldsAddress();
    void ShowResult(const std::wstring& text);

    Applied applied_;
    // Whether the test under way is of the fields as they are now.
    bool testCurrent_ = false;
    // A test asked for while an earlier one was still under way.
    bool testAgain_ = false;
    AsyncProbe probe_{Handle(), kTestedMessage};
};
