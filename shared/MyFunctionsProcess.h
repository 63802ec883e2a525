// Process lookup and termination: all the stopper needs, with no forms code.
#pragma once

#include <windows.h>

#include <string_view>

// The id of the last process, in the platform's list order, whose executable file name
// contains the text (case-sensitive); 0 when none does, the text is empty or no list can be had.
DWORD GetProcessIdByName(std::wstring_view text);
// Ends the process at once with exit code 0; id 0 ends nothing. No outcome is reported.
void KillProcessById(DWORD id);
// Whether a process list entry's name matches the search text.
bool ProcessNameMatches(std::wstring_view exeName, std::wstring_view text);
