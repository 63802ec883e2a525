// The controller takes no DLL from its own folder: copies planted there under the names of the
// DLLs it uses that Windows does not always take from the system folder are never loaded, even
// with Windows' own search order forced for them.
#include "Driver.h"
#include "EndToEnd.h"
#include "Forms.h"
#include "Guards.h"
#include "Support.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Under Wine the test runs with Windows' search order forced for these (tests/CMakeLists.txt).
// comctl32 comes through the manifest's side-by-side assembly, the others by name. Not version:
// Wine's own user32 imports version.dll, so under Wine any program loads a planted one before
// its first instruction. Not msimg32: the controller does not use it, and Wine's own DLLs load it
// on first use (for AlphaBlend) from the program's folder, whatever the program restricted.
const std::wstring kPlanted[] = {L"uxtheme", L"winmm", L"comctl32"};

// The process's loaded modules: lower-case file name to full path.
std::map<std::wstring, std::wstring> ModulesOf(DWORD pid) {
    std::map<std::wstring, std::wstring> modules;
    UniqueHandle snap(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    MODULEENTRY32W m{sizeof m};
    for (BOOL more = Module32FirstW(snap.get(), &m); more; more = Module32NextW(snap.get(), &m))
        modules[support::Lower(m.szModule)] = support::Lower(m.szExePath);
    return modules;
}

// The system folder, or the side-by-side store for an assembly's DLL: both below this one.
std::wstring WindowsFolder() {
    wchar_t folder[MAX_PATH];
    return support::Lower(std::wstring(folder, GetWindowsDirectoryW(folder, MAX_PATH))) + L"\\";
}

class PlantedDlls : public EndToEnd {
protected:
    PlantedDlls() {
        for (const std::wstring& name : kPlanted)
            fs::copy_file(support::ExeDir() + L"\\planted_dll.dll", program_ / (name + L".dll"));
    }
    bool Loaded(const std::wstring& name) const {
        return support::Exists(program_ / (name + L".dll.loaded"));
    }
};

// Without this the other test would prove nothing.
TEST_F(PlantedDlls, AreLoadedByAProgramThatLeavesTheSearchAsItIs) {
    support::CopyInto(support::ExeDir() + L"\\load_library.exe", program_.Folder());
    support::Process loader(program_ / L"load_library.exe", program_.Folder());
    EXPECT_EQ(loader.Wait(), std::size(kPlanted));
    for (const std::wstring& name : kPlanted) EXPECT_TRUE(Loaded(name)) << name;
}

TEST_F(PlantedDlls, AreNeverLoadedByTheController) {
    ASSERT_TRUE(Launch());
    // The shown window has used the others; a notice sounds through winmm.
    fs::remove(program_.Data(agent::kExecutable));
    driver::Click(support::FindChild(main_, L"Power On Linkstation"));
    HWND notice = driver::WaitForWindow(tidewake_.Id(), L"Tidewake");
    ASSERT_NE(notice, nullptr);
    const std::map<std::wstring, std::wstring> modules = ModulesOf(tidewake_.Id());
    PostMessageW(notice, WM_CLOSE, 0, 0);
    ASSERT_TRUE(driver::Poll([&] { return !IsWindow(notice); }));
    Close(Notice::None);

    for (const std::wstring& name : kPlanted) {
        SCOPED_TRACE(forms::Narrow(name));
        EXPECT_FALSE(Loaded(name));
        const auto module = modules.find(name + L".dll");
        ASSERT_NE(module, modules.end()) << "not used";
        EXPECT_TRUE(module->second.starts_with(WindowsFolder())) << module->second;
    }
}

}  // namespace
