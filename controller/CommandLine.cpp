#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "Agent.h"
#include "LinkStationAddress.h"
#include "MyFunctionsProcess.h"
#include "Probe.h"

namespace {

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
    return s;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
    CommandLine result;
    for (const std::wstring& arg : args) {
        const bool isSwitch = arg.size() > 1 && (arg[0] == L'/' || arg[0] == L'-');
        const std::wstring name = isSwitch ? Lower(arg.substr(1)) : std::wstring();
        PowerPress press = PowerPress::None;
        if (name == L"poweron")
            press = PowerPress::PowerOn;
        else if (name == L"shutdown")
            press = PowerPress::Shutdown;
        else if (name == L"minimized")
            result.minimized = true;
        else if (name == L"status")
            result.status = true;
        else
            return {.invalid = arg};
        if (press != PowerPress::None) {
            if (result.press != PowerPress::None && result.press != press) return {.invalid = arg};
            result.press = press;
        }
        if (result.status && (result.minimized || result.press != PowerPress::None))
            return {.invalid = arg};
    }
    return result;
}

std::vector<std::wstring> ProgramArguments() {
    // The program's name ends at its closing quote or at the first blank. With nothing after
    // it, the shell's splitter is not needed, and its DLL is not loaded at start.
    const std::wstring_view line = GetCommandLineW();
    const size_t nameEnd = line.starts_with(L'"') ? line.find(L'"', 1) : line.find_first_of(L" \t");
    if (nameEnd == std::wstring_view::npos ||
        line.find_first_not_of(L" \t", nameEnd + 1) == std::wstring_view::npos)
        return {};
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i]);
    LocalFree(argv);
    return args;
}

std::wstring CommandLineErrorText(const std::wstring& invalid) {
    return L"Unknown command line switch: " + invalid +
           L"\n\n"
           L"Tidewake.exe [/poweron | /shutdown] [/minimized]\n"
           L"Tidewake.exe /status\n\n"
           L"/poweron\tpresses \"Power On LinkStation\" if the button offers it\n"
           L"/shutdown\tpresses \"Shutdown LinkStation\" if the button offers it\n"
           L"/minimized\tstarts minimised, or in the notification area\n"
           L"/status\texit code 0 when the agent runs, 1 when it does not, 2 when it runs\n"
           L"\tbut the LinkStation at the address set does not answer\n\n"
           L"A switch may also begin with \"-\".";
}

int ShowCommandLineError(const std::wstring& invalid) {
    MessageBoxW(nullptr, CommandLineErrorText(invalid).c_str(), L"Tidewake", MB_OK | MB_ICONSTOP);
    return kBadCommandLineExit;
}

// The agent as the power button sees it: only in this session, since another user's agent keeps
// another user's disk up. With an address set, the disk is asked once, as the window asks it.
int StatusExitCode(const std::wstring& settingsFile) {
    if (GetProcessIdByName(agent::kExecutable) == 0) return 1;
    const LinkStationAddress address = ReadLinkStationAddress(settingsFile);
    if (address.host.empty()) return 0;
    return ProbeOnce(address.host, address.port, kProbeTimeoutMs, nullptr).result ==
                   ProbeResult::Answers
               ? 0
               : 2;
}
