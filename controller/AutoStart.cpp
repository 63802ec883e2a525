/*
 * Reads, compares and writes the per-user Run registry value that starts the running executable at
 * logon with the minimised switch. ReadRunValue fetches the stored command, and AutoStartNames
 * takes the program path from its head so StartsWithWindows can compare it with the running
 * executable's path. SetStartWithWindows writes or deletes the value and turns any registry
 * failure into an exception.
 */
#include "AutoStart.h"

#include <windows.h>

#include "Agent.h"
#include "Forms.h"
#include "MyFunctions.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Tidewake";

std::wstring ReadRunValue() {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return {};
    // The first call only learns the size in bytes, terminator included; a value that grew between
    // the two calls makes the second call fail and reads as empty.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS)
        return {};
    // Cuts at the first terminator so the string compares equal to a bare path.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

}  // namespace

std::wstring AutoStartCommand(const std::wstring& exe) {
    return L"\"" + exe + L"\" /minimized";
}

bool AutoStartNames(const std::wstring& command, const std::wstring& exe) {
    std::wstring named;
    // For "\"C:\a b\x.exe\" /minimized" the path is C:\a b\x.exe; an unclosed quote names nothing,
    // and an unquoted command ends at its first blank.
    if (!command.empty() && command[0] == L'"') {
        const size_t close = command.find(L'"', 1);
        if (close == std::wstring::npos) return false;
        named = command.substr(1, close - 1);
    } else {
        named = command.substr(0, command.find(L' '));
    }
    return !exe.empty() &&
           CompareStringOrdinal(named.c_str(), -1, exe.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool StartsWithWindows() {
    return AutoStartNames(ReadRunValue(), agent::ExecutablePath());
}

void SetStartWithWindows(bool on) {
    LSTATUS status;
    if (on) {
        const std::wstring command = AutoStartCommand(agent::ExecutablePath());
        status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, REG_SZ, command.c_str(),
                                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
        status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName);
        // Removing a value that is already gone counts as success, so switching off twice does not
        // throw.
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) throw forms::EOSError(status, OSErrorMessage(status));
}
