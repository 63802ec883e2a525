// "Start with Windows": the value "Tidewake" under the user's Run key, naming this very
// executable with /minimized.
#pragma once

#include <string>

// What the Run value holds for the executable at that path.
std::wstring AutoStartCommand(const std::wstring& exe);
// Whether a Run value's command starts the executable at that path (quoted or not, case
// ignored as Windows ignores it in paths).
bool AutoStartNames(const std::wstring& command, const std::wstring& exe);

// Whether the Run value names the running executable; a value of a copy elsewhere does not.
bool StartsWithWindows();
// Writes the value for the running executable (replacing any other) or removes it.
void SetStartWithWindows(bool on);
