/*
 * Provides small Win32 helpers. They cover integers stored per user under
 * HKEY_CURRENT_USER\Software, version text from a file's fixed version resource, messages for
 * system error codes (thrown as EOSError), shell special-folder paths, rounding and placement
 * arithmetic, and file existence and deletion that treat links by kind. The functions share no
 * state. FileVersionText and GetVersionText raise through RaiseLastOSError, which reads the
 * thread's last error, so nothing may call the system between a failing call and the raise. Keys
 * and handles are held by the owners from Guards.h, so each return closes them.
 */
#include "MyFunctionsSystem.h"

#include "Forms.h"
#include "Guards.h"

#include <shlobj.h>

#include <cmath>
#include <vector>

namespace {

std::wstring FullKey(const std::wstring& key) {
    // The key is relative: "App" becomes "Software\App" below the current user's hive.
    return L"Software\\" + key;
}

}  // namespace

bool WriteRegInteger(const std::wstring& key, const std::wstring& name, std::int32_t value) {
    HKEY raw = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The key is closed on both returns below.
    UniqueKey k(raw);
    // The value is stored bit for bit: -1 becomes 0xFFFFFFFF, and ReadRegInteger casts it back to
    // -1.
    auto data = static_cast<DWORD>(value);
    return RegSetValueExW(raw, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS;
}

std::int32_t ReadRegInteger(const std::wstring& key, const std::wstring& name, std::int32_t def) {
    HKEY raw = nullptr;
    bool opened = false;
    // Read-only access, falling back to less when more is refused.
    for (REGSAM access :
         {REGSAM{KEY_READ}, REGSAM{STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS},
          REGSAM{KEY_QUERY_VALUE}}) {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, access, &raw) ==
            ERROR_SUCCESS) {
            opened = true;
            break;
        }
    }
    if (!opened) return def;
    UniqueKey k(raw);
    // size is both input and output; a value of another type, or one that is not 4 bytes long,
    // gives the default.
    DWORD type = 0, data = 0, size = sizeof data;
    if (RegQueryValueExW(raw, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                         &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data)
        return def;
    return static_cast<std::int32_t>(data);
}

std::wstring FormatVersionText(DWORD ms, DWORD ls) {
    // For example, ms 0x00010002 and ls 0x00030004 give "v1.2 R3 Build 4".
    return L"v" + std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms)) + L" R" +
           std::to_wstring(HIWORD(ls)) + L" Build " + std::to_wstring(LOWORD(ls));
}

std::wstring OSErrorMessage(DWORD code) {
    // Code 0 has no system message, so it gets fixed text.
    if (code == 0) return L"A call to an OS function failed";
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // If FormatMessageW fails, buffer stays null and n is 0, so the text is empty.
    std::wstring text(buffer ? buffer : L"", n);
    LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
    return L"System Error.  Code: " + std::to_wstring(code) + L".\r\n" + text;
}

void RaiseLastOSError() {
    // The code is read first, because OSErrorMessage makes system calls that may change it.
    DWORD code = GetLastError();
    throw forms::EOSError(code, OSErrorMessage(code));
}

std::wstring FileVersionText(const std::wstring& path) {
    DWORD handle = 0;
    // A size of 0 means the file has no version resource or could not be read.
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0) RaiseLastOSError();
    std::vector<BYTE> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), handle, size, buffer.data())) RaiseLastOSError();
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The root block "\\" is the VS_FIXEDFILEINFO structure.
    if (!VerQueryValueW(buffer.data(), L"\\", reinterpret_cast<void**>(&info), &length))
        RaiseLastOSError();
    return FormatVersionText(info->dwFileVersionMS, info->dwFileVersionLS);
}

std::wstring GetVersionText() {
    // Room for 32768 characters, the longest extended path; the string is then cut to the count
    // that was copied.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return FileVersionText(path);
}

std::wstring GetSpecialFolderPath(int csidl) {
    wchar_t buffer[MAX_PATH + 1] = {};
    LPITEMIDLIST list = nullptr;
    // Returns an empty string when the shell cannot give an item list; a list without a path
    // leaves the buffer empty.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return L"";
    if (!SHGetPathFromIDListW(list, buffer)) buffer[0] = L'\0';
    IMalloc* malloc = nullptr;
    // The item list is freed through the shell's allocator.
    if (SUCCEEDED(SHGetMalloc(&malloc))) {
        malloc->Free(list);
        malloc->Release();
    }
    return buffer;
}

int RoundHalfEven(double value) {
    // The default floating-point rounding mode is to nearest, ties to even.
    return static_cast<int>(std::nearbyint(value));
}

POINT CentreOnScreen(const ScreenFit& f) {
    // On a 1920×1080 screen with a 401×300 window, x = 960 − 200.5 = 759.5, which rounds to 760,
    // and y = 390.
    return {RoundHalfEven(f.screenWidth / 2.0 - f.width / 2.0),
            RoundHalfEven(f.screenHeight / 2.0 - f.height / 2.0)};
}

POINT ClampToScreen(POINT p, const ScreenFit& f) {
    // The maximum bounds come first and the minimum bounds last: with a screen height of 600 and a
    // window height of 580, y becomes −20 and then 25.
    if (p.y > f.screenHeight - f.height - 40) p.y = f.screenHeight - f.height - 40;
    if (p.y < 25) p.y = 25;
    if (p.x > f.screenWidth - f.width - 25) p.x = f.screenWidth - f.width - 25;
    if (p.x < 25) p.x = 25;
    return p;
}

bool FileExists(const std::wstring& path) {
    // An empty path is answered without asking the system.
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // A plain file with no reparse point needs no opening.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    // A link counts by what it leads to: opening it follows it.
    const UniqueHandle target = OwnedFile(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(target.get(), &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileOrLink(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    constexpr DWORD kDirectoryLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // A directory link carries both flags and is removed as a directory, which removes the link
    // and leaves its target alone; file links and plain files go to DeleteFileW, and so does a
    // missing path, which then fails.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kDirectoryLink) == kDirectoryLink)
        return RemoveDirectoryW(path.c_str());
    return DeleteFileW(path.c_str());
}
