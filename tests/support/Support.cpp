#include "Support.h"

#include "Forms.h"

#include <sddl.h>
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace support {

std::wstring WinPath(const char* unixPath) {
    // Wine shows the Unix root as drive Z:; a Windows build has Windows paths already.
    std::wstring w = (unixPath[0] == '/' ? L"Z:" : L"") + forms::Widen(unixPath);
    for (auto& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::wstring DistDir() {
    return WinPath(DIST_DIR);
}

std::wstring AgentStageDir() {
    return WinPath(AGENT_STAGE_DIR);
}

std::wstring ExeDir() {
    std::wstring p(32768, L'\0');
    p.resize(GetModuleFileNameW(nullptr, p.data(), static_cast<DWORD>(p.size())));
    return p.substr(0, p.find_last_of(L'\\'));
}

TempDir::TempDir() {
    static std::mt19937 rng(GetCurrentProcessId());
    path_ = (fs::temp_directory_path() / ("tidewake-" + std::to_string(rng()))).wstring();
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream f(fs::path(path), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::wstring& path) {
    std::ifstream f(fs::path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool Exists(const std::wstring& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void CopyInto(const std::wstring& from, const std::wstring& folder) {
    fs::create_directories(folder);
    fs::copy_file(from, fs::path(folder) / fs::path(from).filename(),
                  fs::copy_options::overwrite_existing);
}

Process::Process(const std::wstring& exe, const std::wstring& dir, const wchar_t* securityText) {
    STARTUPINFOW si{sizeof si};
    std::wstring cmd = L"\"" + exe + L"\"";
    SECURITY_ATTRIBUTES security{sizeof security};
    if (securityText && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            securityText, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return;
    if (!CreateProcessW(exe.c_str(), cmd.data(), securityText ? &security : nullptr, nullptr, FALSE,
                        0, nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi_))
        pi_ = {};
    LocalFree(security.lpSecurityDescriptor);
}

Process::Process(Process&& o) noexcept : pi_(o.pi_) {
    o.pi_ = {};
}

Process& Process::operator=(Process&& o) noexcept {
    std::swap(pi_, o.pi_);
    return *this;
}

Process::~Process() {
    if (!pi_.hProcess) return;
    if (Running()) {
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
}

bool Process::Running() const {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::Wait(DWORD ms) const {
    WaitForSingleObject(pi_.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

void StageAgentCopy(const std::wstring& folder, const std::wstring& exeName) {
    fs::create_directories(folder);
    fs::copy_file(AgentStageDir() + L"\\REDodovevar.exe", fs::path(folder) / exeName,
                  fs::copy_options::overwrite_existing);
    for (const wchar_t* file : {L"nasdmn.dll", L"nasexo.dll", L"nasexo.ini"})
        CopyInto(AgentStageDir() + L"\\" + file, folder);
}

Process StartAgentCopy(const std::wstring& folder, const std::wstring& exeName, bool unendable) {
    StageAgentCopy(folder, exeName);
    // Everyone is denied the right to end it, and allowed everything else (changing that rule
    // included); the handle that its start gives keeps every right.
    Process p(folder + L"\\" + exeName, folder,
              unendable ? L"D:(D;;0x0001;;;WD)(A;;0x1FFFFF;;;WD)" : nullptr);
    auto listed = [&] {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE) return false;
        PROCESSENTRY32W e{};
        e.dwSize = sizeof e;
        bool found = false;
        for (BOOL more = Process32FirstW(snap, &e); more && !found; more = Process32NextW(snap, &e))
            found = e.th32ProcessID == p.Id();
        CloseHandle(snap);
        return found;
    };
    PumpUntil([&] { return !p.Running() || listed(); });
    return p;
}

void KillAll(const std::wstring& nameText) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    std::vector<DWORD> ids;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
        if (std::wstring(e.szExeFile).find(nameText) != std::wstring::npos)
            ids.push_back(e.th32ProcessID);
    CloseHandle(snap);
    for (DWORD id : ids) {
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        forms::Application.ProcessMessages();
        Sleep(10);
    }
    return true;
}

HWND FindOwnWindow(const std::wstring& caption) {
    struct Search {
        const std::wstring* caption;
        HWND found;
    } s{&caption, nullptr};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
            // No WM_GETTEXT: the window's thread may be waiting for this one.
            wchar_t text[512];
            InternalGetWindowText(h, text, 512);
            if (*s->caption == text) {
                s->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

namespace {

HWND FindChildIf(HWND parent, const std::function<bool(HWND)>& match) {
    struct Search {
        const std::function<bool(HWND)>* match;
        HWND found;
    } s{&match, nullptr};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            if (!(*s->match)(h)) return TRUE;
            s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

}  // namespace

HWND FindChild(HWND parent, const std::wstring& text) {
    return FindChildIf(parent, [&](HWND h) {
        wchar_t t[512];
        GetWindowTextW(h, t, 512);
        return text == t;
    });
}

HWND FindChildOfClass(HWND parent, const std::wstring& cls) {
    return FindChildIf(parent, [&](HWND h) {
        wchar_t c[64];
        GetClassNameW(h, c, 64);
        return lstrcmpiW(c, cls.c_str()) == 0 && IsWindowVisible(h);
    });
}

std::wstring ChildTexts(HWND w) {
    std::wstring all;
    EnumChildWindows(
        w,
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t t[4096];
            GetWindowTextW(h, t, 4096);
            auto* all = reinterpret_cast<std::wstring*>(p);
            if (!all->empty()) *all += L"|";
            *all += t;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&all));
    return all;
}

Answer::Answer(std::wstring caption, std::function<void(HWND)> act) {
    worker_ = std::thread([this, caption = std::move(caption), act = std::move(act)] {
        for (int i = 0; i < 1000; ++i) {
            if (HWND w = FindOwnWindow(caption)) {
                wchar_t t[512];
                GetWindowTextW(w, t, 512);
                text_ = ChildTexts(w);
                Sleep(50);  // let the modal loop settle, as a person would
                act(w);
                done_ = true;
                return;
            }
            Sleep(10);
        }
    });
}

Answer::~Answer() {
    if (worker_.joinable()) worker_.join();
}

void PressButton(HWND dialog, const std::wstring& caption) {
    if (HWND b = FindChild(dialog, caption)) SendMessageW(b, BM_CLICK, 0, 0);
}

void PressKey(HWND dialog, UINT vk) {
    HWND target = dialog;
    GUITHREADINFO gti{sizeof gti};
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gti) && gti.hwndFocus)
        target = gti.hwndFocus;
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}

void CloseBox(HWND dialog) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

ScopedEnv::ScopedEnv(const std::wstring& name, const wchar_t* value) : name_(name) {
    wchar_t buf[32768];
    DWORD n = GetEnvironmentVariableW(name.c_str(), buf, 32768);
    had_ = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_.assign(buf, n);
    SetEnvironmentVariableW(name.c_str(), value);
}

ScopedEnv::~ScopedEnv() {
    SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

void DeleteUserKey(const std::wstring& key) {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\" + key).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (L"Software\\" + key).c_str());
}

}  // namespace support
