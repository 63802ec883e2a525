/*
 * Shows a modal message dialog near the mouse cursor and keeps it above other windows. ShowNotice
 * first brings the program to the foreground and measures the width the notice may use
 * (TotalScreenWidth, then NoticeTotalWidth). It then builds the dialog, sets the main form to a
 * normal style while the dialog stays on top, and replaces German button captions with English
 * ones. After placing the dialog with PlaceNotice and playing the sound for its type, it runs the
 * dialog modally and restores the main form's earlier style. The geometry helpers take plain
 * numbers and touch no window.
 */
#include "MyFunctionsNotice.h"

#include "MyFunctionsSystem.h"

#include <mmsystem.h>

#include <vector>

using namespace forms;

namespace {

// Skips listing when there is one monitor; otherwise it collects each monitor's width in listing
// order and skips any monitor whose information cannot be read.
int TotalScreenWidth() {
    const int primary = GetSystemMetrics(SM_CXSCREEN);
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    std::vector<int> widths;
    if (monitors == 1) return NoticeTotalWidth(monitors, widths, primary);
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM p) -> BOOL {
            // cbSize must be set before GetMonitorInfoW fills in the rest.
            MONITORINFO mi{sizeof mi};
            if (GetMonitorInfoW(m, &mi))
                reinterpret_cast<std::vector<int>*>(p)->push_back(mi.rcMonitor.right -
                                                                  mi.rcMonitor.left);
            // Returning TRUE keeps the listing going through every monitor.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&widths));
    return NoticeTotalWidth(monitors, widths, primary);
}

const wchar_t* SoundOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return L"SystemAsterisk";
    case TMsgDlgType::mtError: return L"AppGPFault";
    default: return nullptr;
    }
}

}  // namespace

int NoticeTotalWidth(int monitorCount, const std::vector<int>& listedWidths, int primaryWidth) {
    // Monitors that cannot be listed count as one screen, so that the notice stays on it.
    if (monitorCount == 1 || listedWidths.empty()) return primaryWidth;
    int total = 0;
    // Only the first two widths count: with three listed widths {1920, 1280, 1024} the total is
    // 3200.
    for (size_t i = 0; i < listedWidths.size() && i < 2; ++i) total += listedWidths[i];
    return total;
}

POINT PlaceNotice(const NoticeGeometry& g) {
    // RoundHalfEven of half the width centres the dialog on the cursor: a width of 401 gives
    // 200.5, which rounds to 200.
    int left = g.cursorX - RoundHalfEven(g.width / 2.0);
    int top = g.cursorY - g.height;
    if (left < 15) left = 15;
    // The right bound comes after the left bound, so on a total width narrower than the dialog
    // plus 30 it wins and left can drop below 15.
    if (left > g.totalWidth - g.width - 15) left = g.totalWidth - g.width - 15;
    if (top < 15) top = 15;
    // With cursor y 100 and height 150, top is -50, which becomes 15; the bottom bound is checked
    // last and wins on a short monitor.
    if (top + g.height + 40 > g.monitorHeight) top = g.monitorHeight - g.height - 40;
    return {left, top};
}

std::wstring TranslateButtonCaption(std::wstring caption) {
    // Each test replaces the whole caption, mnemonic included, so "&Nein" becomes "No" with no
    // accelerator; a later match overrides an earlier one.
    if (caption.find(L"Ja") != std::wstring::npos) caption = L"Yes";
    if (caption.find(L"Nein") != std::wstring::npos) caption = L"No";
    if (caption.find(L"Abbrechen") != std::wstring::npos) caption = L"Cancel";
    return caption;
}

void ForceForegroundWindow() {
    DWORD self = GetCurrentThreadId();
    DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    // Attaching to the foreground thread's input lets SetForegroundWindow take effect; the threads
    // are detached again right after.
    AttachThreadInput(self, foreground, TRUE);
    SetForegroundWindow(Application.Handle());
    AttachThreadInput(self, foreground, FALSE);
}

std::uint16_t ShowNotice(const std::wstring& message, const std::wstring& caption, TMsgDlgType type,
                         TMsgDlgButtons buttons, std::int32_t /*extra*/) {
    ForceForegroundWindow();
    const int totalWidth = TotalScreenWidth();
    std::unique_ptr<TForm> dialog = CreateMessageDialog(message, type, buttons);
    dialog->SetCaption(caption);

    TForm* main = Application.MainForm;
    // The main form's style is saved so that it can be set back after the modal loop; while the
    // dialog is open the main form is normal, so it does not compete with the dialog's stay-on-top
    // style.
    const TFormStyle mainStyle = main ? main->FormStyle() : TFormStyle::fsNormal;
    if (main) main->SetFormStyle(TFormStyle::fsNormal);
    dialog->SetFormStyle(TFormStyle::fsStayOnTop);

    for (TControl* c : dialog->Components())
        if (dynamic_cast<TButton*>(c)) c->SetCaption(TranslateButtonCaption(c->Caption()));

    POINT cursor{0, 0};
    // If the cursor cannot be read, (0, 0) is used, so PlaceNotice pushes the notice to the
    // top-left bounds.
    if (!GetCursorPos(&cursor)) cursor = {0, 0};
    MONITORINFO mi{sizeof mi};
    // The monitor is the one nearest the dialog's position before it is moved.
    GetMonitorInfoW(MonitorFromWindow(dialog->Handle(), MONITOR_DEFAULTTONEAREST), &mi);
    POINT at = PlaceNotice({cursor.x, cursor.y, dialog->Width(), dialog->Height(), totalWidth,
                            static_cast<int>(mi.rcMonitor.bottom - mi.rcMonitor.top)});
    // Only the position changes: size and z order stay as they are, and the window is not
    // activated.
    SetWindowPos(dialog->Handle(), nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    if (const wchar_t* sound = SoundOf(type)) sndPlaySoundW(sound, SND_ASYNC);
    const TModalResult result = dialog->ShowModal();

    // Runs only after ShowModal has returned.
    dialog->SetFormStyle(TFormStyle::fsNormal);
    if (main) main->SetFormStyle(mainStyle);
    // The modal result is narrowed to 16 bits.
    return static_cast<std::uint16_t>(result);
}
