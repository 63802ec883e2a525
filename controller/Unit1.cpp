// The power cycle, as the window shows it:
//
//   Powered off --press--> Booting --120th tick--> Powered on
//        ^                  ^    |                     |
//        |             press|    |press           press|
//    360th tick             |    v                     v
//        +---------------- Shutting down <-------------+
//
// The power button's caption is the state: while it reads "Shutdown LinkStation" the disk counts
// as booting or on and the next press shuts it down; any other caption means that the next press
// powers it on. The indicator changes only when a wait ends, or at start-up.
//
// With a LinkStation address set, the disk is asked instead of guessed at: the indicator follows
// its answers (except during the shutdown wait, which protects the disks, not the network), the
// boot wait ends at the first answer, and one that brings none goes on for a while longer and
// then says so.
#include "Unit1.h"

#include "Agent.h"
#include "Guards.h"
#include "IniFile.h"
#include "MyFunctions.h"
#include "Settings.h"
#include "Unit2.h"

#include <shellapi.h>
#include <shlobj.h>
#include <uxtheme.h>

#include <algorithm>

using namespace forms;

TForm1* Form1 = nullptr;

namespace {

// The form's own first caption spells "Linkstation"; a shutdown sets "LinkStation". Either
// means power-on, since only the shutdown caption is compared.
constexpr wchar_t kPowerOnCaption[] = L"Power On LinkStation";
constexpr int kBootTicks = 120;
constexpr int kShutdownTicks = 360;
// How much longer a boot wait goes on for a disk that does not answer yet.
constexpr int kLongerBootTicks = 180;
constexpr UINT kProbeIntervalMs = 10000;
constexpr wchar_t kNotAnsweringStatus[] = L"LinkStation is not answering yet...";
// Long enough for any stopper that works, including the user's answer to the consent prompt.
constexpr DWORD kStopperWaitMs = 10000;
// Time for an agent that cannot run to end, so that the start itself can tell.
constexpr DWORD kAgentStartWaitMs = 250;

const TFont kSmall{L"Tahoma", -9};
// The design's left edges of the two labels that follow another on their line.
constexpr int kIndicatorLeft = 176, kWebLinkLeft = 86;

TFont Styled(TFont f, TColor color, bool bold = false, bool underline = false) {
    f.Color = color;
    f.Bold = bold;
    f.Underline = underline;
    return f;
}

void SetBold(TControl& c, bool bold) {
    TFont f = c.Font();
    f.Bold = bold;
    c.SetFont(f);
}

void SetFontColor(TControl& c, TColor color) {
    TFont f = c.Font();
    f.Color = color;
    c.SetFont(f);
}

std::wstring CurrentDirectory() {
    std::wstring dir(GetCurrentDirectoryW(0, nullptr), L'\0');
    dir.resize(GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
    return dir;
}

// The folder part with its backslash, so that a drive's root stays a root; empty without one.
std::wstring FolderOf(const std::wstring& path) {
    const size_t end = path.find_last_of(L'\\');
    return end == std::wstring::npos ? L"" : path.substr(0, end + 1);
}

void ShowError(const std::wstring& message) {
    ShowNotice(message, L"Tidewake", TMsgDlgType::mtError, mbOK, 0);
}

// Creates the folder with every missing parent. Failures are not looked at: the copies into
// it show them.
void ForceDirectories(const std::wstring& folder) {
    for (size_t end = folder.find(L'\\', 1); end != std::wstring::npos;
         end = folder.find(L'\\', end + 1))
        CreateDirectoryW(folder.substr(0, end).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

// Copies one of the agent's support files from the data folder; one already deployed is never
// replaced.
void DeploySupportFile(const std::wstring& folder, const wchar_t* file) {
    CopyFileW((agent::DataFolder() + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), TRUE);
}

}  // namespace

TForm1::TForm1()
    : TForm({L"Tidewake", 327, 153}),
      Button1(this, {7, 64, 314, 41}, L"Power On Linkstation"),
      ProgressBar1(this, {8, 32, 313, 25}),
      CBRaiDrive(this, {8, 112, 193, 17}, L"Start RaiDrive automaticaly"),
      SettingsBtn(this, {192, 118, 65, 25}, L"RaiDrive"),
      CloseBtn(this, {264, 118, 57, 25}, L"Close"),
      LabelStatus(this, {200, 2, 37, 13}, L"Status", Styled({}, clWhite, true)),
      Label1(this, {12, 8, 157, 13}, L"Linkstation seems to be powered", {}),
      LabelAnAus(this, {kIndicatorLeft, 8, 16, 13}, L"Off", Styled({}, clBlue, true)),
      StayOnTopBtn(this, {289, 2, 32, 24}),
      Label3(this, {28, 132, 49, 11}, kMakersCredit, Styled(kSmall, clGray)),
      Label2(this, {kWebLinkLeft, 132, 79, 11}, std::wstring(kMakersWebAddress).substr(8),
             Styled(kSmall, clBlue, false, true)),
      Timer1(this, 0),
      ProbeTimer(this, 0) {
    LabelStatus.SetVisible(false);
    Label2.SetHandCursor(true);
    StayOnTopBtn.Glyph.LoadFromResourceName(Application.Instance(), L"pin0");

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    Button1.OnClick = [this](TObject*) { PressPowerButton(); };
    Timer1.OnTimer = [this](TObject* s) {
        Timer1Timer(s);
        TellShown();
    };
    ProbeTimer.OnTimer = [this](TObject* s) { ProbeTimerTimer(s); };
    SettingsBtn.OnClick = [this](TObject* s) { SettingsBtnClick(s); };
    CBRaiDrive.OnMouseUp = [this](TObject* s, TMouseButton b, WPARAM sh, int x, int y) {
        CBRaiDriveMouseUp(s, b, sh, x, y);
    };
    // A tick by the space bar goes through the same check as one by the mouse, whose button
    // and place the check does not look at.
    CBRaiDrive.OnClick = [this](TObject* s) {
        CBRaiDriveMouseUp(s, TMouseButton::mbLeft, 0, 0, 0);
    };
    CloseBtn.OnClick = [this](TObject* s) { CloseBtnClick(s); };
    StayOnTopBtn.OnClick = [this](TObject* s) { StayOnTopBtnClick(s); };
    Label2.OnClick = [this](TObject* s) { Label2Click(s); };
    Rescaled();
}

void TForm1::Rescaled() {
    // Text does not grow in step with the scale: at some, the indicator and the web link would
    // cover the end of the label before them on their line. They move right instead.
    constexpr int kGap = 4;
    const struct {
        const TLabel& first;
        TLabel& next;
        int designLeft;
    } lines[] = {{Label1, LabelAnAus, kIndicatorLeft}, {Label3, Label2, kWebLinkLeft}};
    for (const auto& [first, next, designLeft] : lines)
        next.SetLeft(
            std::max(ScaleValue(designLeft), first.Left() + first.Reach() + ScaleValue(kGap)));
}

void TForm1::FormCreate(TObject*) {
    SetCaption(Caption() + L"  " + GetVersionText());
    SetCurrentDirectoryW(agent::ExecutableFolder().c_str());
}

void TForm1::FormShow(TObject*) {
    SetWindowTheme(ProgressBar1.Handle(), L" ", L" ");
    const ScreenFit fit{Width(), Height(), GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN)};
    const POINT centre = CentreOnScreen(fit);
    POINT at{ReadRegInteger(kPositionKey, L"Left", centre.x),
             ReadRegInteger(kPositionKey, L"Top", centre.y)};
    at = ClampToScreen(at, fit);
    SetTop(at.y);
    SetLeft(at.x);
}

void TForm1::FormActivate(TObject*) {
    if (activated_) return;
    activated_ = true;

    Arbeitsverzeichnis = CurrentDirectory();
    const std::wstring folder = agent::AgentFolder();
    ForceDirectories(folder);
    for (const wchar_t* file : agent::kSupportFiles) DeploySupportFile(folder, file);
    REDodovevarPfad = folder + L"\\" + agent::kExecutable;
    if (GetProcessIdByName(agent::kExecutable) != 0) {
        ShowIndicator(true);
        ShowNextPress(NextPress::Shutdown);
        ProgressBar1.SetBarColor(clGreen);
        ProgressBar1.SetPosition(ProgressBar1.Max());
        WatchAgent();
    }

    LoadSettings();
    TellShown();
}

PowerView TForm1::Shown() const {
    return {activated_,
            Button1.Caption() == kShutdownCaption,
            Timer1.Interval() != 0,
            LabelAnAus.Caption() == L"On",
            ProgressBar1.Style() == TProgressBarStyle::pbstMarquee,
            ProgressBar1.Position(),
            ProgressBar1.Max(),
            LabelStatus.Caption(),
            SecondsLeft(),
            linkStation_.host};
}

void TForm1::TellShown() const {
    if (OnShownChange) OnShownChange(Shown());
}

void TForm1::ShowNextPress(NextPress next) {
    const bool shutdown = next == NextPress::Shutdown;
    SetBold(Button1, shutdown);
    Button1.SetCaption(shutdown ? kShutdownCaption : kPowerOnCaption);
}

void TForm1::ShowIndicator(bool on) {
    SetFontColor(LabelAnAus, on ? clRed : clBlue);
    LabelAnAus.SetCaption(on ? L"On" : L"Off");
}

void TForm1::LoadSettings() {
    // Without the folder, the rest of the path would name a place at the current drive's root.
    const std::wstring programFiles = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    std::wstring companion =
        programFiles.empty() ? L"" : programFiles + L"\\OpenBoxLab\\RaiDrive\\RaiDrive.exe";
    if (!FileExists(companion)) companion.clear();
    const Settings settings;
    const FormSettings form = settings.ReadForm(companion);
    Form2->EditRaiDrivePath.SetText(form.companionPath);
    CBRaiDrive.SetChecked(form.runCompanion);
    if (form.stayOnTop) SetPinned(true);
    UseLinkStationAddress(settings.ReadLinkStation());
}

void TForm1::SetLinkStationAddress(const LinkStationAddress& address) {
    UseLinkStationAddress(address);
    TellShown();
}

void TForm1::UseLinkStationAddress(const LinkStationAddress& address) {
    linkStation_ = address;
    silentSince_.clear();
    LabelAnAus.SetHint(L"");
    ProbeTimer.SetInterval(address.host.empty() ? 0 : kProbeIntervalMs);
    AskLinkStation();
}

void TForm1::AskLinkStation() {
    if (!linkStation_.host.empty() && probe_.Start(linkStation_.host, linkStation_.port))
        asked_ = linkStation_;
}

void TForm1::ProbeTimerTimer(TObject*) {
    // During a wait every tick asks.
    if (Timer1.Interval() == 0) AskLinkStation();
}

LRESULT TForm1::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kProbeDoneMessage:
        if (const auto outcome = probe_.Received(wp, lp)) ProbeDone(*outcome);
        TellShown();
        return 0;
    case kAgentEndedMessage:
        LookAtAgent();
        TellShown();
        return 0;
    case WM_POWERBROADCAST:
        // Nothing was looked at while the PC slept.
        if (wp == PBT_APMRESUMEAUTOMATIC) {
            LookAtAgent();
            AskLinkStation();
            TellShown();
        }
        break;
    }
    return TForm::WndProc(msg, wp, lp);
}

