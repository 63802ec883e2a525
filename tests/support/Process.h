// Processes for the tests and the benchmarks: started ones that end with their owner, and the
// platform's process list.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace support {

// A started process, ended again (if still running) at the end.
class Process {
public:
    Process() = default;
    // The security descriptor, in the system's descriptor language, guards the process against
    // other processes. The arguments follow the quoted program path on its command line.
    explicit Process(const std::wstring& exe, const std::wstring& dir = L"",
                     const wchar_t* securityText = nullptr, const std::wstring& args = L"");
    Process(Process&& o) noexcept;
    Process& operator=(Process&& o) noexcept;
    ~Process();
    DWORD Id() const { return pi_.dwProcessId; }
    HANDLE Handle() const { return pi_.hProcess; }
    bool Running() const;
    // Exit code once ended within the wait, or STILL_ACTIVE.
    DWORD Wait(DWORD ms = 10000) const;

private:
    PROCESS_INFORMATION pi_{};
};

struct ProcessEntry {
    DWORD id;
    std::wstring exe;  // the executable's file name
};

// Every running process, in the platform's list order.
std::vector<ProcessEntry> Processes();
// The ids of the processes of that executable file name (case ignored), in list order.
std::vector<DWORD> ProcessIds(const std::wstring& exe);
// Every running process whose executable name contains the text is ended.
void KillAll(const std::wstring& nameText);

}  // namespace support
