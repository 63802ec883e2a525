// The Windows Installer package, installed, upgraded and uninstalled silently by msiexec in this
// prefix's user profile, as a user or an administrator runs it.
#include "Driver.h"
#include "Forms.h"
#include "Support.h"
#include "WindowMenu.h"

#include <msi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kUpgradeCode[] = L"{430BAB34-7572-416B-9103-BEE79B7D9D42}";
// What msiexec returns for a package that refuses to install.
constexpr DWORD kRefused = ERROR_INSTALL_FAILURE;
constexpr wchar_t kNewerInstalled[] =
    L"A newer version of Tidewake is already installed. To go back to this version, uninstall "
    L"Tidewake first.";
constexpr wchar_t kWindowsTooOld[] = L"Tidewake needs 64-bit Windows 8 or later.";

// The packages of this build, as the version given and as the versions around it.
struct Package {
    std::wstring path;
    std::wstring version;
};
const Package kThisVersion{support::WinPath(MSI_THIS), forms::Widen(MSI_THIS_VERSION)};
const Package kOlderRelease{support::WinPath(MSI_OLDER), forms::Widen(MSI_OLDER_VERSION)};
const Package kNextBuild{support::WinPath(MSI_NEXT_BUILD), forms::Widen(MSI_NEXT_BUILD_VERSION)};
const Package kNextRelease{support::WinPath(MSI_NEXT_RELEASE),
                           forms::Widen(MSI_NEXT_RELEASE_VERSION)};

// The agent's four files and the settings file: what a user puts into data\ by hand.
constexpr const wchar_t* kUserFiles[] = {L"TidewakeSettings.ini", L"REDodovevar.exe", L"nasdmn.dll",
                                         L"nasexo.dll", L"nasexo.ini"};

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::wstring InstallDir() {
    return ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Tidewake";
}

std::wstring ShortcutPath() {
    return ShellFolder(CSIDL_PROGRAMS) + L"\\Tidewake.lnk";
}

std::wstring GuideShortcutPath() {
    return ShellFolder(CSIDL_PROGRAMS) + L"\\Tidewake User Guide.lnk";
}

std::wstring WithoutTrailingSlash(std::wstring s) {
    while (!s.empty() && s.back() == L'\\') s.pop_back();
    return s;
}

// One that does not end within its time is ended with the process object.
constexpr DWORD kMsiexecWaitMs = 120000;

support::Process StartMsiexec(const std::wstring& arguments) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return support::Process(std::wstring(system) + L"\\msiexec.exe", L"", nullptr, arguments);
}

DWORD Msiexec(const std::wstring& arguments) {
    return StartMsiexec(arguments).Wait(kMsiexecWaitMs);
}

DWORD Install(const Package& package) {
    return Msiexec(L"/i \"" + package.path + L"\" /qn");
}

// An install with the basic user interface that the package refuses: the message it shows (in
// Wine's box "Install Failed"; a silent install shows and logs none) and the exit code once
// the message is answered.
struct Refusal {
    std::wstring message;
    DWORD exitCode;
};

Refusal InstallRefused(const Package& package) {
    const support::Process msiexec = StartMsiexec(L"/i \"" + package.path + L"\" /qb");
    Refusal r;
    if (HWND box = driver::WaitForWindow(msiexec.Id(), L"Install Failed")) {
        r.message = support::ChildTexts(box);
        support::PressButton(box, L"OK");
    }
    r.exitCode = msiexec.Wait(kMsiexecWaitMs);
    return r;
}

// An entry in the list of installed programs.
struct Entry {
    std::wstring productCode;
    std::wstring version;
    std::wstring publisher;
    std::wstring uninstall;
};

std::wstring Value(HKEY key, const wchar_t* name) {
    wchar_t text[1024] = L"";
    DWORD size = sizeof text;
    RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                 text, &size);
    return text;
}