void TForm1::ProbeDone(const ProbeOutcome& outcome) {
    // An outcome for an address since changed or switched off says nothing about the disk.
    if (asked_ != linkStation_) {
        AskLinkStation();
        return;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t clock[16];
    swprintf(clock, 16, L"%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
    const bool answers = outcome.result == ProbeResult::Answers;
    if (answers) {
        silentSince_.clear();
        LabelAnAus.SetHint(L"Answered in " + std::to_wstring(outcome.milliseconds) + L" ms at " +
                           clock);
    } else {
        if (silentSince_.empty()) silentSince_ = clock;
        LabelAnAus.SetHint(std::wstring(outcome.result == ProbeResult::UnknownHost
                                            ? L"Unknown host since "
                                            : L"No answer since ") +
                           silentSince_);
    }
    const bool waiting = Timer1.Interval() != 0;
    const bool shutdownMode = Button1.Caption() == kShutdownCaption;
    if (waiting && !shutdownMode) {
        LabelAnAus.SetHint(LabelAnAus.Hint() +
                           L" (the indicator is held until the shutdown wait ends)");
        return;
    }
    ShowIndicator(answers);
    if (waiting && answers) BootEnded();
}

void TForm1::SetPinned(bool pinned) {
    StayOnTopBtn.Glyph.LoadFromResourceName(Application.Instance(), pinned ? L"pin1" : L"pin0");
    StayOnTopBtn.Repaint();
    SetFormStyle(pinned ? TFormStyle::fsStayOnTop : TFormStyle::fsNormal);
}

void TForm1::FormClose(TObject*, TCloseAction&) {
    WriteRegInteger(kPositionKey, L"Top", Top());
    WriteRegInteger(kPositionKey, L"Left", Left());
    // Only the session's end closes while the path dialog is open: its text is not confirmed,
    // so the path from before it opened is kept, as a Cancel would.
    const FormSettings settings{Form2->Modal() ? pathBeforeDialog_ : Form2->EditRaiDrivePath.Text(),
                                CBRaiDrive.Checked(), FormStyle() != TFormStyle::fsNormal};
    try {
        Settings().WriteForm(settings);
    } catch (const EIniFileException& e) {
        // The first failure keeps the window open, so that the folder can be mended and the
        // close tried again; a second one lets the user go all the same.
        if (!saveFailed_) {
            saveFailed_ = true;
            throw;
        }
        Application.ShowException(e);
    }
}

void TForm1::ShowWait(const wchar_t* status, TColor bar, int max, BarStart start) {
    ProgressBar1.SetStyle(TProgressBarStyle::pbstNormal);
    LabelStatus.SetCaption(status);
    LabelStatus.SetVisible(true);
    ProgressBar1.SetBarColor(bar);
    LabelStatus.SetParent(&ProgressBar1);
    LabelStatus.SetTop(ProgressBar1.Height() / 5);
    LabelStatus.SetLeft(LabelStatus.ScaleValue(10));
    ProgressBar1.SetMax(max);
    ProgressBar1.SetPosition(start == BarStart::Full ? ProgressBar1.Max() : 0);
    Timer1.SetInterval(1000);
}

bool TForm1::TakesPress() const {
    // A modal window of the program and the wait for the stopper both disable the window.
    return activated_ && !pressing_ && IsWindowEnabled(Handle());
}

bool TForm1::PressPowerButton() {
    if (!TakesPress()) return false;
    pressing_ = true;
    try {
        Button1Click(&Button1);
    } catch (...) {
        pressing_ = false;
        TellShown();
        throw;
    }
    pressing_ = false;
    TellShown();
    return true;
}

void TForm1::Button1Click(TObject*) {
    if (Button1.Caption() != kShutdownCaption) {
        const std::wstring folder = DeployFolder();
        for (const wchar_t* file : agent::kSupportFiles) {
            // One added to the data folder since the first activation is deployed now.
            DeploySupportFile(folder, file);
            if (!FileExists(folder + L"\\" + file) &&
                !FileExists(agent::DataFolder() + L"\\" + file)) {
                ShowError(L"File \"" + std::wstring(file) + L"\" is missing in \"" +
                          agent::DataFolder() + L"\"!");
                return;
            }
        }
        CopyFileW((agent::DataFolder() + L"\\" + agent::kExecutable).c_str(),
                  REDodovevarPfad.c_str(), TRUE);
        // A scanner may hold a freshly copied file for a moment before it can be seen.
        Sleep(250);
        if (!FileExists(REDodovevarPfad)) {
            ShowError(L"Executable \"REDodovevar.exe\" is missing!");
            return;
        }
        SetCurrentDirectoryW(folder.c_str());
        UniqueHandle started;
        if (!StartAgent(started)) {
            AgentEndedAtStart();
            return;
        }
        WatchAgent(std::move(started));
        ShowNextPress(NextPress::Shutdown);
        ShowWait(L"LinkStation is booting up...", clGreen, kBootTicks, BarStart::Empty);
        return;
    }

    const std::wstring stopper = agent::DataFolder() + L"\\" + agent::kStopper;
    if (!FileExists(stopper)) {
        ShowError(L"Executable \"anhalten.exe\" is missing!");
        return;
    }
    ShowNextPress(NextPress::PowerOn);
    // The agents run with the user's own rights, so the stopper and its request for elevation
    // are needed only when the system refuses to end one, never for one that merely took long.
    // A stopper that cannot start, elevation declined included, fails the stop. Otherwise it has
    // failed while any agent is left.
    const StopperStart stopperStart = KillProcessesByName(agent::kExecutable) == KillResult::Refused
                                          ? RunStopper(stopper)
                                          : StopperStart::Started;
    if (stopperStart == StopperStart::NotShipped) {
        ShowError(L"\"" + stopper +
                  L"\" is not the stopper shipped with this Tidewake, so it was not started!");
    } else if (stopperStart == StopperStart::Failed ||
               GetProcessIdByName(agent::kExecutable) != 0) {
        ShowError(L"Application must have admin privilege - please run as admin!");
    } else {
        ShowShuttingDown();
        return;
    }
    ShowNextPress(NextPress::Shutdown);
    WatchAgent();
}

void TForm1::ShowShuttingDown() {
    ShowNextPress(NextPress::PowerOn);
    DeleteFileOrLink(REDodovevarPfad);
    ShowWait(L"Linkstation is shutting down...", clRed, kShutdownTicks, BarStart::Full);
}

void TForm1::WatchAgent(UniqueHandle started) {
    if (!started || WaitForSingleObject(started.get(), 0) != WAIT_TIMEOUT)
        started.reset(OpenProcess(SYNCHRONIZE, FALSE, GetProcessIdByName(agent::kExecutable)));
    agentWatch_.Watch(std::move(started));
}

void TForm1::LookAtAgent() {
    // A press judges its own outcome.
    if (pressing_) return;
    if (GetProcessIdByName(agent::kExecutable) != 0) return WatchAgent();
    // Only the Powered on state: a boot wait looks at every tick.
    if (Timer1.Interval() != 0 || Button1.Caption() != kShutdownCaption) return;
    agentWatch_.Watch(nullptr);
    ShowShuttingDown();
}

bool TForm1::StartAgent(UniqueHandle& started) {
    SHELLEXECUTEINFOW info{sizeof info};
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = Handle();
    info.lpVerb = L"open";
    info.lpFile = REDodovevarPfad.c_str();
    info.nShow = SW_SHOW;
    if (!ShellExecuteExW(&info)) return false;
    started.reset(info.hProcess);
    if (started) WaitForSingleObject(started.get(), kAgentStartWaitMs);
    // By name, as everywhere: an agent that was running already counts as well.
    return GetProcessIdByName(agent::kExecutable) != 0;
}

void TForm1::AgentEndedAtStart() {
    EndWait();
    ShowNextPress(NextPress::PowerOn);
    ProgressBar1.SetPosition(0);
    ShowIndicator(false);
    // The next power-on copies it afresh, so that mended files in the data folder count.
    DeleteFileOrLink(REDodovevarPfad);
    // Support files already deployed are never replaced, so mending the data folder alone may
    // change nothing.
    ShowError(
        L"Executable \"REDodovevar.exe\" ended right after its start - please check the "
        L"files in \"" +
        agent::DataFolder() + L"\"! The support files already in \"" + DeployFolder() +
        L"\" are used as they are: delete them there to have them copied anew.");
}

StopperStart TForm1::RunStopper(const std::wstring& stopper) {
    UniqueHandle process;
    const StopperStart start =
        StartShippedStopper(Handle(), stopper, kShippedStopperSha256, process);
    if (!process) return start;
    const HANDLE ended = process.get();
    // The window is drawn and its timer ticks meanwhile, but it takes no press.
    const HWND focus = GetFocus();
    EnableWindow(Handle(), FALSE);
    const ULONGLONG end = GetTickCount64() + kStopperWaitMs;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD woken =
            MsgWaitForMultipleObjects(1, &ended, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) break;
        Application.ProcessMessages();
    }
    EnableWindow(Handle(), TRUE);
    if (focus) SetFocus(focus);
    return start;
}

void TForm1::Timer1Timer(TObject*) {
    if (Button1.Caption() == kShutdownCaption) {
        if (GetProcessIdByName(agent::kExecutable) == 0) {
            AgentEndedAtStart();
            return;
        }
        AskLinkStation();
        if (ProgressBar1.Style() == TProgressBarStyle::pbstMarquee) {
            if (++longerTicks_ == kLongerBootTicks) NoAnswerAfterBoot();
            return;
        }
        ProgressBar1.SetPosition(ProgressBar1.Position() + 1);
        if (ProgressBar1.Position() != ProgressBar1.Max()) return;
        if (linkStation_.host.empty()) {
            BootEnded();
            return;
        }
        // The disk may still come: the wait goes on for as long as that may take, which no
        // position of the bar can tell.
        LabelStatus.SetCaption(kNotAnsweringStatus);
        longerTicks_ = 0;
        ProgressBar1.SetStyle(TProgressBarStyle::pbstMarquee);
    } else {
        AskLinkStation();
        ProgressBar1.SetPosition(ProgressBar1.Position() - 1);
        if (ProgressBar1.Position() != 0) return;
        EndWait();
        ShowIndicator(false);
    }
}

void TForm1::EndWait() {
    Timer1.SetInterval(0);
    LabelStatus.SetVisible(false);
    ProgressBar1.SetStyle(TProgressBarStyle::pbstNormal);
}

void TForm1::NoAnswerAfterBoot() {
    // The agent still runs, so the power button stays as it is: a shutdown may follow.
    EndWait();
    ProgressBar1.SetPosition(0);
    ShowIndicator(false);
    ShowNotice(L"LinkStation does not answer at " + linkStation_.host + L" (port " +
                   std::to_wstring(linkStation_.port) + L").",
               L"Tidewake", TMsgDlgType::mtWarning, mbOK, 0);
}

int TForm1::SecondsLeft() const {
    if (Timer1.Interval() == 0) return 0;
    if (ProgressBar1.Style() == TProgressBarStyle::pbstMarquee)
        return kLongerBootTicks - longerTicks_;
    return Button1.Caption() == kShutdownCaption ? ProgressBar1.Max() - ProgressBar1.Position()
                                                 : ProgressBar1.Position();
}

void TForm1::BootEnded() {
    EndWait();
    ProgressBar1.SetPosition(ProgressBar1.Max());
    ShowIndicator(true);
    // Opened from its own folder: the current one is the agent's.
    const std::wstring companion = Form2->EditRaiDrivePath.Text();
    const std::wstring folder = FolderOf(companion);
    if (CBRaiDrive.Checked())
        ShellExecuteW(Handle(), L"open", companion.c_str(), nullptr,
                      folder.empty() ? nullptr : folder.c_str(), SW_SHOW);
}

void TForm1::SettingsBtnClick(TObject*) {
    pathBeforeDialog_ = Form2->EditRaiDrivePath.Text();
    Form2->Abbruch = true;
    Form2->ShowModal();
    if (Form2->Abbruch) Form2->EditRaiDrivePath.SetText(pathBeforeDialog_);
}

void TForm1::CBRaiDriveMouseUp(TObject*, TMouseButton, WPARAM, int, int) {
    if (!CBRaiDrive.Checked()) return;
    if (FileExists(Form2->EditRaiDrivePath.Text())) return;
    SettingsBtn.Click();
    if (Form2->Abbruch) CBRaiDrive.SetChecked(false);
}

void TForm1::FormCloseQuery(TObject*, bool& CanClose) {
    if (GetProcessIdByName(agent::kExecutable) != 0) {
        const std::uint16_t answer = ShowNotice(
            L"Buffalo LinkStation is still running. It will go in standby If you shut\n\r"
            L"down Windows. However, next time you power on your computer\n\r"
            L"also the linkStation will fire up. If you want to avoid this,\n\r"
            L"please initiate a LinkStation shutdown using [Shutdown LinkStation]\n\r"
            L"button before you log off Windows.\n\r",
            L"Notice", TMsgDlgType::mtWarning, mbOK | mbCancel, 0);
        if (answer == mrCancel) CanClose = false;
    }
    SetCurrentDirectoryW(Arbeitsverzeichnis.c_str());
}

void TForm1::CloseBtnClick(TObject*) {
    Close();
}

void TForm1::StayOnTopBtnClick(TObject*) {
    SetPinned(FormStyle() == TFormStyle::fsNormal);
}

void TForm1::Label2Click(TObject*) {
    ShellExecuteW(Handle(), L"open", kMakersWebAddress, nullptr, nullptr, SW_SHOW);
}
