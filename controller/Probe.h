// Whether the LinkStation answers: a TCP connection to its address. Name resolution and the
// connection attempt run on a worker thread, so the window never waits for the network.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// NoAnswer: nothing within the timeout; Refused: the host said at once that nothing listens.
enum class ProbeResult { Answers, NoAnswer, UnknownHost, Refused };

struct ProbeOutcome {
    ProbeResult result = ProbeResult::NoAnswer;
    // How long the connection took; for an answer only.
    DWORD milliseconds = 0;
};

// A connection that has not succeeded within this counts as no answer.
inline constexpr DWORD kProbeTimeoutMs = 1000;

// Connects once and closes again, on the calling thread. Each address found gets its share of
// the time left. Gives up early when cancel is set, also while the name is looked up.
ProbeOutcome ProbeOnce(const std::wstring& host, std::uint16_t port, DWORD timeoutMs,
                       HANDLE cancel);

// "Answers (3 ms)", "No answer within 1 s", "Refused" or "Unknown host".
std::wstring ProbeResultText(const ProbeOutcome& outcome);

// One probe at a time. Its outcome arrives as a message posted to a window of the creating
// thread, which hands it to Received; so it is acted on from that thread's message loop. Each
// probe carries a number, so that a message of any other origin changes nothing.
class AsyncProbe {
public:
    AsyncProbe(HWND window, UINT message);
    // A probe still under way is abandoned: its outcome is never posted.
    ~AsyncProbe();
    AsyncProbe(const AsyncProbe&) = delete;
    AsyncProbe& operator=(const AsyncProbe&) = delete;

    // Starts a probe; false, and nothing started, while one is under way.
    bool Start(const std::wstring& host, std::uint16_t port);
    // Until the worker is done; it frees the prober itself, so a lost message stops nothing.
    bool Busy() const;
    // The outcome a posted message carries when it is the first for the last probe started;
    // none for any other.
    std::optional<ProbeOutcome> Received(WPARAM wp, LPARAM lp);

    struct Shared;

private:
    static DWORD WINAPI Work(void* parameter);
    std::shared_ptr<Shared> shared_;
    UINT message_;
    // The number of the last probe started, and whether its outcome has come.
    WPARAM started_ = 0;
    bool received_ = true;
};
