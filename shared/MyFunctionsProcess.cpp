#include "MyFunctionsProcess.h"

#include "Guards.h"

#include <tlhelp32.h>

bool ProcessNameMatches(std::wstring_view exeName, std::wstring_view text) {
    return !text.empty() && exeName.find(text) != std::wstring_view::npos;
}

DWORD GetProcessIdByName(std::wstring_view text) {
    HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (raw == INVALID_HANDLE_VALUE) return 0;
    UniqueHandle snapshot(raw);
    DWORD result = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(raw, &entry); more; more = Process32NextW(raw, &entry)) {
        std::wstring_view name(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
        // No early exit: the last match in list order wins.
        if (ProcessNameMatches(name, text)) result = entry.th32ProcessID;
    }
    return result;
}

void KillProcessById(DWORD id) {
    if (id == 0) return;
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, id));
    if (process) TerminateProcess(process.get(), 0);
}
