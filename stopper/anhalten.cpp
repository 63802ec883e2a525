// The stopper: ends the presence agent and exits, without ever showing a window. It runs
// elevated from the folder that holds the agent's DLLs, so it never loads a DLL from there.
#include "Agent.h"
#include "MyFunctionsProcess.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Every agent of this session: one left running keeps the LinkStation up.
    KillProcessesByName(agent::kExecutable);
    return 0;
}
