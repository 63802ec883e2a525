// Stand-ins for a LinkStation on 127.0.0.1: one that answers, one that refuses at once, and one
// that never answers, so that a connection attempt hangs until its timeout.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <vector>

namespace support {

class Loopback {
public:
    enum class Kind { Answers, Hangs };
    // Listens on a free port of 127.0.0.1, or on the port given.
    explicit Loopback(Kind kind = Kind::Answers, std::uint16_t port = 0);
    ~Loopback();
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    SOCKET listener_ = INVALID_SOCKET;
    // The connections that fill the backlog of one that hangs.
    std::vector<SOCKET> fill_;
    std::uint16_t port_ = 0;
};

// 127.0.0.1 at that port; Winsock is started for the caller.
sockaddr_in LoopbackAddress(std::uint16_t port);

// A port of 127.0.0.1 where nothing listens: a connection is refused at once.
std::uint16_t ClosedPort();

}  // namespace support
