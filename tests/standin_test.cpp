// The stand-in agent playing the disk: with a port in its INI it answers on loopback once its
// boot time is over and until it is ended; a setting it cannot use leaves it running as an agent
// that does not answer, with the reason in its log.
#include <winsock2.h>

#include "Loopback.h"
#include "Socket.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Socket Tcp() {
    return Socket(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

bool Connect(const Socket& s, u_short port) {
    const sockaddr_in address = support::LoopbackAddress(port);
    return connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Answers(u_short port) {
    return Connect(Tcp(), port);
}

// The connection is taken and closed by the other side at once, as the disk's probe expects.
bool AnswersAndCloses(u_short port) {
    const Socket s = Tcp();
    if (!Connect(s, port)) return false;
    const DWORD timeoutMs = 10000;
    setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
               sizeof timeoutMs);
    char byte;
    return recv(s.get(), &byte, 1, 0) == 0;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The stand-in in a fresh folder, its INI with these lines added, running until the end.
class Agent {
public:
    explicit Agent(const std::string& iniLines) {
        support::StageAgentCopy(dir_.Path());
        const std::wstring ini = dir_ / L"nasexo.ini";
        support::WriteFile(ini, support::ReadFile(ini) + "\r\n" + iniLines + "\r\n");
        process_ = support::Process(dir_ / agent::kExecutable, dir_.Path());
    }
    std::string Log() const { return support::ReadFile(dir_ / L"REDodovevar.log"); }
    bool Logged(const std::string& text) const {
        return support::PumpUntil([&] { return Log().find(text) != std::string::npos; });
    }
    bool Running() const { return process_.Running(); }
    // As the stopper ends it: no chance to close anything itself.
    void Kill() const {
        TerminateProcess(process_.Handle(), 0);
        process_.Wait();
    }

private:
    support::TempDir dir_;
    support::Process process_;
};

const std::string kStarted = "started (";
const std::string kListening = "listening on 127.0.0.1:";

TEST(StandIn, AnswersFromItsBootTimeOnUntilItIsEnded) {
    const u_short port = support::ClosedPort();
    const Agent agent("[StandIn]\r\nListenPort=" + std::to_string(port) + "\r\nBootSeconds=2");
    ASSERT_TRUE(agent.Logged(kStarted)) << agent.Log();
    EXPECT_FALSE(Answers(port)) << "answered while booting";

    ASSERT_TRUE(agent.Logged(kListening + std::to_string(port))) << agent.Log();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(AnswersAndCloses(port)) << "connection " << i;
    EXPECT_TRUE(agent.Running());

    agent.Kill();
    EXPECT_TRUE(support::PumpUntil([&] { return !Answers(port); })) << "still answers when ended";
}

TEST(StandIn, WithoutBootSecondsAnswersAtOnce) {
    const u_short port = support::ClosedPort();
    const Agent agent("[StandIn]\r\nListenPort=" + std::to_string(port));
    ASSERT_TRUE(agent.Logged(kListening + std::to_string(port))) << agent.Log();
    EXPECT_TRUE(AnswersAndCloses(port));
}

TEST(StandIn, SettingsItCannotUseLeaveAnAgentThatDoesNotAnswer) {
    // PORT stands for a free port; the log line that names the reason, or none.
    struct Case {
        const char* name;
        std::string iniLines;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"no [StandIn]", "", ""},
        {"BootSeconds alone", "[StandIn]\r\nBootSeconds=0", ""},
        {"port 0", "[StandIn]\r\nListenPort=0",
         "not listening: [StandIn] ListenPort \"0\" is not a whole number from 1 to 65535"},
        {"port 65536", "[StandIn]\r\nListenPort=65536", "ListenPort \"65536\" is not"},
        {"negative port", "[StandIn]\r\nListenPort=-PORT", "ListenPort \"-PORT\" is not"},
        {"port with a tail", "[StandIn]\r\nListenPort=PORTx", "ListenPort \"PORTx\" is not"},
        {"negative BootSeconds", "[StandIn]\r\nListenPort=PORT\r\nBootSeconds=-1",
         "not listening: [StandIn] BootSeconds \"-1\" is not a whole number from 0 to 4294967"},
        {"BootSeconds in words", "[StandIn]\r\nListenPort=PORT\r\nBootSeconds=soon",
         "BootSeconds \"soon\" is not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string port = std::to_string(support::ClosedPort());
        const Agent agent(Replace(c.iniLines, "PORT", port));
        const std::string logged = Replace(c.logged, "PORT", port);
        ASSERT_TRUE(agent.Logged(logged.empty() ? kStarted : logged)) << agent.Log();
        EXPECT_TRUE(agent.Running());
        // With nothing to report, not even a reason is logged.
        EXPECT_EQ(agent.Log().find(logged.empty() ? "listening" : kListening), std::string::npos)
            << agent.Log();
        EXPECT_FALSE(Answers(static_cast<u_short>(std::stoi(port))));
    }
}

TEST(StandIn, PortHeldByAnotherLeavesAnAgentThatDoesNotAnswer) {
    const support::Loopback holder;
    const u_short port = holder.Port();
    const Agent agent("[StandIn]\r\nListenPort=" + std::to_string(port));
    ASSERT_TRUE(agent.Logged("not listening: cannot listen on 127.0.0.1:" + std::to_string(port)))
        << agent.Log();
    EXPECT_TRUE(agent.Running());
}

}  // namespace
