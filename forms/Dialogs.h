// The dialogs: the standard message dialog (icon of its type, the message word-wrapped, a row of
// buttons) and the file-open dialog.
#pragma once

#include "Form.h"

#include <cstdint>
#include <memory>
#include <string>

namespace forms {

enum class TMsgDlgType : std::uint8_t {
    mtWarning,
    mtError,
    mtInformation,
    mtConfirmation,
    mtCustom
};

// One bit per button, shown left to right in bit order.
using TMsgDlgButtons = std::uint16_t;
inline constexpr TMsgDlgButtons mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16,
                                mbRetry = 32, mbIgnore = 64, mbAll = 128, mbNoToAll = 256,
                                mbYesToAll = 512, mbHelp = 1024, mbClose = 2048;

// Built hidden, sized to its content and centred on the primary screen, so its outer size is
// known before it is shown; owned by the main form while shown modally. Enter presses OK, else
// Yes, else Retry; Escape presses Cancel, else No, else OK; the close box gives mrCancel.
std::unique_ptr<TForm> CreateMessageDialog(const std::wstring& message, TMsgDlgType type,
                                           TMsgDlgButtons buttons);

class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TControl* owner) : owner_(owner) {}
    // Pairs of description and pattern separated by '|'.
    std::wstring Filter;
    // Kept from one use to the next.
    std::wstring FileName;
    bool Execute();

private:
    TControl* owner_;
};

}  // namespace forms
