// The stopper from outside: it ends the agent, never shows a window, carries its resources and
// imports nothing that a folder full of the agent's DLLs could stand in for.
#include "Forms.h"
#include "MyFunctions.h"
#include "PeImports.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <set>
#include <vector>

namespace {

const std::wstring kAgent = agent::kExecutable;

std::wstring StopperPath() {
    return support::DistDir() + L"\\data\\" + agent::kStopper;
}

bool Gone(const support::Process& p) {
    return WaitForSingleObject(p.Handle(), 10000) == WAIT_OBJECT_0;
}

struct StopperRun {
    DWORD exitCode = STILL_ACTIVE;
    std::vector<HWND> windows;  // top-level windows it owned at any time, visible or not
};

// Runs the stopper to its end, looking for windows of its process all the while.
StopperRun RunStopper() {
    StopperRun run;
    support::Process stopper(StopperPath());
    EXPECT_NE(stopper.Id(), 0u) << "the stopper did not start";
    struct Look {
        DWORD pid;
        std::vector<HWND>* found;
    } look{stopper.Id(), &run.windows};
    do {
        EnumWindows(
            [](HWND h, LPARAM p) -> BOOL {
                auto* look = reinterpret_cast<Look*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(h, &pid);
                if (pid == look->pid &&
                    std::find(look->found->begin(), look->found->end(), h) == look->found->end())
                    look->found->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&look));
    } while (stopper.Running());
    run.exitCode = stopper.Wait();
    return run;
}

class Stopper : public testing::Test {
protected:
    void SetUp() override { support::KillAll(kAgent); }
    void TearDown() override { support::KillAll(kAgent); }

    support::Process StartAgent(const std::wstring& exeName = kAgent) {
        support::Process p = support::StartAgentCopy(dirs_.emplace_back().Path(), exeName);
        EXPECT_TRUE(p.Running()) << exeName << " refused to run";
        return p;
    }

    std::list<support::TempDir> dirs_;
};

TEST_F(Stopper, EndsTheAgentAndExitsWithoutAWindow) {
    support::Process agent = StartAgent();
    StopperRun run = RunStopper();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.windows.empty()) << run.windows.size() << " window(s) appeared";
    EXPECT_TRUE(Gone(agent));
    EXPECT_EQ(GetProcessIdByName(kAgent), 0u);
}

TEST_F(Stopper, WithNoAgentItEndsNothingAndExits) {
    // Differs only in case, so it is not the agent and must survive.
    support::Process bystander = StartAgent(L"redodovevar.exe");
    StopperRun run = RunStopper();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.windows.empty());
    EXPECT_TRUE(bystander.Running());
}

TEST_F(Stopper, SecondRunInARowFindsNothing) {
    support::Process agent = StartAgent();
    support::Process bystander = StartAgent(L"redodovevar.exe");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first run" : "second run");
        StopperRun run = RunStopper();
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.windows.empty());
    }
    EXPECT_TRUE(Gone(agent));
    EXPECT_TRUE(bystander.Running());
}

// One agent left running would keep the LinkStation up.
TEST_F(Stopper, EndsEveryAgent) {
    support::Process a = StartAgent();
    support::Process b = StartAgent();
    support::Process longer = StartAgent(L"XREDodovevar.exe");
    EXPECT_EQ(RunStopper().exitCode, 0u);
    EXPECT_TRUE(Gone(a));
    EXPECT_TRUE(Gone(b));
    EXPECT_TRUE(Gone(longer));
}

// ---- Resources ----

struct Module {
    explicit Module(const std::wstring& path)
        : h(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Module() {
        if (h) FreeLibrary(h);
    }
    std::string Resource(const wchar_t* name, const wchar_t* type) const {
        HRSRC r = FindResourceW(h, name, type);
        if (!r) return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(h, r)));
        return {data, data + SizeofResource(h, r)};
    }
    HMODULE h;
};

TEST(StopperResources, DescriptionIconAndNoVersionBlock) {
    Module m(StopperPath());
    ASSERT_TRUE(m.h);

    const std::string description = m.Resource(L"DESCRIPTION", RT_RCDATA);
    EXPECT_EQ(description, std::string("F\0l\0a\0g\0\0\0", 10));

#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::string group = m.Resource(L"MAINICON", RT_GROUP_ICON);
    ASSERT_EQ(group.size(), 6 + sizeof(GroupEntry));
    EXPECT_EQ(reinterpret_cast<const WORD*>(group.data())[2], 1) << "one image";
    GroupEntry entry;
    memcpy(&entry, group.data() + 6, sizeof entry);
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    EXPECT_EQ(entry.bitCount, 24);
    const std::string image = m.Resource(MAKEINTRESOURCEW(entry.id), RT_ICON);
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64) << "image and mask";
    EXPECT_EQ(header.biBitCount, 24);

    for (const wchar_t* type : {RT_VERSION, RT_MANIFEST}) {
        bool any = false;
        EnumResourceNamesW(
            m.h, type,
            [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR p) -> BOOL {
                *reinterpret_cast<bool*>(p) = true;
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&any));
        EXPECT_FALSE(any) << "resource type " << reinterpret_cast<uintptr_t>(type);
    }
}

// ---- Imported DLLs ----

// What Windows loads with the image, before any of the program's code can restrict the search:
// only DLLs that it always takes from the system folder. The stopper runs elevated beside the
// agent's DLLs; the controller loads every other DLL on first use, once it has restricted its
// search to the system folder.
TEST(Imports, OnlyAllowedSystemDlls) {
    struct Case {
        std::wstring exe;
        std::set<std::string> allowed;
    };
    const Case cases[] = {
        {StopperPath(), {"kernel32.dll", "msvcrt.dll", "ntdll.dll"}},
        {support::DistDir() + L"\\Tidewake.exe",
         {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
          "comdlg32.dll", "msvcrt.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(forms::Narrow(c.exe));
        std::set<std::string> imported = support::LoadTimeImports(support::ReadFile(c.exe));
        EXPECT_TRUE(imported.count("kernel32.dll")) << "the import table was not read";
        for (const std::string& dll : imported) EXPECT_TRUE(c.allowed.count(dll)) << dll;
    }
}

}  // namespace
