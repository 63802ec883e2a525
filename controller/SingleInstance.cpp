#include "SingleInstance.h"

#include <cstring>
#include <iterator>
#include <string_view>

namespace {

// "Local\" keeps the name within the session, so another user has an instance of their own.
constexpr wchar_t kInstanceName[] = L"Local\\Tidewake.Controller";
constexpr ULONG_PTR kCommandTag = 0x54574B31;  // "TWK1"
constexpr std::wstring_view kWords[] = {L"show", L"poweron", L"shutdown"};
// A later start that comes while the first is still creating its window waits this long.
constexpr DWORD kWindowWaitMs = 10000;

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

SingleInstance::SingleInstance()
    : mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                  sizeof(std::uint64_t), kInstanceName)) {
    // Without the name nothing can be told apart: run as the only instance.
    if (!mapping_) return;
    first_ = GetLastError() != ERROR_ALREADY_EXISTS;
    view_.reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, sizeof(std::uint64_t)));
}

void SingleInstance::Publish(HWND main) {
    if (view_)
        static_cast<volatile std::uint64_t*>(view_.get())[0] =
            reinterpret_cast<std::uint64_t>(main);
}

void SingleInstance::HandOver(const CommandLine& command) const {
    if (!view_ || (command.minimized && command.press == PowerPress::None)) return;
    auto published = [this] {
        return reinterpret_cast<HWND>(static_cast<volatile std::uint64_t*>(view_.get())[0]);
    };
    HWND main = nullptr;
    for (DWORD waited = 0; !(main = published()) && waited < kWindowWaitMs; waited += 50) Sleep(50);
    if (!main) return;
    const RemoteCommand remote = RemoteCommandFor(command.press);
    // Only the program the user just started may pass on its right to come to the front.
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    if (remote == RemoteCommand::Show) AllowSetForegroundWindow(pid);
    COPYDATASTRUCT data = RemoteCommandData(remote);
    DWORD_PTR result = 0;
    SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                        kWindowWaitMs, &result);
}
