#include "Probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "Guards.h"

namespace {

using UniqueAddresses = UniqueOf<ADDRINFOW*, FreeAddrInfoW>;

class Socket {
public:
    explicit Socket(const ADDRINFOW& address)
        : socket_(WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr,
                             0, WSA_FLAG_NO_HANDLE_INHERIT)) {}
    ~Socket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET get() const { return socket_; }

private:
    SOCKET socket_;
};

class Winsock {
public:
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

// True once the connection to one address has succeeded before the deadline.
bool Connects(const ADDRINFOW& address, std::chrono::steady_clock::time_point deadline,
              HANDLE cancel) {
    const Socket socket(address);
    const UniqueHandle connected(WSACreateEvent());
    if (socket.get() == INVALID_SOCKET || !connected) return false;
    // Makes the socket non-blocking: the wait below is the only one.
    if (WSAEventSelect(socket.get(), connected.get(), FD_CONNECT) != 0) return false;
    if (connect(socket.get(), address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const HANDLE events[] = {connected.get(), cancel};
    const DWORD woken = WaitForMultipleObjects(
        cancel ? 2 : 1, events, FALSE, static_cast<DWORD>(std::max<long long>(0, left.count())));
    if (woken != WAIT_OBJECT_0) return false;
    WSANETWORKEVENTS happened{};
    return WSAEnumNetworkEvents(socket.get(), connected.get(), &happened) == 0 &&
           (happened.lNetworkEvents & FD_CONNECT) && happened.iErrorCode[FD_CONNECT_BIT] == 0;
}

}  // namespace

ProbeOutcome ProbeOnce(const std::wstring& host, std::uint16_t port, DWORD timeoutMs,
                       HANDLE cancel) {
    const Winsock winsock;
    if (!winsock.Ok()) return {ProbeResult::NoAnswer};
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(host.c_str(), std::to_wstring(port).c_str(), &hints, &found) != 0)
        return {ProbeResult::UnknownHost};
    const UniqueAddresses addresses(found);
    // The timeout counts from here: resolving is not the disk's doing.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (const ADDRINFOW* address = found; address; address = address->ai_next) {
        if (Connects(*address, deadline, cancel)) {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            return {ProbeResult::Answers, static_cast<DWORD>(took.count())};
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    return {ProbeResult::NoAnswer};
}

std::wstring ProbeResultText(const ProbeOutcome& outcome) {
    switch (outcome.result) {
    case ProbeResult::Answers:
        return L"Answers (" + std::to_wstring(outcome.milliseconds) + L" ms)";
    case ProbeResult::UnknownHost: return L"Unknown host";
    default: return L"No answer";
    }
}

// Owned jointly by the prober and its worker, so that a worker outliving an abandoned probe
// finds no window to post to instead of a freed object.
struct AsyncProbe::Shared {
    std::mutex mutex;
    HWND window;
    UniqueHandle cancel{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

AsyncProbe::AsyncProbe(HWND window, UINT message)
    : shared_(std::make_shared<Shared>()), message_(message) {
    shared_->window = window;
}

AsyncProbe::~AsyncProbe() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->window = nullptr;
    }
    SetEvent(shared_->cancel.get());
}

bool AsyncProbe::Start(const std::wstring& host, std::uint16_t port) {
    if (busy_) return false;
    std::thread([shared = shared_, message = message_, host, port] {
        const ProbeOutcome outcome = ProbeOnce(host, port, kProbeTimeoutMs, shared->cancel.get());
        const std::lock_guard lock(shared->mutex);
        if (shared->window)
            PostMessageW(shared->window, message, static_cast<WPARAM>(outcome.result),
                         static_cast<LPARAM>(outcome.milliseconds));
    }).detach();
    busy_ = true;
    return true;
}

ProbeOutcome AsyncProbe::Received(WPARAM wp, LPARAM lp) {
    busy_ = false;
    return {static_cast<ProbeResult>(wp), static_cast<DWORD>(lp)};
}
