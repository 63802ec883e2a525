#include "MyFunctionsProcess.h"

#include "Guards.h"

#include <tlhelp32.h>

BOOL(WINAPI* ProcessSession)(DWORD id, DWORD* session) = ProcessIdToSessionId;

namespace {

// How long an ended process may take to be gone from the list.
constexpr DWORD kEndWaitMs = 5000;

bool ProcessNameMatches(std::wstring_view exeName, std::wstring_view text) {
    return !text.empty() && exeName.find(text) != std::wstring_view::npos;
}

// Calls the visitor with the id of each process of the caller's session whose name matches, in
// list order. Another user's processes on the same PC are none of this program's business.
template <class Visit>
void ForEachMatch(std::wstring_view text, Visit visit) {
    DWORD ownSession = 0;
    if (!ProcessSession(GetCurrentProcessId(), &ownSession)) return;
    HANDLE raw = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (raw == INVALID_HANDLE_VALUE) return;
    UniqueHandle snapshot(raw);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(raw, &entry); more; more = Process32NextW(raw, &entry)) {
        std::wstring_view name(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
        DWORD session = 0;
        if (ProcessNameMatches(name, text) && ProcessSession(entry.th32ProcessID, &session) &&
            session == ownSession)
            visit(entry.th32ProcessID);
    }
}

}  // namespace

DWORD GetProcessIdByName(std::wstring_view text) {
    DWORD result = 0;
    // No early exit: the last match in list order wins.
    ForEachMatch(text, [&](DWORD id) { result = id; });
    return result;
}

KillResult KillProcessById(DWORD id) {
    if (id == 0) return KillResult::Ended;
    UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
    // A process that cannot be opened for any other reason is gone already.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED ? KillResult::Refused : KillResult::Ended;
    if (!TerminateProcess(process.get(), 0) && GetLastError() == ERROR_ACCESS_DENIED)
        return KillResult::Refused;
    return WaitForSingleObject(process.get(), kEndWaitMs) == WAIT_OBJECT_0 ? KillResult::Ended
                                                                           : KillResult::Outlived;
}

KillResult KillProcessesByName(std::wstring_view text) {
    KillResult worst = KillResult::Ended;
    ForEachMatch(text, [&](DWORD id) {
        const KillResult result = KillProcessById(id);
        if (result == KillResult::Refused || worst == KillResult::Ended) worst = result;
    });
    return worst;
}
