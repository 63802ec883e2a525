// Stands for the stopper with administrator rights, taking 700 ms, or for as long as its hold
// file lies beside it (at most 9 s): it waits, then lifts the rule that keeps the user from
// ending an agent, and ends every agent of its session.
#include "Agent.h"
#include "Guards.h"
#include "MyFunctionsProcess.h"
#include "SlowStopper.h"

#include <sddl.h>

#include <cwchar>

namespace {

void AllowEveryone(DWORD id) {
    PSECURITY_DESCRIPTOR open = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;0x1FFFFF;;;WD)",
                                                              SDDL_REVISION_1, &open, nullptr))
        return;
    if (UniqueHandle process{OpenProcess(WRITE_DAC, FALSE, id)})
        SetKernelObjectSecurity(process.get(), DACL_SECURITY_INFORMATION, open);
    LocalFree(open);
}

// A file beside itself.
void Beside(wchar_t (&path)[MAX_PATH], const wchar_t* name) {
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wcscpy(std::wcsrchr(path, L'\\') + 1, name);
}

// Where it was started, beside itself for the test to read.
void NoteWorkingFolder() {
    char folder[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    wchar_t notePath[MAX_PATH];
    Beside(notePath, kSlowStopperNote);
    HANDLE note = CreateFileW(notePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(note, folder, length, &written, nullptr);
    CloseHandle(note);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    NoteWorkingFolder();
    Sleep(700);
    wchar_t hold[MAX_PATH];
    Beside(hold, kSlowStopperHold);
    for (int waited = 0; waited < 9000 && GetFileAttributesW(hold) != INVALID_FILE_ATTRIBUTES;
         waited += 50)
        Sleep(50);
    for (int tries = 0; tries < 10; ++tries) {
        const DWORD id = GetProcessIdByName(agent::kExecutable);
        if (id == 0) break;
        AllowEveryone(id);
        KillProcessById(id);
    }
    return 0;
}
