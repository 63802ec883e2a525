#include "Agent.h"

#include <windows.h>

#include <shlobj.h>

#include "MyFunctionsSystem.h"

namespace agent {

namespace {

// A drive letter with its root, or a network share: a folder that does not move with the
// current drive or folder.
bool IsAbsolute(const std::wstring& path) {
    const bool drive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' &&
                       (path[2] == L'\\' || path[2] == L'/');
    return drive || path.starts_with(L"\\\\");
}

}  // namespace

std::wstring ExecutablePath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::wstring ExecutableFolder() {
    const std::wstring path = ExecutablePath();
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring DataFolder() {
    return ExecutableFolder() + L"\\data";
}

std::wstring AgentFolder() {
    std::wstring appData(32768, L'\0');
    appData.resize(
        GetEnvironmentVariableW(L"AppData", appData.data(), static_cast<DWORD>(appData.size())));
    // Anything else would put the agent where other accounts may write, such as a drive's root.
    if (!IsAbsolute(appData)) appData = GetSpecialFolderPath(CSIDL_APPDATA);
    return appData + L"\\Tidewake";
}

}  // namespace agent
