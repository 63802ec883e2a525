// Process lookup and termination: all the stopper needs, with no forms code.
#pragma once

#include <windows.h>

#include <string_view>

// The id of the last process of the caller's session, in the platform's list order, whose
// executable file name contains the text (case-sensitive); 0 when none does, the text is empty
// or no list can be had.
DWORD GetProcessIdByName(std::wstring_view text);

// How an attempt to end processes went: the system refusing it (access denied) is told apart
// from a process that outlived the wait, since only a refusal calls for more rights.
enum class KillResult { Ended, Refused, Outlived };
// Ends the process at once with exit code 0 and waits until it is gone; id 0 ends nothing.
KillResult KillProcessById(DWORD id);
// Ends every process of the caller's session whose executable file name contains the text.
// Refused when one of them was refused, else Outlived when one outlived the wait.
KillResult KillProcessesByName(std::wstring_view text);

// The session a process runs in; false when it cannot be had. The lookup asks only this, so
// that a test can stand in for the system where every process shares one session.
extern BOOL(WINAPI* ProcessSession)(DWORD id, DWORD* session);
