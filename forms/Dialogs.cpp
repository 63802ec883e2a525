/*
 * Builds message dialogs as forms and wraps the common open-file dialog. CreateMessageDialog
 * measures the message in the system's message font at the screen DPI. It then sizes the client
 * area in design pixels around the icon, the text and a centred row of buttons, marks one default
 * and one cancel button, and centres the form on the primary screen. TImage and TMessageText are
 * the icon and text controls that it places. Execute turns the filter string into the list the
 * system dialog takes and reads back the chosen path.
 */
#include "Dialogs.h"

#include "SystemControls.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>

namespace forms {

namespace {

struct ButtonKind {
    TMsgDlgButtons bit;
    const wchar_t* caption;
    TModalResult result;
};

// Buttons appear in this order, left to right. Each result becomes the button's ModalResult;
// mbHelp's 0 leaves the dialog open.
constexpr std::array<ButtonKind, 12> kButtons{{
    {mbYes, L"&Yes", 6},
    {mbNo, L"&No", 7},
    {mbOK, L"OK", 1},
    {mbCancel, L"Cancel", 2},
    {mbAbort, L"&Abort", 3},
    {mbRetry, L"&Retry", 4},
    {mbIgnore, L"&Ignore", 5},
    {mbAll, L"&All", 8},
    {mbNoToAll, L"N&o to All", 9},
    {mbYesToAll, L"Yes to &All", 10},
    {mbHelp, L"&Help", 0},  // asks for help and does not close
    {mbClose, L"&Close", 11},
}};

// All in design pixels, which the form scales to its DPI.
constexpr int kMargin = 12, kIconSize = 32, kGap = 12, kButtonWidth = 75, kButtonHeight = 25,
              kButtonGap = 8;

const wchar_t* IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return IDI_WARNING;
    case TMsgDlgType::mtError: return IDI_ERROR;
    case TMsgDlgType::mtInformation: return IDI_INFORMATION;
    case TMsgDlgType::mtConfirmation: return IDI_QUESTION;
    case TMsgDlgType::mtCustom: return nullptr;
    }
    return nullptr;
}

const wchar_t* CaptionOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return L"Warning";
    case TMsgDlgType::mtError: return L"Error";
    case TMsgDlgType::mtInformation: return L"Information";
    case TMsgDlgType::mtConfirmation: return L"Confirm";
    case TMsgDlgType::mtCustom: return L"";
    }
    return L"";
}

