// The presence agent's contract: its file set and where it lives.
#pragma once

#include <array>
#include <string>

namespace agent {

inline constexpr wchar_t kExecutable[] = L"REDodovevar.exe";
// Deployed in this order, never replaced once there.
inline constexpr std::array<const wchar_t*, 3> kSupportFiles{L"nasdmn.dll", L"nasexo.dll",
                                                             L"nasexo.ini"};
inline constexpr wchar_t kStopper[] = L"anhalten.exe";

// The running executable's full path.
std::wstring ExecutablePath();
// The running executable's folder, without a trailing backslash.
std::wstring ExecutableFolder();
// "data" below the executable's folder: the agent's files and the stopper.
std::wstring DataFolder();
// %AppData%\Tidewake; the system's roaming application-data folder when AppData is unset,
// empty or not an absolute path.
std::wstring AgentFolder();

}  // namespace agent
