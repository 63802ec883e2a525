// One controller per user session. The first start claims a session-local name and publishes
// its main window there; a later start hands its command line to that window and ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "CommandLine.h"
#include "Guards.h"

// What a later start may ask of the running instance: exactly these, nothing else.
enum class RemoteCommand { Show, PowerOn, Shutdown };

// The command that asks for the press; Show where no press is asked.
RemoteCommand RemoteCommandFor(PowerPress press);
// The WM_COPYDATA a later start sends, and the only ones the running instance accepts.
COPYDATASTRUCT RemoteCommandData(RemoteCommand command);
std::optional<RemoteCommand> ReadRemoteCommand(const COPYDATASTRUCT& data);

class SingleInstance {
public:
    SingleInstance();
    // Whether no other controller ran in this session when this one started.
    bool First() const { return first_; }
    // Tells later starts where the main window is.
    void Publish(HWND main);
    // Hands the press to the running instance, or brings its window forward when there is
    // none (a start with /minimized alone asks nothing of it).
    void HandOver(const CommandLine& command) const;

private:
    UniqueHandle mapping_;
    UniqueOf<void*, UnmapViewOfFile> view_;
    bool first_ = true;
};
