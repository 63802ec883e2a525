// The controller's main window.
#pragma once

#include "AgentWatch.h"
#include "Forms.h"
#include "LinkStationAddress.h"
#include "Messages.h"
#include "Probe.h"
#include "ShippedStopper.h"

#include <functional>
#include <string>

// The makers' page; the web-address label shows it without the scheme.
inline constexpr wchar_t kMakersWebAddress[] = L"https://tidewake.example";
inline constexpr wchar_t kMakersCredit[] = L"by Tidewake";
// The power mode: while the power button reads this, the next press shuts down.
inline constexpr wchar_t kShutdownCaption[] = L"Shutdown LinkStation";

// What the window shows of the power cycle.
struct PowerView {
    // The first activation has run: the agent's files are deployed and the state is shown.
    bool activated = false;
    // The power button offers the shutdown.
    bool shutdownNext = false;
    // A wait runs (Timer1 ticks).
    bool waiting = false;
    bool indicatorOn = false;
    // The boot wait goes on for a disk that does not answer yet; the bar runs as a marquee.
    bool answerAwaited = false;
    int barPosition = 0;
    int barMax = 0;
    // Over the bar during a wait.
    std::wstring status;
    // Until the wait under way ends (or, while the disk does not answer yet, until the
    // warning); 0 between waits.
    int secondsLeft = 0;
    // Where the disk is asked; empty when it is not.
    std::wstring host;
    bool operator==(const PowerView&) const = default;
};

class TForm1 : public forms::TForm {
public:
    TForm1();

    // Declared in tab order: creation order is the windows' tab order.
    forms::TButton Button1;
    forms::TProgressBar ProgressBar1;
    forms::TCheckBox CBRaiDrive;
    forms::TButton SettingsBtn;
    forms::TButton CloseBtn;
    forms::TLabel LabelStatus;
    forms::TLabel Label1;
    forms::TLabel LabelAnAus;
    forms::TSpeedButton StayOnTopBtn;
    forms::TLabel Label3;
    forms::TLabel Label2;
    forms::TTimer Timer1;
    // Asks the LinkStation between waits; runs only while an address is set.
    forms::TTimer ProbeTimer;

    // The deployed agent executable and the working directory at the first activation.
    std::wstring REDodovevarPfad;
    std::wstring Arbeitsverzeichnis;

    void FormCreate(forms::TObject* Sender);
    void FormShow(forms::TObject* Sender);
    void FormActivate(forms::TObject* Sender);
    void FormCloseQuery(forms::TObject* Sender, bool& CanClose);
    void FormClose(forms::TObject* Sender, forms::TCloseAction& Action);
    void Button1Click(forms::TObject* Sender);
    void Timer1Timer(forms::TObject* Sender);
    void SettingsBtnClick(forms::TObject* Sender);
    void CBRaiDriveMouseUp(forms::TObject* Sender, forms::TMouseButton Button, WPARAM Shift, int X,
                           int Y);
    void CloseBtnClick(forms::TObject* Sender);
    void StayOnTopBtnClick(forms::TObject* Sender);
    void Label2Click(forms::TObject* Sender);

    void ProbeTimerTimer(forms::TObject* Sender);

    // The one way to the power button for every caller: Button1Click runs only while the window
    // takes a press, and a press refused is dropped. False when refused.
    bool PressPowerButton();
    // Whether a press is taken now: the first activation has run, and no press, notice, dialog
    // or wait for the stopper is under way.
    bool TakesPress() const;
    PowerView Shown() const;
    // Told once a handler has changed what the window shows of the power cycle: the first
    // activation, a press, a wait's tick or end, the disk's answer, the agent ending, a new
    // address.
    std::function<void(const PowerView& shown)> OnShownChange;

    // Where the LinkStation answers; an empty host means that it is never asked.
    const LinkStationAddress& LinkStation() const { return linkStation_; }
    void SetLinkStationAddress(const LinkStationAddress& address);

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void Rescaled() override;

private:
    enum class NextPress { PowerOn, Shutdown };
    enum class BarStart { Empty, Full };
    // The power mode: the button's caption, in bold while the next press shuts down.
    void ShowNextPress(NextPress next);
    // "On" in red or "Off" in blue.
    void ShowIndicator(bool on);
    void ShowWait(const wchar_t* status, forms::TColor bar, int max, BarStart start);
    void LoadSettings();
    void UseLinkStationAddress(const LinkStationAddress& address);
    void SetPinned(bool pinned);
    // The folder of the deployed agent, fixed at the first activation.
    std::wstring DeployFolder() const {
        return REDodovevarPfad.substr(0, REDodovevarPfad.find_last_of(L'\\'));
    }
    // Starts the deployed agent; false when the start is refused or no agent runs shortly after.
    // The process started goes to the handle given.
    bool StartAgent(UniqueHandle& started);
    // Back to the Powered off look, with a notice that names the data folder.
    void AgentEndedAtStart();
    // Runs the shipped stopper elevated and waits until it has ended, at most 10 seconds, the
    // window's messages handled meanwhile.
    StopperStart RunStopper(const std::wstring& stopper);
    // The agent is gone: the deployed executable goes, and the shutdown wait runs.
    void ShowShuttingDown();
    // Watches the agent started (when it still runs) or else the one found running.
    void WatchAgent(UniqueHandle started = nullptr);
    // Between waits, a disk shown as on whose agent has ended by other means is shutting down.
    void LookAtAgent();
    // The timer stopped, the status text hidden and the bar showing its position again.
    void EndWait();
    // The end of a boot wait that went as planned: bar full, indicator "On", companion opened.
    void BootEnded();
    // The end of a boot wait that the disk never answered: bar empty, indicator "Off", a warning.
    void NoAnswerAfterBoot();
    // Starts a probe unless no host is set or one is under way.
    void AskLinkStation();
    void ProbeDone(const ProbeOutcome& outcome);
    // Once per handler, after all its changes: a listener never sees a state on the way.
    void TellShown() const;
    // A tick is a second.
    int SecondsLeft() const;
    bool activated_ = false;
    bool pressing_ = false;
    bool saveFailed_ = false;
    // The companion path as it was when the path dialog last opened.
    std::wstring pathBeforeDialog_;
    LinkStationAddress linkStation_;
    // The address of the probe under way or last done.
    LinkStationAddress asked_;
    // The ticks of the longer boot wait for a disk that does not answer yet.
    int longerTicks_ = 0;
    // The time of the first probe that found no answer after the last answer; empty after one.
    std::wstring silentSince_;
    AsyncProbe probe_{Handle(), kProbeDoneMessage};
    AgentWatch agentWatch_{Handle(), kAgentEndedMessage};
};

extern TForm1* Form1;
