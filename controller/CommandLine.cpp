#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <string_view>

#include "Agent.h"
#include "Forms.h"
#include "Guards.h"
#include "MyFunctionsProcess.h"
#include "Probe.h"
#include "Settings.h"

namespace {

std::wstring Lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return std::towlower(c); });
    return s;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::wstring>& args) {
    CommandLine result;
    // The argument that first asked for each, as it was written.
    std::wstring pressArg, minimizedArg, statusArg;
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
            if (result.press != PowerPress::None && result.press != press)
                return {.invalid = arg, .clashesWith = pressArg};
            result.press = press;
            if (pressArg.empty()) pressArg = arg;
        }
        if (result.minimized && minimizedArg.empty()) minimizedArg = arg;
        if (result.status && statusArg.empty()) statusArg = arg;
        if (result.status && (result.minimized || result.press != PowerPress::None)) {
            const std::wstring& other = statusArg != arg    ? statusArg
                                        : !pressArg.empty() ? pressArg
                                                            : minimizedArg;
            return {.invalid = arg, .clashesWith = other};
        }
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

std::wstring CommandLineErrorText(const CommandLine& refused, int tabWidth,
                                  const std::function<int(const std::wstring&)>& width) {
    constexpr const wchar_t* kSwitches[][2] = {
        {L"/poweron", L"presses \"Power On LinkStation\" if the button offers it"},
        {L"/shutdown", L"presses \"Shutdown LinkStation\" if the button offers it"},
        {L"/minimized", L"starts minimised, or in the notification area"},
        {L"/status", L"exit code 0 when the agent runs, 1 when it does not, 2 when it runs"},
        {L"", L"but the LinkStation at the address set does not answer"},
    };
    int widest = 0;
    for (const auto& [name, what] : kSwitches) widest = std::max(widest, width(name));
    // A tab goes to the next stop after the text before it.
    const int column = (widest / tabWidth + 1) * tabWidth;
    std::wstring text =
        refused.clashesWith.empty()
            ? L"Unknown command line switch: " + refused.invalid
            : refused.clashesWith + L" and " + refused.invalid + L" cannot be used together.";
    text += L"\n\nTidewake.exe [/poweron | /shutdown] [/minimized]\nTidewake.exe /status\n\n";
    for (const auto& [name, what] : kSwitches) {
        text += name;
        for (int at = width(name); at < column; at = (at / tabWidth + 1) * tabWidth) text += L'\t';
        text += what + std::wstring(L"\n");
    }
    return text + L"\nA switch may also begin with \"-\".";
}

int ShowCommandLineError(const CommandLine& refused) {
    // The message box's font, whose average character width sets its tab stops.
    NONCLIENTMETRICSW metrics{sizeof metrics};
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.get(), font.get());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.get(), &tm);
    const std::wstring text =
        CommandLineErrorText(refused, 8 * tm.tmAveCharWidth, [&](const std::wstring& s) {
            SIZE size{};
            GetTextExtentPoint32W(dc.get(), s.c_str(), static_cast<int>(s.size()), &size);
            return static_cast<int>(size.cx);
        });
    // The library's own box: the system's wraps every line at a narrow width under Wine.
    forms::Application.Initialize();
    const auto box =
        forms::CreateMessageDialog(text, forms::TMsgDlgType::mtInformation, forms::mbOK);
    box->SetCaption(L"Tidewake");
    box->ShowModal();
    return kBadCommandLineExit;
}

// The agent as the power button sees it: only in this session, since another user's agent keeps
// another user's disk up. With an address set, the disk is asked once, as the window asks it.
int StatusExitCode(const std::wstring& settingsFile) {
    if (GetProcessIdByName(agent::kExecutable) == 0) return 1;
    const LinkStationAddress address = Settings(settingsFile).ReadLinkStation();
    if (address.host.empty()) return 0;
    return ProbeOnce(address.host, address.port, kProbeTimeoutMs, nullptr).result ==
                   ProbeResult::Answers
               ? 0
               : 2;
}