// Every entry named "Tidewake". Windows keeps a per-user product's entry under
// HKEY_CURRENT_USER; Wine's installer service writes every entry under HKEY_LOCAL_MACHINE.
std::vector<Entry> Entries() {
    std::vector<Entry> entries;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY list;
        if (RegOpenKeyExW(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                          KEY_READ | KEY_WOW64_64KEY, &list) != ERROR_SUCCESS)
            continue;
        wchar_t name[256];
        for (DWORD i = 0, n = 256;
             RegEnumKeyExW(list, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             ++i, n = 256) {
            HKEY key;
            if (RegOpenKeyExW(list, name, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            if (Value(key, L"DisplayName") == L"Tidewake")
                entries.push_back({name, Value(key, L"DisplayVersion"), Value(key, L"Publisher"),
                                   Value(key, L"UninstallString")});
            RegCloseKey(key);
        }
        RegCloseKey(list);
    }
    return entries;
}

struct Shortcut {
    std::wstring target;
    std::wstring workingDirectory;
    std::wstring icon;
};

Shortcut ReadShortcut(const std::wstring& path) {
    Shortcut s;
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
                wchar_t text[MAX_PATH] = L"";
                int index = 0;
                link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
                s.target = text;
                link->GetWorkingDirectory(text, MAX_PATH);
                s.workingDirectory = text;
                text[0] = L'\0';
                link->GetIconLocation(text, MAX_PATH, &index);
                s.icon = text;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return s;
}

// The Windows version that Wine shows msiexec, and so the package's launch condition; Wine 8
// shows Windows 7 by default, below the programs' minimum.
void ShowMsiexecWindows(const wchar_t* version) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\msiexec.exe", L"Version",
                    REG_SZ, version, static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
}

class Installer : public testing::Test {
protected:
    void SetUp() override {
        RemoveAll();
        ShowMsiexecWindows(L"win10");
    }

    void TearDown() override {
        RemoveAll();
        support::DeleteUserKey(L"Wine\\AppDefaults\\msiexec.exe");
    }

    // Whatever a test left, even one that failed half way: every Tidewake package uninstalled,
    // then the folder with the files that the test put there removed.
    static void RemoveAll() {
        for (const Entry& e : Entries()) Msiexec(L"/x " + e.productCode + L" /qn");
        std::error_code ec;
        fs::remove_all(InstallDir(), ec);
    }

    static void PutUserFiles() {
        for (const wchar_t* name : kUserFiles)
            support::WriteFile(InstallDir() + L"\\data\\" + name,
                               forms::Narrow(name) + " as the user left it");
    }

    static void ExpectUserFilesKept() {
        for (const wchar_t* name : kUserFiles)
            EXPECT_EQ(support::ReadFile(InstallDir() + L"\\data\\" + name),
                      forms::Narrow(name) + " as the user left it")
                << forms::Narrow(name);
    }

    // The one entry of the list of installed programs is the package's, as that version.
    static void ExpectInstalledAs(const Package& package) {
        const std::vector<Entry> entries = Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].version, package.version);
        EXPECT_EQ(entries[0].publisher, L"Tidewake");
        EXPECT_EQ(support::Lower(entries[0].uninstall),
                  support::Lower(L"MsiExec.exe /X" + entries[0].productCode));
    }

    static void ExpectProgramFiles() {
        const struct {
            const wchar_t* installed;
            std::wstring source;
        } files[] = {
            {L"Tidewake.exe", support::DistDir() + L"\\Tidewake.exe"},
            {L"data\\anhalten.exe", support::DistDir() + L"\\data\\anhalten.exe"},
            {L"USER-GUIDE.txt", support::WinPath(USER_GUIDE)},
        };
        for (const auto& f : files)
            EXPECT_EQ(support::ReadFile(InstallDir() + L"\\" + f.installed),
                      support::ReadFile(f.source))
                << forms::Narrow(f.installed);
    }

    static void ExpectNoProgramFiles() {
        for (const wchar_t* name : {L"Tidewake.exe", L"data\\anhalten.exe", L"USER-GUIDE.txt"})
            EXPECT_FALSE(support::Exists(InstallDir() + L"\\" + name)) << forms::Narrow(name);
        EXPECT_FALSE(support::Exists(ShortcutPath()));
        EXPECT_FALSE(support::Exists(GuideShortcutPath()));
        EXPECT_TRUE(Entries().empty());
    }
};

}  // namespace

TEST_F(Installer, InstallsForTheUserStartsAndUninstallsWithoutATrace) {
    ASSERT_EQ(Install(kThisVersion), 0u);

    ExpectProgramFiles();
    ExpectInstalledAs(kThisVersion);
    wchar_t code[39];
    ASSERT_EQ(MsiEnumRelatedProductsW(kUpgradeCode, 0, 0, code), static_cast<UINT>(ERROR_SUCCESS));
    wchar_t icon[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    ASSERT_EQ(MsiGetProductInfoW(code, INSTALLPROPERTY_PRODUCTICON, icon, &size),
              static_cast<UINT>(ERROR_SUCCESS));
    EXPECT_TRUE(support::Exists(icon)) << forms::Narrow(icon);

    ASSERT_TRUE(support::Exists(ShortcutPath()));
    const Shortcut shortcut = ReadShortcut(ShortcutPath());
    EXPECT_EQ(support::Lower(shortcut.target), support::Lower(InstallDir() + L"\\Tidewake.exe"));
    EXPECT_EQ(support::Lower(WithoutTrailingSlash(shortcut.workingDirectory)),
              support::Lower(InstallDir()));
    // No icon of the shortcut's own: it shows the program's.
    EXPECT_EQ(shortcut.icon, L"");
    ASSERT_TRUE(support::Exists(GuideShortcutPath()));
    EXPECT_EQ(support::Lower(ReadShortcut(GuideShortcutPath()).target),
              support::Lower(InstallDir() + L"\\USER-GUIDE.txt"));

    {
        // The installed program with an agent folder of its own, away from the profile's.
        support::TempDir appData;
        support::ScopedEnv env(L"AppData", appData.Path().c_str());
        support::Process tidewake(InstallDir() + L"\\Tidewake.exe", InstallDir());
        EXPECT_NE(driver::WaitForWindow(tidewake.Id(), driver::kMainCaption), nullptr);
    }

    ASSERT_EQ(Msiexec(L"/x \"" + kThisVersion.path + L"\" /qn"), 0u);
    ExpectNoProgramFiles();
    EXPECT_FALSE(support::Exists(icon));
    EXPECT_FALSE(support::Exists(InstallDir()));
}

// The value "Start with Windows" writes, read as Windows reads it at log-on; empty when absent.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring RunValue() {
    wchar_t value[1024] = L"";
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake", RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
}

