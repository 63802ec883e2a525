/*
 * Finds and drives windows of another process, and stages the shipped program for a test. The
 * geometry and progress-bar readers use plain Win32 queries. Click and Type post the messages a
 * user's input would produce. StagedProgram copies the whole dist folder into a temporary folder,
 * adds the agent's files to its data folder, and ends agents and removes the saved position both
 * when it is made and when it goes.
 */
#include "Driver.h"

#include "Agent.h"
#include "Settings.h"

#include <commctrl.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace driver {

DWORD AgentId() {
    const std::vector<DWORD> ids = support::ProcessIds(agent::kExecutable);
    // With several agents, the last id listed is taken. With none, the result is 0.
    return ids.empty() ? 0 : ids.back();
}

RECT ClientRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    // The RECT's two corners are mapped as two POINTs from screen coordinates to the parent's
    // client coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT ScreenRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

int Position(HWND bar) {
    return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}

int Maximum(HWND bar) {
    // FALSE asks for the high limit, which is returned directly.
    return static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
}

HWND WaitForWindow(DWORD pid, const std::wstring& caption) {
    HWND w = nullptr;
    Poll([&] { return (w = FindWindowOf(pid, caption)) != nullptr; });
    // Found as soon as it shows; ready once its thread takes messages again.
    if (w) SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    return w;
}

void Click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    // These are client coordinates of the centre. For example, a 100x20 button gets 50,10.
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    // The messages are posted, so the calls return at once without waiting for the control to
    // handle the click.
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control, WM_LBUTTONUP, 0, at);
}

HWND Focused(HWND window) {
    GUITHREADINFO gui{sizeof gui};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &gui);
    return gui.hwndFocus;
}

void Type(HWND window, const std::wstring& text) {
    HWND target = Focused(window) ? Focused(window) : window;
    // An lParam of 1 gives each character a repeat count of one.
    for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

StagedProgram::StagedProgram() {
    support::KillAll(agent::kExecutable);
    support::DeleteUserKey(kPositionKey);
    fs::copy(support::DistDir(), program_.Path(), fs::copy_options::recursive);
    support::StageAgentCopy(program_ / L"data");
}

void StagedProgram::UseTestStopper() const {
    const auto overwrite = fs::copy_options::overwrite_existing;
    fs::copy_file(support::ExeDir() + L"\\tidewake_test_stopper.exe", program_ / L"Tidewake.exe",
                  overwrite);
    fs::copy_file(support::ExeDir() + L"\\slow_stopper.exe", Data(agent::kStopper), overwrite);
}

StagedProgram::~StagedProgram() {
    // Before the folders go: a running agent holds its executable.
    support::KillAll(agent::kExecutable);
    support::DeleteUserKey(kPositionKey);
}

}  // namespace driver
