// Whether the LinkStation answers, in-process with real sockets on 127.0.0.1: the probe's
// outcomes, and the main window with an address set (the live indicator, the boot wait that ends
// at the first answer or goes on and then warns, the shutdown wait left alone) and without one.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Agent.h"
#include "ControllerFixture.h"
#include "DailyUse.h"
#include "Loopback.h"
#include "MyFunctions.h"
#include "Probe.h"
#include "Screenshot.h"
#include "Support.h"

using namespace forms;
using support::Loopback;

namespace {

// ---- the probe ----

TEST(Probe, OutcomesOnLoopback) {
    const Loopback answers;
    const Loopback hangs(Loopback::Kind::Hangs);
    const std::uint16_t closed = support::ClosedPort();
    struct Case {
        const char* what;
        std::wstring host;
        std::uint16_t port;
        ProbeResult expected;
        bool waitsForTheTimeout;
    } cases[] = {
        {"listening", L"127.0.0.1", answers.Port(), ProbeResult::Answers, false},
        {"listening, by name", L"localhost", answers.Port(), ProbeResult::Answers, false},
        {"refused", L"127.0.0.1", closed, ProbeResult::Refused, false},
        {"never accepted", L"127.0.0.1", hangs.Port(), ProbeResult::NoAnswer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const ProbeOutcome outcome = ProbeOnce(c.host, c.port, kProbeTimeoutMs, nullptr);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(outcome.result, c.expected);
        // A timeout cannot end early: this tells a hang from a refusal.
        if (c.waitsForTheTimeout) {
            EXPECT_GE(took, std::chrono::milliseconds(kProbeTimeoutMs - 20));
        }
    }
}

TEST(Probe, CancelEndsAHangingAttempt) {
    const Loopback hangs(Loopback::Kind::Hangs);
    const UniqueHandle cancel(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    EXPECT_EQ(ProbeOnce(L"127.0.0.1", hangs.Port(), INFINITE, cancel.get()).result,
              ProbeResult::NoAnswer);
}

TEST(Probe, ResultTexts) {
    EXPECT_EQ(ProbeResultText({ProbeResult::Answers, 3}), L"Answers (3 ms)");
    EXPECT_EQ(ProbeResultText({ProbeResult::NoAnswer}), L"No answer within 1 s");
    EXPECT_EQ(ProbeResultText({ProbeResult::Refused}), L"Refused");
    EXPECT_EQ(ProbeResultText({ProbeResult::UnknownHost}), L"Unknown host");
}

// A window of this thread to receive the outcome.
class Receiver {
public:
    Receiver() {
        static const ATOM registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ProbeReceiver";
            return RegisterClassW(&wc);
        }();
        (void)registered;
        window_ = CreateWindowExW(0, L"ProbeReceiver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Receiver() { DestroyWindow(window_); }
    HWND Window() const { return window_; }
    static constexpr UINT kMessage = WM_APP + 9;
    AsyncProbe* probe = nullptr;
    std::optional<ProbeOutcome> outcome;
    int received = 0;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (msg != kMessage || !self) return DefWindowProcW(w, msg, wp, lp);
        self->outcome = self->probe->Received(wp, lp);
        ++self->received;
        return 0;
    }
    HWND window_;
};

// While a probe hangs, its thread answers at once and no second probe is stacked on it.
TEST(Probe, AsyncNeverHoldsUpItsThreadOrStacks) {
    const Loopback hangs(Loopback::Kind::Hangs);
    Receiver receiver;
    AsyncProbe probe(receiver.Window(), Receiver::kMessage);
    receiver.probe = &probe;
    ASSERT_TRUE(probe.Start(L"127.0.0.1", hangs.Port()));
    EXPECT_FALSE(probe.Start(L"127.0.0.1", hangs.Port()));
    EXPECT_TRUE(probe.Busy());
    ASSERT_TRUE(support::PumpUntil([&] { return receiver.outcome.has_value(); }));
    EXPECT_EQ(receiver.outcome->result, ProbeResult::NoAnswer);
    EXPECT_FALSE(probe.Busy());
    // Nothing else was under way to arrive later.
    Application.ProcessMessages();
    EXPECT_EQ(receiver.received, 1);

    const Loopback answers;
    receiver.outcome.reset();
    ASSERT_TRUE(probe.Start(L"127.0.0.1", answers.Port()));
    ASSERT_TRUE(support::PumpUntil([&] { return receiver.outcome.has_value(); }));
    EXPECT_EQ(receiver.outcome->result, ProbeResult::Answers);
}

// Each probe's outcome is taken once, and no other message is taken for one.
TEST(Probe, OnlyTheOutcomeOfTheProbeStartedIsTaken) {
    const Loopback answers;
    Receiver receiver;
    AsyncProbe probe(receiver.Window(), Receiver::kMessage);
    receiver.probe = &probe;
    const LPARAM answered = static_cast<LPARAM>(ProbeResult::Answers);
    EXPECT_EQ(probe.Received(0, answered), std::nullopt) << "before any probe";
    EXPECT_EQ(probe.Received(1, answered), std::nullopt) << "before any probe";
    ASSERT_TRUE(probe.Start(L"127.0.0.1", answers.Port()));
    ASSERT_TRUE(support::PumpUntil([&] { return receiver.received != 0; }));
    ASSERT_TRUE(receiver.outcome.has_value());
    EXPECT_EQ(receiver.outcome->result, ProbeResult::Answers);
    struct Case {
        const char* name;
        WPARAM number;
        LPARAM outcome;
    };
    for (const Case& c :
         {Case{"the same probe again", 1, answered}, Case{"a probe never started", 2, answered},
          Case{"an outcome that does not exist", 1, 7}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.Received(c.number, c.outcome), std::nullopt);
    }
}

// The worker frees the prober itself: an outcome whose message never comes stops no later probe.
TEST(Probe, ALostOutcomeStopsNoLaterProbe) {
    const Loopback answers;
    Receiver receiver;
    AsyncProbe probe(receiver.Window(), Receiver::kMessage);
    ASSERT_TRUE(probe.Start(L"127.0.0.1", answers.Port()));
    // No message is handled here, so the outcome stays unreceived.
    support::Poll([&] { return !probe.Busy(); }, 10000);
    EXPECT_FALSE(probe.Busy());
    EXPECT_TRUE(probe.Start(L"127.0.0.1", answers.Port()));
    MSG m;
    while (PeekMessageW(&m, receiver.Window(), 0, 0, PM_REMOVE)) {
    }
}

TEST(Probe, AnAbandonedProbeNeverArrives) {
    const Loopback hangs(Loopback::Kind::Hangs);
    Receiver receiver;
    {
        AsyncProbe probe(receiver.Window(), Receiver::kMessage);
        receiver.probe = &probe;
        ASSERT_TRUE(probe.Start(L"127.0.0.1", hangs.Port()));
    }
    receiver.probe = nullptr;
    // Longer than the timeout: the outcome would have been posted by now.
    EXPECT_FALSE(support::PumpUntil([&] { return receiver.received != 0; },
                                    std::chrono::milliseconds(2 * kProbeTimeoutMs)));
}

// ---- the main window with an address ----

constexpr wchar_t kBooting[] = L"LinkStation is booting up...";
constexpr wchar_t kNotAnswering[] = L"LinkStation is not answering yet...";

class Readiness : public ControllerFixture {
protected:
    // The settings file that the address dialog leaves.
    static void SetAddress(std::uint16_t port) {
        support::WriteFile(SettingsFile(), "[LinkStation]\r\nHost=127.0.0.1\r\nPort=" +
                                               std::to_string(port) + "\r\n");
    }
    static std::wstring Indicator() { return Form1->LabelAnAus.Caption(); }
    static const std::wstring& Tooltip() { return Form1->LabelAnAus.Hint(); }
    // Until the outcome of the probe under way has been shown.
    static bool Probed() {
        return support::PumpUntil([] { return !Form1->LabelAnAus.Hint().empty(); });
    }
    // Until a probe that started after now has been shown.
    static bool ProbedAgain() {
        Form1->LabelAnAus.SetHint(L"");
        return Probed();
    }
    // The companion ticked to be opened.
    void TickCompanion() {
        Form2->EditRaiDrivePath.SetText(companion.Path());
        Form1->CBRaiDrive.SetChecked(true);
    }
    support::Companion companion;
};

TEST_F(Readiness, IndicatorAtStartIsWhatTheDiskSays) {
    struct Case {
        const char* what;
        bool agentRuns, diskAnswers;
    } cases[] = {
        {"agent and disk", true, true},
        {"agent, no disk", true, false},
        {"disk kept up by another PC", false, true},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Loopback> disk;
        if (c.diskAnswers) disk.emplace();
        SetAddress(c.diskAnswers ? disk->Port() : support::ClosedPort());
        support::TempDir elsewhere;
        std::optional<support::Process> agent;
        if (c.agentRuns) agent.emplace(support::StartAgentCopy(elsewhere.Path()));
        Start();
        ASSERT_TRUE(Probed());
        EXPECT_EQ(Indicator(), c.diskAnswers ? L"On" : L"Off");
        EXPECT_EQ(Form1->LabelAnAus.Font().Color, c.diskAnswers ? clRed : clBlue);
        EXPECT_TRUE(Tooltip().starts_with(c.diskAnswers ? L"Answered in " : L"No answer since "))
            << Narrow(Tooltip());
        // The power button follows the agent, as always.
        EXPECT_EQ(Form1->Button1.Caption(),
                  c.agentRuns ? L"Shutdown LinkStation" : L"Power On Linkstation");
        EXPECT_EQ(Form1->ProbeTimer.Interval(), 10000u);
        support::KillAll(agent::kExecutable);
        Stop();
    }
}

TEST_F(Readiness, IndicatorFollowsTheDiskBetweenWaits) {
    const std::uint16_t port = support::ClosedPort();
    SetAddress(port);
    Start();
    ASSERT_TRUE(Probed());
    const std::wstring silentSince = Tooltip();
    EXPECT_EQ(Indicator(), L"Off");
    {
        const Loopback disk(Loopback::Kind::Answers, port);
        Form1->ProbeTimerTimer(&Form1->ProbeTimer);
        ASSERT_TRUE(ProbedAgain());
        EXPECT_EQ(Indicator(), L"On");
        EXPECT_TRUE(Tooltip().starts_with(L"Answered in ")) << Narrow(Tooltip());
    }
    Form1->ProbeTimerTimer(&Form1->ProbeTimer);
    ASSERT_TRUE(ProbedAgain());
    EXPECT_EQ(Indicator(), L"Off");
    EXPECT_TRUE(Tooltip().starts_with(L"No answer since ")) << Narrow(Tooltip());
}

// The network never holds up the window: a message sent to it while a probe hangs is answered
// before that probe's outcome arrives. Tried a few times, so that a sender that the scheduler
// keeps waiting through a whole timeout cannot fail it; a window that waits for the probe
// fails every time.
TEST_F(Readiness, WindowAnswersWhileAProbeHangs) {
    const Loopback hangs(Loopback::Kind::Hangs);
    SetAddress(hangs.Port());
    Start();
    bool answeredFirst = false;
    for (int attempt = 0; attempt < 5 && !answeredFirst; ++attempt) {
        ASSERT_TRUE(Probed());
        Form1->LabelAnAus.SetHint(L"");
        Form1->ProbeTimerTimer(&Form1->ProbeTimer);
        const HWND window = Form1->Handle();
        std::atomic<bool> answered{false};
        std::thread sender([&] {
            SendMessageW(window, WM_NULL, 0, 0);
            answered = true;
        });
        EXPECT_TRUE(support::PumpUntil([&] { return answered.load(); }));
        answeredFirst = Tooltip().empty();
        sender.join();
    }
    EXPECT_TRUE(answeredFirst);
}

// An outcome message that no probe of the window asked for, whoever posted it, changes
// nothing: not the indicator, not a boot wait.
TEST_F(Readiness, AnOutcomeThatWasNotAskedForChangesNothing) {
    const LPARAM answered = static_cast<LPARAM>(ProbeResult::Answers);
    struct Case {
        const char* name;
        bool hostSet;
        bool booting;
    };
    for (const Case& c :
         {Case{"no host set", false, false}, Case{"no host set, booting", false, true},
          Case{"host set, booting", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.hostSet) SetAddress(support::ClosedPort());
        Start();
        if (c.hostSet) {
            ASSERT_TRUE(Probed());
        }
        if (c.booting) Form1->Button1.Click();
        const std::wstring tip = Tooltip();
        for (WPARAM number : {WPARAM{0}, WPARAM{1}, WPARAM{2}, WPARAM{1000}})
            PostMessageW(Form1->Handle(), kProbeDoneMessage, number, answered);
        Application.ProcessMessages();
        EXPECT_EQ(Indicator(), L"Off");
        EXPECT_EQ(Tooltip(), tip);
        if (c.booting) {
            EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
            EXPECT_EQ(Form1->LabelStatus.Caption(), kBooting);
        }
        support::KillAll(agent::kExecutable);
        Stop();
        DeleteFileW(SettingsFile().c_str());
    }
}

// Nothing is asked while the PC sleeps: at its waking the disk is asked at once.
TEST_F(Readiness, WakingFromSleepAsksTheDiskAtOnce) {
    const Loopback disk;
    SetAddress(disk.Port());
    Start();
    ASSERT_TRUE(Probed());
    // Only the wake may ask now.
    Form1->ProbeTimer.SetInterval(0);
    Form1->LabelAnAus.SetHint(L"");
    SendMessageW(Form1->Handle(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_TRUE(Probed());
}

// A probe of the old address still under way when the address changes says nothing about the
// new one: the new address is asked as soon as it is done.
TEST_F(Readiness, NewAddressTakesOverFromAProbeUnderWay) {
    const Loopback hangs(Loopback::Kind::Hangs);
    const Loopback answers;
    SetAddress(hangs.Port());
    Start();
    Form1->SetLinkStationAddress({L"127.0.0.1", answers.Port()});
    ASSERT_TRUE(Probed());
    EXPECT_TRUE(Tooltip().starts_with(L"Answered in ")) << Narrow(Tooltip());
    EXPECT_EQ(Indicator(), L"On");
}

// The disk answers a few ticks into the boot: the wait ends at that answer, and the companion
// opens once.
TEST_F(Readiness, BootWaitEndsAtTheFirstAnswer) {
    const std::uint16_t port = support::ClosedPort();
    SetAddress(port);
    Start();
    ASSERT_TRUE(Probed());
    TickCompanion();
    Form1->Button1.Click();
    ASSERT_EQ(Form1->LabelStatus.Caption(), kBooting);
    for (int i = 0; i < 3; ++i) {
        Ticks(1);
        ASSERT_TRUE(ProbedAgain());
    }
    EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
    EXPECT_EQ(Form1->ProgressBar1.Position(), 3);
    EXPECT_EQ(companion.Running(), 0u);

    const Loopback disk(Loopback::Kind::Answers, port);
    Ticks(1);
    ASSERT_TRUE(ProbedAgain());
    EXPECT_EQ(Form1->Timer1.Interval(), 0u);
    EXPECT_FALSE(Form1->LabelStatus.Visible());
    EXPECT_EQ(Form1->ProgressBar1.Position(), Form1->ProgressBar1.Max());
    EXPECT_EQ(Indicator(), L"On");
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    ASSERT_TRUE(support::PumpUntil([this] { return companion.Running() != 0; }));

    // Later answers open nothing more.
    for (int i = 0; i < 2; ++i) {
        Form1->ProbeTimerTimer(&Form1->ProbeTimer);
        ASSERT_TRUE(ProbedAgain());
    }
    EXPECT_EQ(companion.Running(), 1u);
}

TEST_F(Readiness, DiskThatNeverAnswersIsReportedAfterTheLongerWait) {
    const std::uint16_t port = support::ClosedPort();
    SetAddress(port);
    Start();
    TickCompanion();
    Form1->Button1.Click();
    Ticks(120);
    EXPECT_EQ(Form1->LabelStatus.Caption(), kNotAnswering);
    EXPECT_TRUE(Form1->LabelStatus.Visible());
    EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
    EXPECT_EQ(Indicator(), L"Off");
    Ticks(179);
    EXPECT_EQ(Form1->Timer1.Interval(), 1000u);
    EXPECT_EQ(Form1->Shown().secondsLeft, 1);

    support::Answer notice(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
    Ticks(1);
    ASSERT_TRUE(notice.Done());
    EXPECT_NE(notice.Text().find(L"LinkStation does not answer at 127.0.0.1 (port " +
                                 std::to_wstring(port) + L")."),
              std::wstring::npos)
        << Narrow(notice.Text());
    EXPECT_EQ(Form1->Timer1.Interval(), 0u);
    EXPECT_FALSE(Form1->LabelStatus.Visible());
    EXPECT_EQ(Indicator(), L"Off");
    // The agent still runs: the next press shuts it down.
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    EXPECT_FALSE(support::ProcessIds(agent::kExecutable).empty());
    EXPECT_EQ(companion.Running(), 0u);
}

// The moments of a boot that the disk never answers, as the window and the notification area
// show them: the bar does not jump back when the longer wait begins, it moves without a position
// while it lasts, and it is empty after the warning; the icon then has a state of its own.
TEST_F(Readiness, NotAnsweringAsTheWindowAndTheTrayShowIt) {
    const std::uint16_t port = support::ClosedPort();
    support::WriteFile(SettingsFile(), "[LinkStation]\r\nHost=127.0.0.1\r\nPort=" +
                                           std::to_string(port) + "\r\n[General]\r\nTray=1\r\n");
    std::unique_ptr<DailyUse> daily;
    Start([&] { daily = std::make_unique<DailyUse>(*Form1, CommandLine{}); });
    ASSERT_NE(daily->Tray(), nullptr);
    SendMessageW(Form1->Button1.Handle(), BM_CLICK, 0, 0);
    ASSERT_EQ(Form1->LabelStatus.Caption(), kBooting);

    struct Moment {
        const char* name;
        int tick;  // after the press
        int position, max;
        bool marquee;
        const wchar_t* indicator;
        PowerState tray;
        std::wstring tip;
    };
    const Moment moments[] = {
        {"booting", 119, 119, 120, false, L"Off", PowerState::Booting,
         L"Tidewake - LinkStation is booting up... 0:01 left"},
        {"longer wait begins", 120, 120, 120, true, L"Off", PowerState::Booting,
         L"Tidewake - LinkStation is not answering yet... warning in 3:00"},
        {"longer wait", 150, 120, 120, true, L"Off", PowerState::Booting,
         L"Tidewake - LinkStation is not answering yet... warning in 2:30"},
        {"after the warning", 300, 0, 120, false, L"Off", PowerState::NotAnswering,
         L"Tidewake - LinkStation does not answer at 127.0.0.1"},
    };
    int ticked = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        std::optional<support::Answer> warning;
        if (m.tick == 300)
            warning.emplace(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
        Ticks(m.tick - ticked);
        ticked = m.tick;
        if (warning) {
            ASSERT_TRUE(warning->Done());
        }
        EXPECT_EQ(Form1->ProgressBar1.Position(), m.position);
        EXPECT_EQ(Form1->ProgressBar1.Max(), m.max);
        EXPECT_EQ(Form1->ProgressBar1.Style() == TProgressBarStyle::pbstMarquee, m.marquee);
        EXPECT_EQ(Indicator(), m.indicator);
        EXPECT_EQ(daily->Tray()->State(), m.tray);
        EXPECT_EQ(daily->Tray()->Tip(), m.tip);
        // Painted at once during a wait, where handling messages would let the window's timer
        // tick; after it, by the message loop once the warning has gone.
        if (Form1->Timer1.Interval() == 0)
            support::PumpUntil([] { return false; }, std::chrono::milliseconds(300));
        else
            RedrawWindow(Form1->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        driver::Screenshot::Of(Form1->Handle())
            .Save(L"not-answering-" + std::to_wstring(m.tick) + L"-ticks");
    }
    EXPECT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    // The shutdown that follows is an ordinary one.
    SendMessageW(Form1->Button1.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(daily->Tray()->State(), PowerState::ShuttingDown);
    EXPECT_EQ(Form1->ProgressBar1.Style(), TProgressBarStyle::pbstNormal);
    EXPECT_EQ(Form1->ProgressBar1.Position(), 360);
    daily.reset();
}

// An answer during the longer wait ends it as a boot that went as planned.
TEST_F(Readiness, AnAnswerDuringTheLongerWaitEndsItWithAFullBar) {
    const std::uint16_t port = support::ClosedPort();
    SetAddress(port);
    Start();
    Form1->Button1.Click();
    Ticks(130);
    ASSERT_EQ(Form1->ProgressBar1.Style(), TProgressBarStyle::pbstMarquee);
    const Loopback disk(Loopback::Kind::Answers, port);
    Ticks(1);
    ASSERT_TRUE(support::PumpUntil([] { return Form1->Timer1.Interval() == 0; }));
    EXPECT_EQ(Form1->ProgressBar1.Style(), TProgressBarStyle::pbstNormal);
    EXPECT_EQ(Form1->ProgressBar1.Position(), Form1->ProgressBar1.Max());
    EXPECT_FALSE(Form1->LabelStatus.Visible());
    EXPECT_EQ(Indicator(), L"On");
}

// The disk stops answering long before it has parked: the wait, not the network, decides.
TEST_F(Readiness, ShutdownWaitLeavesTheIndicatorAlone) {
    std::optional<Loopback> disk(std::in_place);
    SetAddress(disk->Port());
    support::TempDir elsewhere;
    const support::Process agent = support::StartAgentCopy(elsewhere.Path());
    Start();
    ASSERT_TRUE(Probed());
    ASSERT_EQ(Indicator(), L"On");
    ASSERT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
    Form1->Button1.Click();
    ASSERT_EQ(Form1->LabelStatus.Caption(), L"Linkstation is shutting down...");
    disk.reset();
    Ticks(1);
    ASSERT_TRUE(ProbedAgain());
    EXPECT_TRUE(Tooltip().starts_with(L"No answer since ")) << Narrow(Tooltip());
    EXPECT_TRUE(Tooltip().ends_with(L" (the indicator is held until the shutdown wait ends)"))
        << Narrow(Tooltip());
    EXPECT_EQ(Indicator(), L"On");
    Ticks(359);
    EXPECT_EQ(Indicator(), L"Off");
}

// The indicator's tooltip belongs to the window: the pin still switches it on top and back.
TEST_F(Readiness, PinWorksWithTheTooltip) {
    SetAddress(support::ClosedPort());
    Start();
    ASSERT_TRUE(Probed());
    for (const TFormStyle expected : {TFormStyle::fsStayOnTop, TFormStyle::fsNormal}) {
        Form1->StayOnTopBtnClick(&Form1->StayOnTopBtn);
        EXPECT_EQ(Form1->FormStyle(), expected);
        EXPECT_EQ(support::Topmost(Form1->Handle()), expected == TFormStyle::fsStayOnTop);
    }
}

// ---- without an address ----

TEST_F(Readiness, WithoutAnAddressNothingIsAsked) {
    for (const char* settings : {"", "[LinkStation]\r\nHost=\r\nPort=445\r\n",
                                 "[LinkStation]\r\nHost=127.0.0.1\r\nPort=0\r\n"}) {
        SCOPED_TRACE(settings);
        if (*settings) support::WriteFile(SettingsFile(), settings);
        Start();
        EXPECT_EQ(Form1->LinkStation().host, L"");
        EXPECT_EQ(Form1->ProbeTimer.Interval(), 0u);
        Form1->Button1.Click();
        Ticks(120);
        EXPECT_EQ(Indicator(), L"On");
        EXPECT_EQ(Form1->Timer1.Interval(), 0u);
        EXPECT_EQ(Tooltip(), L"");
        support::KillAll(agent::kExecutable);
        Stop();
        DeleteFileW(SettingsFile().c_str());
    }
}

// A close writes the designed entries only; the address is the dialog's to write.
TEST_F(Readiness, CloseSavesTheSettingsAsWithoutTheFeature) {
    Start();
    Form1->Close();
    Stop();
    const std::wstring saved = support::FileText(SettingsFile());
    EXPECT_NE(saved.find(L"[RaiDrive]"), std::wstring::npos) << Narrow(saved);
    EXPECT_EQ(saved.find(L"LinkStation"), std::wstring::npos) << Narrow(saved);

    SetAddress(445);
    Start();
    Form1->Close();
    Stop();
    const std::wstring kept = support::FileText(SettingsFile());
    EXPECT_NE(kept.find(L"Host=127.0.0.1"), std::wstring::npos) << Narrow(kept);
    EXPECT_NE(kept.find(L"Port=445"), std::wstring::npos) << Narrow(kept);
}

}  // namespace