// Uninstalling removes the Run value that the installed program wrote through its window menu;
// a value that starts a copy elsewhere stays. (Wine removes the older package of an upgrade
// without telling it so, so that an upgrade drops the value here; Windows keeps it.)
TEST_F(Installer, UninstallRemovesTheRunValueOfTheInstalledProgramOnly) {
    const std::wstring elsewhere = L"\"C:\\Elsewhere\\Tidewake.exe\" /minimized";
    struct Case {
        const char* name;
        bool copyElsewhere;
    };
    for (const Case& c :
         {Case{"ticked in the installed program", false}, Case{"naming a copy elsewhere", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Install(kThisVersion), 0u);
        if (c.copyElsewhere) {
            RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake", REG_SZ, elsewhere.c_str(),
                            static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t)));
        } else {
            support::TempDir appData;
            support::ScopedEnv env(L"AppData", appData.Path().c_str());
            support::Process tidewake(InstallDir() + L"\\Tidewake.exe", InstallDir());
            const HWND main = driver::WaitForWindow(tidewake.Id(), driver::kMainCaption);
            ASSERT_NE(main, nullptr);
            // "Start with Windows", the first of the window menu's own items.
            PostMessageW(main, WM_SYSCOMMAND, WindowMenu::kFirstCommand, 0);
            EXPECT_TRUE(driver::Poll([] { return !RunValue().empty(); }));
            PostMessageW(main, WM_CLOSE, 0, 0);
            EXPECT_EQ(tidewake.Wait(), 0u);
        }
        ASSERT_FALSE(RunValue().empty());
        ASSERT_EQ(Msiexec(L"/x \"" + kThisVersion.path + L"\" /qn"), 0u);
        EXPECT_EQ(RunValue(), c.copyElsewhere ? elsewhere : L"");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Tidewake");
    }
}

TEST_F(Installer, UpgradeAndUninstallKeepTheUsersFiles) {
    ASSERT_EQ(Install(kOlderRelease), 0u);
    PutUserFiles();

    ASSERT_EQ(Install(kThisVersion), 0u);
    ExpectInstalledAs(kThisVersion);
    ExpectProgramFiles();
    EXPECT_TRUE(support::Exists(ShortcutPath()));
    ExpectUserFilesKept();

    ASSERT_EQ(Msiexec(L"/x \"" + kThisVersion.path + L"\" /qn"), 0u);
    ExpectNoProgramFiles();
    ExpectUserFilesKept();
}

TEST_F(Installer, ANewBuildOfTheSameReleaseReplacesTheInstalledOneEitherWay) {
    // Windows Installer sees only the first three fields, and the build number is the fourth.
    for (const Package* p : {&kThisVersion, &kNextBuild, &kThisVersion}) {
        SCOPED_TRACE(forms::Narrow(p->version));
        ASSERT_EQ(Install(*p), 0u);
        ExpectInstalledAs(*p);
    }
}

TEST_F(Installer, AnOlderReleaseIsRefusedOverANewerOne) {
    ASSERT_EQ(Install(kNextRelease), 0u);
    const Refusal refusal = InstallRefused(kThisVersion);
    EXPECT_EQ(refusal.exitCode, kRefused);
    EXPECT_NE(refusal.message.find(kNewerInstalled), std::wstring::npos)
        << forms::Narrow(refusal.message);
    ExpectInstalledAs(kNextRelease);
    ExpectProgramFiles();
}

TEST_F(Installer, WindowsBeforeEightIsRefused) {
    ShowMsiexecWindows(L"win7");
    const Refusal refusal = InstallRefused(kThisVersion);
    EXPECT_EQ(refusal.exitCode, kRefused);
    EXPECT_NE(refusal.message.find(kWindowsTooOld), std::wstring::npos)
        << forms::Narrow(refusal.message);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(support::Exists(InstallDir()));

    ShowMsiexecWindows(L"win8");
    EXPECT_EQ(Install(kThisVersion), 0u);
    ExpectInstalledAs(kThisVersion);
}
