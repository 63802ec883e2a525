#include "Agent.h"

#include <windows.h>

namespace agent {

std::wstring ExecutableFolder() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring DataFolder() {
    return ExecutableFolder() + L"\\data";
}

std::wstring AgentFolder() {
    std::wstring appData(32768, L'\0');
    appData.resize(
        GetEnvironmentVariableW(L"AppData", appData.data(), static_cast<DWORD>(appData.size())));
    return appData + L"\\Tidewake";
}

}  // namespace agent