// The system's icon of a message type, drawn at the size of its place at the DPI.
class TImage : public TControl {
public:
    TImage(TControl* owner, TBounds bounds, const wchar_t* icon)
        : TControl(owner, bounds), name_(icon) {
        CreateHandle(L"STATIC", WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, L"");
        LoadForDpi();
    }

protected:
    void DpiChanged() override {
        TControl::DpiChanged();
        LoadForDpi();
    }

private:
    void LoadForDpi() {
        HICON icon = nullptr;
        // With no instance this loads the system icon at the requested size: 32 at 144 DPI loads a
        // 48-pixel icon. On failure a null icon clears the image.
        if (FAILED(LoadIconWithScaleDown(nullptr, name_, ScaleValue(kIconSize),
                                         ScaleValue(kIconSize), &icon)))
            icon = nullptr;
        SendMessageW(handle_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
        // The icon stays alive while the control shows it; the reset destroys the previous one
        // only after the control holds the new one.
        icon_.reset(icon);
    }
    const wchar_t* name_;
    UniqueOf<HICON, DestroyIcon> icon_;
};

class TMessageText : public TControl {
public:
    TMessageText(TControl* owner, TBounds bounds, const std::wstring& text, const TFont& font)
        : TControl(owner, bounds) {
        // Set before CreateHandle, whose FontChanged then applies it.
        font_ = font;
        CreateHandle(L"STATIC", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, text);
    }
};

// The system's message font, its height in design pixels.
TFont MessageFont(UINT dpi) {
    NONCLIENTMETRICSW ncm{sizeof ncm};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    TFont f;
    f.Name = ncm.lfMessageFont.lfFaceName;
    // Converted back to design pixels because CreateFontHandle scales again: -15 at 120 DPI
    // becomes -12 and later -15 once more.
    f.Height = ScaleFromDpi(ncm.lfMessageFont.lfHeight, dpi);
    return f;
}

// The text's size in design pixels, measured at the DPI and rounded up, so that it fits there.
SIZE TextSize(const std::wstring& text, const TFont& font, UINT dpi) {
    UniqueFont hf = CreateFontHandle(font, dpi);
    WindowDC dc(nullptr);
    SelectedObject selected(dc.get(), hf.get());
    // Wraps at half the screen width; DT_CALCRECT widens nothing and sets the bottom to the
    // wrapped height.
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    // Measured as the static control draws it, tabs expanded.
    DrawTextW(dc.get(), text.c_str(), -1, &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    auto design = [dpi](LONG pixels) {
        // Rounds up: 301 pixels at 120 DPI is 240.8 design pixels, so (301 * 96 + 119) / 120 =
        // 241.
        return static_cast<LONG>((pixels * kDesignDpi + dpi - 1) / dpi);
    };
    return {design(r.right), design(r.bottom)};
}

}  // namespace

std::unique_ptr<TForm> CreateMessageDialog(const std::wstring& message, TMsgDlgType type,
                                           TMsgDlgButtons buttons) {
    // Laid out for the screen that it opens on; the dialog scales the design numbers to it.
    const UINT dpi = DpiOfWindow(nullptr);
    const TFont font = MessageFont(dpi);
    const SIZE text = TextSize(message, font, dpi);
    const wchar_t* icon = IconOf(type);
    const int iconWidth = icon ? kIconSize + kGap : 0;
    const int count = static_cast<int>(std::count_if(
        kButtons.begin(), kButtons.end(), [&](const ButtonKind& k) { return buttons & k.bit; }));
    // Two buttons give 2 * 75 + 8 = 158; no buttons give 0.
    const int rowWidth = count * kButtonWidth + std::max(count - 1, 0) * kButtonGap;
    const int bodyHeight = std::max<int>(icon ? kIconSize : 0, text.cy);
    // Example with an icon and a 200 x 40 text beside two buttons: the width is max(44 + 200, 158)
    // + 24 = 268 and the height is 12 + 40 + 24 + 25 + 12 = 113.
    const int clientWidth = std::max<int>(iconWidth + text.cx, rowWidth) + 2 * kMargin;
    const int clientHeight = kMargin + bodyHeight + 2 * kGap + kButtonHeight + kMargin;

    auto dialog = std::make_unique<TForm>(
        TFormDesign{CaptionOf(type), clientWidth, clientHeight, TPosition::poDesigned, true});
    if (icon) dialog->Make<TImage>(TBounds{kMargin, kMargin, kIconSize, kIconSize}, icon);
    dialog->Make<TMessageText>(TBounds{kMargin + iconWidth, kMargin, text.cx, text.cy}, message,
                               font);

    auto has = [&](TMsgDlgButtons b) { return (buttons & b) != 0; };
    // If none of OK, Yes or Retry is present, no button is default. With OK alone, that button is
    // both default and cancel.
    const TMsgDlgButtons defaultBit = has(mbOK) ? mbOK : has(mbYes) ? mbYes : mbRetry;
    const TMsgDlgButtons cancelBit = has(mbCancel) ? mbCancel : has(mbNo) ? mbNo : mbOK;
    // Centres the row: (268 - 158) / 2 = 55 in the example above.
    int x = (clientWidth - rowWidth) / 2;
    const int y = clientHeight - kMargin - kButtonHeight;
    for (const ButtonKind& k : kButtons) {
        if (!has(k.bit)) continue;
        auto* b = dialog->Make<TButton>(TBounds{x, y, kButtonWidth, kButtonHeight}, k.caption);
        b->ModalResult = k.result;
        b->Default = k.bit == defaultBit;
        b->Cancel = k.bit == cancelBit;
        if (b->Default) {
            // Gives the button its default border; the default also takes the focus.
            SendMessageW(b->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            dialog->SetActiveControl(b);
        }
        x += kButtonWidth + kButtonGap;
    }
    // Centred on the primary screen by its outer size.
    SetWindowPos(dialog->Handle(), nullptr, (GetSystemMetrics(SM_CXSCREEN) - dialog->Width()) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - dialog->Height()) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return dialog;
}

// ---- TOpenDialog ----

bool TOpenDialog::Execute() {
    // Each bar becomes a null, and the two extra nulls end the list: "All|*.*" becomes "All",
    // "*.*" and an empty entry.
    std::wstring filter = Filter + L"||";
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    std::wstring buffer = FileName;
    // The current FileName opens as the initial selection. The buffer holds at least 32768
    // characters and always has room for its terminator.
    buffer.resize(std::max<size_t>(buffer.size() + 1, 32768), L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_ ? owner_->Handle() : nullptr;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    // On cancel or error FileName stays unchanged.
    if (!GetOpenFileNameW(&ofn)) return false;
    // Keeps the text up to the first null, which is the single chosen path.
    FileName = buffer.substr(0, buffer.find(L'\0'));
    return true;
}

}  // namespace forms
