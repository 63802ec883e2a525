/*
 * Tells whether a host accepts a TCP connection on a port within a time limit, either once on the
 * calling thread or in the background for a window. ProbeOnce resolves the name asynchronously so
 * a cancel event can stop it, then tries each address in turn with Connect, sharing out the
 * remaining time. AsyncProbe runs ProbeOnce on its own thread and posts the outcome to its window,
 * packed into the message parameters with a sequence number. The lock-guarded Shared block lets
 * the prober be destroyed while the worker still runs.
 */
#include "Probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>
#include <memory>

#include "Guards.h"
#include "Socket.h"

// Windows 8 has them; mingw-w64's headers do not declare them yet.
extern "C" {
int WSAAPI GetAddrInfoExCancel(LPHANDLE lpHandle);
int WSAAPI GetAddrInfoExOverlappedResult(LPOVERLAPPED lpOverlapped);
}

namespace {

using UniqueAddresses = UniqueOf<ADDRINFOEXW*, FreeAddrInfoExW>;

class Winsock {
public:
    // Each instance pairs its own startup with a cleanup, so the socket library stays initialised
    // only while ProbeOnce runs.
    Winsock() : ok_(WSAStartup(MAKEWORD(2, 2), &data_) == 0) {}
    ~Winsock() {
        if (ok_) WSACleanup();
    }
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;
    bool Ok() const { return ok_; }

private:
    WSADATA data_{};
    bool ok_;
};

// mingw-w64's headers give the link to the next address another type's name.
const ADDRINFOEXW* Next(const ADDRINFOEXW* address) {
    return reinterpret_cast<const ADDRINFOEXW*>(address->ai_next);
}

// Milliseconds on a steady clock, finer than the system tick: an answer on the local network
// takes a few.
double NowMs() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The outcome of a connection to one address before the deadline.
ProbeResult Connect(const ADDRINFOEXW& address, double deadline, HANDLE cancel) {
    const Socket socket(WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol,
                                   nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
    const UniqueHandle connected(WSACreateEvent());
    // A socket or event that cannot be made counts as no answer, never as a refusal.
    if (socket.get() == INVALID_SOCKET || !connected) return ProbeResult::NoAnswer;
    // Makes the socket non-blocking: the wait below is the only one.
    if (WSAEventSelect(socket.get(), connected.get(), FD_CONNECT) != 0)
        return ProbeResult::NoAnswer;
    if (connect(socket.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return ProbeResult::Answers;
    const int error = WSAGetLastError();
    // A non-blocking connect normally reports WSAEWOULDBLOCK; any other error ends this address at
    // once, as Refused only for an explicit refusal.
    if (error != WSAEWOULDBLOCK)
        return error == WSAECONNREFUSED ? ProbeResult::Refused : ProbeResult::NoAnswer;
    const double left = deadline - NowMs();
    const HANDLE events[] = {connected.get(), cancel};
    const DWORD woken = WaitForMultipleObjects(
        cancel ? 2 : 1, events, FALSE, left > 0 ? static_cast<DWORD>(std::lround(left)) : 0);
    if (woken != WAIT_OBJECT_0) return ProbeResult::NoAnswer;
    WSANETWORKEVENTS happened{};
    if (WSAEnumNetworkEvents(socket.get(), connected.get(), &happened) != 0 ||
        !(happened.lNetworkEvents & FD_CONNECT))
        return ProbeResult::NoAnswer;
    // A refusal that arrives later still counts as Refused.
    switch (happened.iErrorCode[FD_CONNECT_BIT]) {
    case 0: return ProbeResult::Answers;
    case WSAECONNREFUSED: return ProbeResult::Refused;
    default: return ProbeResult::NoAnswer;
    }
}

}  // namespace

ProbeOutcome ProbeOnce(const std::wstring& host, std::uint16_t port, DWORD timeoutMs,
                       HANDLE cancel) {
    const Winsock winsock;
    if (!winsock.Ok()) return {ProbeResult::NoAnswer};
    ADDRINFOEXW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOEXW* found = nullptr;
    const UniqueHandle resolved(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!resolved) return {ProbeResult::NoAnswer};
    OVERLAPPED lookup{};
    lookup.hEvent = resolved.get();
    HANDLE lookupHandle = nullptr;
    // With an OVERLAPPED the look-up may finish at once, returning 0, or continue and signal
    // resolved.
    int error = GetAddrInfoExW(host.c_str(), std::to_wstring(port).c_str(), NS_DNS, nullptr, &hints,
                               &found, nullptr, &lookup, nullptr, &lookupHandle);
    if (error == WSA_IO_PENDING) {
        const HANDLE events[] = {resolved.get(), cancel};
        // A set cancel event, or a failed wait, abandons the look-up.
        if (WaitForMultipleObjects(cancel ? 2 : 1, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
            GetAddrInfoExCancel(&lookupHandle);
            // The look-up writes into this frame until it has completed.
            WaitForSingleObject(resolved.get(), INFINITE);
            // Frees any list that the cancelled look-up left.
            const UniqueAddresses abandoned(found);
            return {ProbeResult::NoAnswer};
        }
        error = GetAddrInfoExOverlappedResult(&lookup);
    }
    const UniqueAddresses addresses(found);
    // Every look-up failure is reported as UnknownHost.
    if (error != 0) return {ProbeResult::UnknownHost};
    int left = 0;
    for (const ADDRINFOEXW* address = found; address; address = Next(address)) ++left;
    // The timeout counts from here: resolving is not the disk's doing. An address that cannot be
    // reached (an IPv6 one, say) uses only its share, and one refused at once passes its time on.
    const double start = NowMs();
    const double deadline = start + timeoutMs;
    // Refused only when every address refused.
    ProbeResult result = ProbeResult::Refused;
    for (const ADDRINFOEXW* address = found; address; address = Next(address), --left) {
        const double now = NowMs();
        if (now >= deadline) {
            result = ProbeResult::NoAnswer;
            break;
        }
        // With 2000 ms and three addresses, the first gets about 667 ms; if it is refused after 10
        // ms, the other two get 995 ms each.
        const ProbeResult tried = Connect(*address, now + (deadline - now) / left, cancel);
        if (tried == ProbeResult::Answers)
            return {ProbeResult::Answers, static_cast<DWORD>(std::lround(NowMs() - start))};
        // One address that does not refuse makes the whole result NoAnswer.
        if (tried != ProbeResult::Refused) result = ProbeResult::NoAnswer;
    }
    return {result};
}

std::wstring ProbeResultText(const ProbeOutcome& outcome) {
    switch (outcome.result) {
    case ProbeResult::Answers:
        return L"Answers (" + std::to_wstring(outcome.milliseconds) + L" ms)";
    case ProbeResult::UnknownHost: return L"Unknown host";
    case ProbeResult::Refused: return L"Refused";
    // NoAnswer lands here; the limit is shown in whole seconds, truncated.
    default: return L"No answer within " + std::to_wstring(kProbeTimeoutMs / 1000) + L" s";
    }
}

// Owned jointly by the prober and its worker, so that a worker outliving an abandoned probe
// finds no window to post to instead of a freed object.
struct AsyncProbe::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    // Cleared by the destructor; the worker posts only while it is set, checked under the lock.
    HWND window;
    bool busy = false;
    // Manual-reset, so once set every later wait in the worker returns at once.
    UniqueHandle cancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

namespace {

struct Job {
    std::shared_ptr<AsyncProbe::Shared> shared;
    UINT message;
    WPARAM number;
    std::wstring host;
    std::uint16_t port;
};

}  // namespace

DWORD WINAPI AsyncProbe::Work(void* parameter) {
    // The job, with its reference to Shared, is freed however the worker ends.
    const std::unique_ptr<Job> job(static_cast<Job*>(parameter));
    Shared& shared = *job->shared;
    const ProbeOutcome outcome =
        ProbeOnce(job->host, job->port, kProbeTimeoutMs, shared.cancel.get());
    AcquireSRWLockExclusive(&shared.lock);
    shared.busy = false;
    if (shared.window)
        PostMessageW(
            shared.window, job->message, job->number,
            static_cast<LPARAM>(outcome.milliseconds) << 8 | static_cast<LPARAM>(outcome.result));
    ReleaseSRWLockExclusive(&shared.lock);
    return 0;
}

AsyncProbe::AsyncProbe(HWND window, UINT message)
    : shared_(std::make_shared<Shared>()), message_(message) {
    shared_->window = window;
}

AsyncProbe::~AsyncProbe() {
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->window = nullptr;
    ReleaseSRWLockExclusive(&shared_->lock);
    // The destructor does not wait for the worker; the event only cuts short a look-up or connect
    // in progress.
    SetEvent(shared_->cancel.get());
}

bool AsyncProbe::Busy() const {
    AcquireSRWLockShared(&shared_->lock);
    const bool busy = shared_->busy;
    ReleaseSRWLockShared(&shared_->lock);
    return busy;
}

bool AsyncProbe::Start(const std::wstring& host, std::uint16_t port) {
    AcquireSRWLockExclusive(&shared_->lock);
    // Test and set under one lock, so two starts cannot both pass.
    const bool busy = shared_->busy;
    shared_->busy = true;
    ReleaseSRWLockExclusive(&shared_->lock);
    if (busy) return false;
    // The job carries the next number, but started_ moves only once the thread exists, so a failed
    // start leaves the numbering unchanged.
    auto job = std::make_unique<Job>(Job{shared_, message_, started_ + 1, host, port});
    const HANDLE worker = CreateThread(nullptr, 0, Work, job.get(), 0, nullptr);
    if (!worker) {
        shared_->busy = false;
        return false;
    }
    // The worker owns the job now.
    static_cast<void>(job.release());
    CloseHandle(worker);
    ++started_;
    received_ = false;
    return true;
}

std::optional<ProbeOutcome> AsyncProbe::Received(WPARAM wp, LPARAM lp) {
    // Only the answer to the latest start is taken, and only once; late or repeated messages, and
    // results of unknown kind, give nothing.
    if (wp != started_ || received_) return std::nullopt;
    received_ = true;
    const auto result = static_cast<ProbeResult>(lp & 0xFF);
    if (result != ProbeResult::Answers && result != ProbeResult::NoAnswer &&
        result != ProbeResult::UnknownHost && result != ProbeResult::Refused)
        return std::nullopt;
    return ProbeOutcome{result, static_cast<DWORD>(lp >> 8)};
}
