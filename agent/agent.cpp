// Stand-in for the presence agent: it needs its support files beside it, as the real one does,
// then idles until it is killed. With [StandIn] ListenPort in its INI it also plays the disk:
// BootSeconds after its start, connections to that port on loopback are answered.
#include <windows.h>
#include <winsock2.h>

#include <cwchar>
#include <optional>
#include <string>

#include "Guards.h"
#include "Socket.h"

namespace {

enum ExitCode : int {
    kNoOwnPath = 1,
    kMissingFile = 2,
    kDllLoadFailed = 3,
    kExportMissing = 4,
    kIniValueMissing = 5,
};

std::wstring ownFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::string toUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

// Opened and closed for each line, so a kill at any moment never leaves the log half-held.
void log(const std::wstring& folder, const std::wstring& message) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    const std::string line = toUtf8(std::wstring(stamp) + L" [pid " +
                                    std::to_wstring(GetCurrentProcessId()) + L"] " + message) +
                             "\r\n";
    const UniqueHandle file =
        OwnedFile(CreateFileW((folder + L"REDodovevar.log").c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// By full path only, so a same-named DLL elsewhere on the search path is never picked up.
HMODULE loadBeside(const std::wstring& folder, const wchar_t* name) {
    return LoadLibraryExW((folder + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

int failLoad(const std::wstring& folder, const wchar_t* name) {
    const DWORD error = GetLastError();
    log(folder, L"cannot start: " + std::wstring(name) + L" failed to load (error " +
                    std::to_wstring(error) + L")");
    return kDllLoadFailed;
}

int failExport(const std::wstring& folder, const wchar_t* dll, const wchar_t* function) {
    log(folder, L"cannot start: " + std::wstring(dll) + L" has no export " + function);
    return kExportMissing;
}

template <typename Function>
Function findExport(const UniqueLibrary& library, const char* name) {
    // Through void (*)() because a direct cast between unrelated function types draws a warning.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), name)));
}

// Digits only, so that signs, spaces within and trailing junk are refused rather than read
// as far as they go.
std::optional<unsigned long> wholeNumber(const std::wstring& text, unsigned long min,
                                         unsigned long max) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    unsigned long long value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + (c - L'0');
    }
    if (value < min || value > max) return std::nullopt;
    return static_cast<unsigned long>(value);
}

std::wstring iniText(const std::wstring& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(section, key, L"", value, 64, ini.c_str());
    return value;
}

// Plays the disk: answers from BootSeconds after the start until the process is ended, when
// the system closes the socket. Any fault is logged and leaves the agent running without it.
void standIn(const std::wstring& folder, const std::wstring& ini) {
    const std::wstring portText = iniText(ini, L"StandIn", L"ListenPort");
    if (portText.empty()) return;
    const std::wstring bootText = iniText(ini, L"StandIn", L"BootSeconds");
    const auto port = wholeNumber(portText, 1, 65535);
    if (!port) {
        log(folder, L"not listening: [StandIn] ListenPort \"" + portText +
                        L"\" is not a whole number from 1 to 65535");
        return;
    }
    // Up to the longest wait that Sleep takes in milliseconds.
    constexpr unsigned long kMaxBootSeconds = (INFINITE - 1) / 1000;
    const auto bootSeconds = bootText.empty() ? std::optional<unsigned long>(0)
                                              : wholeNumber(bootText, 0, kMaxBootSeconds);
    if (!bootSeconds) {
        log(folder, L"not listening: [StandIn] BootSeconds \"" + bootText +
                        L"\" is not a whole number from 0 to " + std::to_wstring(kMaxBootSeconds));
        return;
    }
    Sleep(*bootSeconds * 1000);

    const std::wstring address = L"127.0.0.1:" + std::to_wstring(*port);
    WSADATA wsa;
    if (const int error = WSAStartup(MAKEWORD(2, 2), &wsa)) {
        log(folder, L"not listening: no sockets (error " + std::to_wstring(error) + L")");
        return;
    }
    const Socket listener(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(static_cast<u_short>(*port));
    if (listener.get() == INVALID_SOCKET ||
        bind(listener.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        listen(listener.get(), SOMAXCONN) != 0) {
        log(folder, L"not listening: cannot listen on " + address + L" (error " +
                        std::to_wstring(WSAGetLastError()) + L")");
        return;
    }
    log(folder, L"listening on " + address);
    for (;;) {
        const Socket connection(accept(listener.get(), nullptr, nullptr));
        if (connection.get() != INVALID_SOCKET) continue;
        // A caller that gave up before its connection was taken costs only that connection.
        const int error = WSAGetLastError();
        if (error != WSAECONNRESET && error != WSAECONNABORTED) {
            log(folder,
                L"stopped listening on " + address + L" (error " + std::to_wstring(error) + L")");
            return;
        }
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring folder = ownFolder();
    if (folder.empty()) return kNoOwnPath;

    std::wstring missing;
    int missingCount = 0;
    for (const wchar_t* name : {L"nasdmn.dll", L"nasexo.dll", L"nasexo.ini"}) {
        const DWORD attributes = GetFileAttributesW((folder + name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            missing += (missingCount++ ? L", " : L"") + std::wstring(name);
        }
    }
    if (missingCount) {
        log(folder, std::wstring(missingCount == 1 ? L"cannot start: missing support file "
                                                   : L"cannot start: missing support files ") +
                        missing + L" in " + folder);
        return kMissingFile;
    }

    const UniqueLibrary daemon(loadBeside(folder, L"nasdmn.dll"));
    if (!daemon) return failLoad(folder, L"nasdmn.dll");
    const UniqueLibrary exo(loadBeside(folder, L"nasexo.dll"));
    if (!exo) return failLoad(folder, L"nasexo.dll");

    const auto daemonVersion = findExport<int (*)()>(daemon, "NasDaemonVersion");
    if (!daemonVersion) return failExport(folder, L"nasdmn.dll", L"NasDaemonVersion");
    const auto exoGreeting = findExport<const wchar_t* (*)()>(exo, "NasExoGreeting");
    if (!exoGreeting) return failExport(folder, L"nasexo.dll", L"NasExoGreeting");

    const std::wstring ini = folder + L"nasexo.ini";
    wchar_t name[256] = {};
    GetPrivateProfileStringW(L"Agent", L"Name", L"", name, 256, ini.c_str());
    if (!name[0]) {
        log(folder, L"cannot start: nasexo.ini has no [Agent] Name");
        return kIniValueMissing;
    }

    log(folder, L"started (nasdmn version " + std::to_wstring(daemonVersion()) + L", nasexo \"" +
                    exoGreeting() + L"\", name \"" + name + L"\")");
    standIn(folder, ini);
    Sleep(INFINITE);
    return 0;
}
