// Process lookup and termination: all the stopper needs, with no forms code.
#pragma once

#include <windows.h>

#include <string_view>

// The id of the last process of the caller's session, in the platform's list order, whose
// executable file name contains the text (case-sensitive); 0 when none does, the text is empty
// or no list can be had.
DWORD GetProcessIdByName(std::wstring_view text);
// Ends the process at once with exit code 0 and waits until it is gone; id 0 ends nothing.
// False when the system refused (access denied) or the process outlived the wait.
bool KillProcessById(DWORD id);
// Ends every process of the caller's session whose executable file name contains the text.
// False when one of them could not be ended.
bool KillProcessesByName(std::wstring_view text);
