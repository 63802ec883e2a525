#include "Driver.h"

#include <commctrl.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace driver {

bool Poll(const std::function<bool()>& done, DWORD ms) {
    for (DWORD waited = 0; !done(); waited += 50) {
        if (waited > ms) return false;
        Sleep(50);
    }
    return true;
}

DWORD AgentId() {
    const std::vector<DWORD> ids = support::ProcessIds(kAgent);
    return ids.empty() ? 0 : ids.back();
}

RECT ClientRect(HWND child) {
    RECT r;
    GetWindowRect(child, &r);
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
    return static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
}

HWND FindWindowOf(DWORD pid, const std::wstring& caption) {
    struct Search {
        DWORD pid;
        const std::wstring* caption;
        HWND found;
    } s{pid, &caption, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != s->pid || !IsWindowVisible(h) || support::IsTaskbarEntry(h) ||
                *s->caption != Text(h))
                return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitForWindow(DWORD pid, const std::wstring& caption) {
    HWND w = nullptr;
    Poll([&] { return (w = FindWindowOf(pid, caption)) != nullptr; });
    return w;
}

void Click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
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
    for (wchar_t c : text) PostMessageW(target, WM_CHAR, c, 1);
}

StagedProgram::StagedProgram() {
    support::KillAll(kAgent);
    support::DeleteUserKey(L"TidewakeRemote");
    fs::copy(support::DistDir(), program_.Path(), fs::copy_options::recursive);
    support::StageAgentCopy(program_ / L"data");
}

StagedProgram::~StagedProgram() {
    // Before the folders go: a running agent holds its executable.
    support::KillAll(kAgent);
    support::DeleteUserKey(L"TidewakeRemote");
}

HWND StagedProgram::Launch(support::Process& tidewake) const {
    tidewake = support::Process(program_ / L"Tidewake.exe", program_.Path());
    HWND main = nullptr;
    Poll([&] { return (main = FindWindowOf(tidewake.Id(), kMainCaption)) != nullptr; });
    return main;
}

}  // namespace driver
