#include "Loopback.h"

#include <ws2tcpip.h>

#include <stdexcept>

namespace support {

namespace {

struct Winsock {
    Winsock() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};

}  // namespace

sockaddr_in LoopbackAddress(std::uint16_t port) {
    // As a function-local static, WSAStartup runs once, on the first call.
    static const Winsock winsock;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

namespace {

std::uint16_t BoundPort(SOCKET s) {
    sockaddr_in bound{};
    int size = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &size);
    return ntohs(bound.sin_port);
}

}  // namespace

Loopback::Loopback(Kind kind, std::uint16_t port) {
    sockaddr_in address = LoopbackAddress(port);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, kind == Kind::Hangs ? 0 : SOMAXCONN) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = BoundPort(listener_);
    if (kind == Kind::Answers) return;
    // Nobody accepts: once the backlog is full, a further attempt gets no answer at all. A
    // filling attempt that no longer completes shows that it is full.
    address.sin_port = htons(port_);
    for (;;) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        ioctlsocket(s, FIONBIO, &nonBlocking);
        fill_.push_back(s);
        // The socket is non-blocking, so connect returns at once; select then waits up to 200 ms
        // for the attempt to complete.
        connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait{0, 200000};
        if (select(0, nullptr, &writable, nullptr, &wait) == 0) break;
        // At most 65 sockets are tried before giving up.
        if (fill_.size() > 64) throw std::runtime_error("the backlog never fills");
    }
}

Loopback::~Loopback() {
    for (SOCKET s : fill_) closesocket(s);
    closesocket(listener_);
}

std::uint16_t ClosedPort() {
    sockaddr_in address = LoopbackAddress(0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Port 0 lets the system pick a free port. Closing the socket then leaves nothing listening
    // there.
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const std::uint16_t port = BoundPort(s);
    closesocket(s);
    return port;
}

}  // namespace support
