/*
 * Wraps a created process and lists running ones. Process owns the handles that CreateProcessW
 * returns; when destroyed, it ends the process if still running and closes them. Processes takes a
 * Toolhelp snapshot that ProcessIds and KillAll filter by executable name.
 */
#include "Process.h"

#include <sddl.h>
#include <tlhelp32.h>

#include <utility>

namespace support {

Process::Process(const std::wstring& exe, const std::wstring& dir, const wchar_t* securityText,
                 const std::wstring& args) {
    STARTUPINFOW si{sizeof si};
    // The path is quoted so that spaces in it stay one argument: C:\My Dir\a.exe with -x gives
    // "C:\My Dir\a.exe" -x.
    std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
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
    // Swapping hands the old process to o, whose destructor then ends it.
    std::swap(pi_, o.pi_);
    return *this;
}

Process::~Process() {
    if (!pi_.hProcess) return;
    if (Running()) {
        TerminateProcess(pi_.hProcess, 0);
        // The destructor waits up to 5 s for the end before the handles close.
        WaitForSingleObject(pi_.hProcess, 5000);
    }
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
}

bool Process::Running() const {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::Wait(DWORD ms) const {
    // If the process is still running after ms, GetExitCodeProcess reports STILL_ACTIVE.
    WaitForSingleObject(pi_.hProcess, ms);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
}

std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> list;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e))
        list.push_back({e.th32ProcessID, e.szExeFile});
    CloseHandle(snap);
    return list;
}

std::vector<DWORD> ProcessIds(const std::wstring& exe) {
    std::vector<DWORD> ids;
    for (const ProcessEntry& p : Processes())
        if (_wcsicmp(p.exe.c_str(), exe.c_str()) == 0) ids.push_back(p.id);
    return ids;
}

void KillAll(const std::wstring& nameText) {
    for (const ProcessEntry& p : Processes()) {
        // This is a substring match with case kept, unlike ProcessIds.
        if (p.exe.find(nameText) == std::wstring::npos) continue;
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, p.id)) {
            TerminateProcess(h, 0);
            WaitForSingleObject(h, 5000);
            CloseHandle(h);
        }
    }
}

}  // namespace support
