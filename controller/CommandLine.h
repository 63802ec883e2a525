// The switches for scripts and scheduled tasks. Parsing is pure; the effects live with the
// program entry and the running instance.
#pragma once

#include <functional>
#include <string>
#include <vector>

enum class PowerPress { None, PowerOn, Shutdown };

struct CommandLine {
    PowerPress press = PowerPress::None;
    bool minimized = false;
    bool status = false;
    // The first argument not taken; empty when every argument was.
    std::wstring invalid;
    // The earlier switch that the invalid one may not be combined with; empty when the invalid
    // one is not a switch at all.
    std::wstring clashesWith;
};

// Switches begin with '/' or '-' and are matched without regard to case. At most one of
// /poweron and /shutdown, with /minimized if wanted; /status stands alone.
CommandLine ParseCommandLine(const std::vector<std::wstring>& args);
// The arguments after the program's name, split as Windows splits them.
std::vector<std::wstring> ProgramArguments();

// What a bad command line gets: a box that says what is wrong and lists the switches, and this
// exit code.
inline constexpr int kBadCommandLineExit = 87;
// A press handed to the running instance while it takes none (a press, a notice or a dialog is
// under way): the press is dropped.
inline constexpr int kBusyExit = 3;
// The running instance could not be reached or did not answer.
inline constexpr int kNotHandedOverExit = 4;
// The list's descriptions start at one tab stop, tabs being every tabWidth pixels, for switch
// names as wide as width says.
std::wstring CommandLineErrorText(const CommandLine& refused, int tabWidth,
                                  const std::function<int(const std::wstring&)>& width);
int ShowCommandLineError(const CommandLine& refused);

// The exit code of /status: 1 when no agent runs in this session; while one does, 0, or with a
// LinkStation address in the settings file 0 only when the disk answers there, else 2.
int StatusExitCode(const std::wstring& settingsFile);
