#include "SingleInstance.h"

#include <sddl.h>

#include <cstring>
#include <iterator>
#include <string_view>

#include "Agent.h"

// Written by the first instance: its process id at once, its main window once made.
struct SingleInstance::Published {
    volatile std::uint64_t pid;
    volatile std::uint64_t window;
};

namespace {

// "Local\" keeps the name within the session, so another user has an instance of their own.
constexpr wchar_t kInstanceName[] = L"Local\\Tidewake.Controller";
// The main form's window class.
constexpr wchar_t kMainClass[] = L"TidewakeForm";
constexpr ULONG_PTR kCommandTag = 0x54574B31;  // "TWK1"
constexpr std::wstring_view kWords[] = {L"show", L"poweron", L"shutdown"};
// A later start that comes while the first is still creating its window waits this long.
constexpr DWORD kWindowWaitMs = 10000;
// The first instance publishes its process id right after claiming the name.
constexpr DWORD kPidWaitMs = 500;

// Full access for the user alone: no other account, not even one in the same session, may
// open the name.
class UserOnly {
public:
    UserOnly() {
        HANDLE rawToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return;
        const UniqueHandle token(rawToken);
        DWORD size = 0;
        GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        wchar_t* sid = nullptr;
        if (!GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size) ||
            !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid))
            return;
        const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
        ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &attributes_.lpSecurityDescriptor, nullptr);
    }
    ~UserOnly() { LocalFree(attributes_.lpSecurityDescriptor); }
    UserOnly(const UserOnly&) = delete;
    UserOnly& operator=(const UserOnly&) = delete;
    SECURITY_ATTRIBUTES* Attributes() {
        return attributes_.lpSecurityDescriptor ? &attributes_ : nullptr;
    }

private:
    SECURITY_ATTRIBUTES attributes_{sizeof attributes_, nullptr, FALSE};
};

bool IsMainWindowOf(HWND window, DWORD pid) {
    DWORD owner = 0;
    wchar_t cls[32] = {};
    return window && GetWindowThreadProcessId(window, &owner) && owner == pid &&
           GetClassNameW(window, cls, static_cast<int>(std::size(cls))) &&
           std::wstring_view(cls) == kMainClass;
}

}  // namespace

RemoteCommand RemoteCommandFor(PowerPress press) {
    switch (press) {
    case PowerPress::PowerOn: return RemoteCommand::PowerOn;
    case PowerPress::Shutdown: return RemoteCommand::Shutdown;
    default: return RemoteCommand::Show;
    }
}

COPYDATASTRUCT RemoteCommandData(RemoteCommand command) {
    const std::wstring_view word = kWords[static_cast<int>(command)];
    return {kCommandTag, static_cast<DWORD>(word.size() * sizeof(wchar_t)),
            const_cast<wchar_t*>(word.data())};
}

std::optional<RemoteCommand> ReadRemoteCommand(const COPYDATASTRUCT& data) {
    if (data.dwData != kCommandTag || !data.lpData) return std::nullopt;
    for (size_t i = 0; i < std::size(kWords); ++i)
        if (data.cbData == kWords[i].size() * sizeof(wchar_t) &&
            std::memcmp(data.lpData, kWords[i].data(), data.cbData) == 0)
            return static_cast<RemoteCommand>(i);
    return std::nullopt;
}

int HandOverExitCode(LRESULT reply) {
    switch (reply) {
    case kTaken: return 0;
    case kBusy: return kBusyExit;
    default: return kNotHandedOverExit;
    }
}

bool ProcessRuns(DWORD pid, const std::wstring& exe) {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    wchar_t path[MAX_PATH * 4];
    DWORD size = static_cast<DWORD>(std::size(path));
    return process && QueryFullProcessImageNameW(process.get(), 0, path, &size) &&
           CompareStringOrdinal(path, static_cast<int>(size), exe.c_str(), -1, TRUE) == CSTR_EQUAL;
}

SingleInstance::SingleInstance() {
    UserOnly userOnly;
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, userOnly.Attributes(), PAGE_READWRITE,
                                      0, sizeof(Published), kInstanceName));
    // Without the name nothing can be told apart: run as the only instance.
    if (!mapping_) return;
    first_ = GetLastError() != ERROR_ALREADY_EXISTS;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(Published)));
    if (first_ && view_) View()->pid = GetCurrentProcessId();
}

void SingleInstance::Publish(HWND main) {
    if (!view_) return;
    // Also over a name that something else held: later starts find this instance then.
    View()->pid = GetCurrentProcessId();
    View()->window = reinterpret_cast<std::uint64_t>(main);
}

std::optional<int> SingleInstance::HandOver(const CommandLine& command) const {
    if (first_ || !view_) return std::nullopt;
    DWORD pid = 0;
    for (DWORD waited = 0; !(pid = static_cast<DWORD>(View()->pid)) && waited < kPidWaitMs;
         waited += 10)
        Sleep(10);
    if (pid == 0 || !ProcessRuns(pid, agent::ExecutablePath())) return std::nullopt;
    if (command.minimized && command.press == PowerPress::None) return 0;
    HWND main = nullptr;
    for (DWORD waited = 0; waited < kWindowWaitMs; waited += 50) {
        main = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(View()->window));
        if (IsMainWindowOf(main, pid)) break;
        main = nullptr;
        Sleep(50);
    }
    if (!main) return kNotHandedOverExit;
    const RemoteCommand remote = RemoteCommandFor(command.press);
    // Only the program the user just started may pass on its right to come to the front.
    if (remote == RemoteCommand::Show) AllowSetForegroundWindow(pid);
    COPYDATASTRUCT data = RemoteCommandData(remote);
    DWORD_PTR reply = kNotUnderstood;
    // An elevated instance takes nothing from a start with less rights: that fails here.
    if (!SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                             SMTO_ABORTIFHUNG, kWindowWaitMs, &reply))
        reply = kNotUnderstood;
    return HandOverExitCode(static_cast<LRESULT>(reply));
}
