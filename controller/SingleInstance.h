// One controller per user session. The first start claims a session-local name and publishes
// its process and main window there; a later start hands its command line to that window and
// ends. Whatever holds the name is checked first: only this very program's main window is
// handed anything, and a start that finds none runs as the only instance.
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

// What the running instance answers a handed-over command.
enum HandOverReply : LRESULT { kNotUnderstood = 0, kTaken = 1, kBusy = 2 };
// The exit code of a later start for the answer it got; kNotUnderstood also stands for none.
int HandOverExitCode(LRESULT reply);

// Whether the process runs the executable at that path (case ignored, as Windows ignores it).
bool ProcessRuns(DWORD pid, const std::wstring& exe);

class SingleInstance {
public:
    SingleInstance();
    // Tells later starts where the main window is.
    void Publish(HWND main);
    // Hands the command line to a running instance of this program and gives this start's exit
    // code; none when there is no such instance, and this start is to run as the only one. A
    // start with /minimized alone asks nothing of a running instance and ends with 0.
    std::optional<int> HandOver(const CommandLine& command) const;

private:
    struct Published;
    Published* View() const { return static_cast<Published*>(view_.get()); }
    UniqueHandle mapping_;
    UniqueOf<void*, UnmapViewOfFile> view_;
    bool first_ = true;
};
