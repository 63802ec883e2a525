// The shared unit: process lookup and kill with real processes, registry, version, folders and
// the pure placement and caption functions.
#include "Forms.h"
#include "MyFunctions.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

namespace {

const std::wstring kAgent = agent::kExecutable;

// Waits up to ms for the process handle to be signalled, which happens when the process has ended;
// with ms 0 it only checks the current state and does not wait.
bool Gone(const support::Process& p, DWORD ms = 10000) {
    return WaitForSingleObject(p.Handle(), ms) == WAIT_OBJECT_0;
}

// The stand-in agent runs only with its support files beside it, under whatever name it has.
class ProcessLookup : public testing::Test {
protected:
    // Copies left over from an earlier test are ended on both sides, so that a lookup can only
    // find processes this test started.
    void SetUp() override { support::KillAll(kAgent); }
    void TearDown() override { support::KillAll(kAgent); }

    // Each copy gets its own temporary folder, kept in dirs_; a std::list is used because
    // emplace_back never moves the earlier folders, so their paths stay valid while their
    // processes run. A failed start is recorded by the expectations, and the process is still
    // returned so the test can go on.
    support::Process StartAgent(const std::wstring& exeName, bool unendable = false) {
        support::Process p =
            support::StartAgentCopy(dirs_.emplace_back().Path(), exeName, unendable);
        EXPECT_NE(p.Id(), 0u) << "could not start " << exeName;
        EXPECT_TRUE(p.Running()) << exeName << " refused to run";
        return p;
    }

    // The folders outlive TearDown, which runs before the fixture is destroyed, so every copy is
    // ended before its folder is removed.
    std::list<support::TempDir> dirs_;
};

TEST_F(ProcessLookup, NoMatchingProcessGivesZero) {
    EXPECT_EQ(GetProcessIdByName(kAgent), 0u);
}

// The cases run the agent under its exact name, under the same letters in lower case, and under a
// longer name that contains the exact one: the exact and the longer name are found, the lower-case
// one is not.
TEST_F(ProcessLookup, MatchesAreCaseSensitiveSubstringsOfTheName) {
    struct Case {
        const wchar_t* exeName;
        bool found;
    };
    for (const Case& c : {Case{L"REDodovevar.exe", true}, Case{L"redodovevar.exe", false},
                          Case{L"XREDodovevar.exe.bak.exe", true}}) {
        SCOPED_TRACE(testing::Message() << "running as " << c.exeName);
        support::Process agent = StartAgent(c.exeName);
        EXPECT_EQ(GetProcessIdByName(kAgent), c.found ? agent.Id() : 0u);
    }
}

// An agent is running, so a zero result shows that empty text is refused rather than matching
// every name.
TEST_F(ProcessLookup, EmptySearchTextMatchesNothing) {
    support::Process agent = StartAgent(kAgent);
    EXPECT_EQ(GetProcessIdByName(L""), 0u);
}

// lastListed keeps the id of whichever copy the process snapshot lists later; that copy is the one
// the lookup must return.
TEST_F(ProcessLookup, TheLaterListedOfTwoWinsAndOneKillLeavesTheOther) {
    support::Process a = StartAgent(kAgent);
    support::Process b = StartAgent(kAgent);
    DWORD lastListed = 0;
    int listed = 0;
    for (const support::ProcessEntry& p : support::Processes())
        if (p.id == a.Id() || p.id == b.Id()) lastListed = p.id, ++listed;
    ASSERT_EQ(listed, 2);
    // other is the copy that was listed first, which must survive the kill and then be the only
    // match left.
    const support::Process& other = lastListed == a.Id() ? b : a;

    DWORD found = GetProcessIdByName(kAgent);
    ASSERT_EQ(found, lastListed);
    KillProcessById(found);
    const support::Process& killed = lastListed == a.Id() ? a : b;
    ASSERT_TRUE(Gone(killed));
    EXPECT_TRUE(other.Running());
    EXPECT_EQ(GetProcessIdByName(kAgent), other.Id());
}

// The marker runs under a longer name than the bystander, and it is ended after the call with id
// 0, so its end shows that the call with id 0 has already been handled.
TEST_F(ProcessLookup, KillingIdZeroEndsNothing) {
    support::Process bystander = StartAgent(kAgent);
    support::Process marker = StartAgent(L"XREDodovevar.exe");
    KillProcessById(0);
    // Kills take effect in order: once the later one is gone, an earlier one would be too.
    KillProcessById(marker.Id());
    ASSERT_TRUE(Gone(marker));
    EXPECT_TRUE(bystander.Running());
}

// Ended must come back only once the process has exited; the unendable copy gives Refused and
// keeps running, and id 0 reports Ended.
TEST_F(ProcessLookup, KillReportsWhetherTheProcessIsGoneOrTheSystemRefused) {
    support::Process endable = StartAgent(kAgent);
    EXPECT_EQ(KillProcessById(endable.Id()), KillResult::Ended);
    EXPECT_FALSE(endable.Running()) << "reported before the process was gone";

    support::Process guarded = StartAgent(kAgent, true);
    EXPECT_EQ(KillProcessById(guarded.Id()), KillResult::Refused);
    EXPECT_TRUE(guarded.Running());
    EXPECT_EQ(KillProcessById(0), KillResult::Ended);
}

// The lower-case copy survives because the match is case-sensitive. When guardedToo is false, the
// default-constructed Process is compared, so the last two expectations rely on its Id being 0 and
// Running being false.
TEST_F(ProcessLookup, KillByNameEndsEveryMatchAndReportsOneThatStays) {
    for (bool guardedToo : {false, true}) {
        SCOPED_TRACE(guardedToo ? "with one that may not be ended" : "all may be ended");
        support::Process a = StartAgent(kAgent), b = StartAgent(kAgent),
                         longer = StartAgent(L"XREDodovevar.exe.bak.exe"),
                         otherCase = StartAgent(L"redodovevar.exe");
        support::Process guarded = guardedToo ? StartAgent(kAgent, true) : support::Process();
        EXPECT_EQ(KillProcessesByName(kAgent),
                  guardedToo ? KillResult::Refused : KillResult::Ended);
        EXPECT_FALSE(a.Running());
        EXPECT_FALSE(b.Running());
        EXPECT_FALSE(longer.Running());
        EXPECT_TRUE(otherCase.Running());
        EXPECT_EQ(guarded.Running(), guardedToo);
        EXPECT_EQ(GetProcessIdByName(kAgent), guarded.Id());
    }
}

// Under Wine every process shares one session, so the session is stood in for: a process of
// another session is neither found nor ended, whatever its name.
TEST_F(ProcessLookup, OnlyProcessesOfTheOwnSessionCount) {
    // The list is static so that the lambda assigned to ProcessSession can reach it without
    // capturing anything.
    static std::vector<DWORD> elsewhere;
    // Swaps ProcessSession for the lambda while the test runs and puts the previous function back
    // in the destructor, even when an ASSERT leaves the test early.
    struct StandIn {
        decltype(ProcessSession) before = ProcessSession;
        StandIn() {
            // Ids listed in elsewhere report session 7, and every other id reports session 1, so
            // the two groups are told apart.
            ProcessSession = [](DWORD id, DWORD* session) -> BOOL {
                *session = std::find(elsewhere.begin(), elsewhere.end(), id) != elsewhere.end() ? 7
                                                                                                : 1;
                return TRUE;
            };
        }
        ~StandIn() { ProcessSession = before; }
    } standIn;
    struct Case {
        const char* name;
        bool earlierElsewhere, laterElsewhere;
    };
    for (const Case& c : {Case{"both in this session", false, false},
                          Case{"the later one in another session", false, true},
                          Case{"the earlier one in another session", true, false},
                          Case{"both in another session", true, true}}) {
        SCOPED_TRACE(c.name);
        support::Process a = StartAgent(kAgent), b = StartAgent(kAgent);
        // The ids come back in listing order: index 0 is the earlier copy and index 1 the later
        // one.
        const std::vector<DWORD> listed = support::ProcessIds(kAgent);
        ASSERT_EQ(listed.size(), 2u);
        const bool away[] = {c.earlierElsewhere, c.laterElsewhere};
        elsewhere.clear();
        DWORD found = 0;
        // found ends up as the later-listed copy that is not away, or 0 if both are away. For
        // example, with only the later one away, found is listed[0].
        for (size_t i = 0; i < 2; ++i) {
            if (away[i])
                elsewhere.push_back(listed[i]);
            else
                found = listed[i];
        }
        EXPECT_EQ(GetProcessIdByName(kAgent), found);
        // Ended is still expected although the away copies keep running, so processes of another
        // session do not count as refused.
        EXPECT_EQ(KillProcessesByName(kAgent), KillResult::Ended);
        for (size_t i = 0; i < 2; ++i) {
            const support::Process& p = a.Id() == listed[i] ? a : b;
            // An away copy must still be running at once, checked with a wait of 0; any other copy
            // gets up to 10 s to end.
            EXPECT_EQ(Gone(p, away[i] ? 0 : 10000), !away[i]) << i;
        }
        // Ends the away copies before the next case starts its own two.
        support::KillAll(kAgent);
    }
}

// ---- Registry ----

const std::wstring kKey = L"TidewakeTest\\";

// The test key is deleted before and after each test, so every test starts from an empty key.
class Registry : public testing::Test {
protected:
    void SetUp() override { support::DeleteUserKey(L"TidewakeTest"); }
    void TearDown() override { support::DeleteUserKey(L"TidewakeTest"); }

    // Opens the key read-only under HKEY_CURRENT_USER and closes it again when the open succeeds.
    static bool KeyExists(const std::wstring& key) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
};

TEST_F(Registry, WriteCreatesEveryLevelAndStoresADword) {
    // kKey is relative and ends in a backslash; the value is read back under
    // Software\TidewakeTest\Window, so WriteRegInteger places it under Software and creates both
    // missing levels.
    ASSERT_TRUE(WriteRegInteger(kKey + L"Window\\", L"Top", 321));
    DWORD type = 0, data = 0, size = sizeof data;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\TidewakeTest\\Window", L"Top", RRF_RT_ANY,
                           &type, &data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // A size of 4 confirms that a 32-bit REG_DWORD was written and not a wider type.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data, 321u);
}

TEST_F(Registry, ValuesRoundTripIncludingNegativeAndExtremes) {
    // The default of 77 differs from every written value, so falling back to the default would
    // show. INT32_MIN and -8 coming back unchanged shows that the sign survives the DWORD.
    for (std::int32_t v : {-8, 0, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(WriteRegInteger(kKey, L"Left", v));
        EXPECT_EQ(ReadRegInteger(kKey, L"Left", 77), v);
    }
}

// Reading must neither fail nor create the key it looked for.
TEST_F(Registry, ReadFromAMissingKeyGivesTheDefaultAndCreatesNothing) {
    EXPECT_EQ(ReadRegInteger(kKey, L"Top", -5), -5);
    EXPECT_FALSE(KeyExists(L"Software\\TidewakeTest"));
}

// Each case stores the number 100 in some form other than a REG_DWORD: as text, in eight bytes, or
// as four raw bytes. The text bytes include the terminating null because sizeof counts it. The
// read must give the default each time, so both the type and the size are checked.
TEST_F(Registry, AnythingButAFourByteDwordGivesTheDefault) {
    struct Case {
        const char* what;
        DWORD type;
        std::vector<BYTE> data;
    };
    const wchar_t text[] = L"100";
    std::vector<BYTE> textBytes(reinterpret_cast<const BYTE*>(text),
                                reinterpret_cast<const BYTE*>(text) + sizeof text);
    const Case cases[] = {
        {"REG_SZ \"100\"", REG_SZ, textBytes},
        {"REG_QWORD 100", REG_QWORD, {100, 0, 0, 0, 0, 0, 0, 0}},
        {"REG_BINARY of four bytes", REG_BINARY, {100, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TidewakeTest", L"Top", c.type,
                                  c.data.data(), static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(ReadRegInteger(kKey, L"Top", 42), 42);
    }
    // A value missing from a key that exists gives the default too.
    EXPECT_EQ(ReadRegInteger(kKey, L"NoSuchValue", 43), 43);
}

// ---- Version text and operating-system errors ----

TEST(Version, FormatTakesTheFourUnsignedWordsOfTheFileVersion) {
    struct Case {
        DWORD ms, ls;
        const wchar_t* text;
    };
    // The high DWORD carries the major and minor numbers, and the low DWORD carries the release
    // and build numbers. For example, 0x00020003 and 0x00040005 give v2.3 R4 Build 5. The all-ones
    // case shows each word is read as unsigned 65535.
    for (const Case& c : {Case{0x00010000, 0x00000002, L"v1.0 R0 Build 2"},
                          Case{0xFFFFFFFF, 0xFFFFFFFF, L"v65535.65535 R65535 Build 65535"},
                          Case{0x00020003, 0x00040005, L"v2.3 R4 Build 5"}})
        EXPECT_EQ(FormatVersionText(c.ms, c.ls), c.text);
}

TEST(Version, RunningProgramCarriesTheControllersVersion) {
    EXPECT_EQ(GetVersionText(), TIDEWAKE_VERSION_TEXT);
}

// The file named by agent::kStopper in the data folder is used as a file without a version block.
// rfind with position 0 tests for a prefix, so the message must begin with the code line.
TEST(Version, NoVersionBlockRaisesTheOperatingSystemError) {
    try {
        FileVersionText(support::DistDir() + L"\\data\\" + agent::kStopper);
        FAIL() << "no error raised";
    } catch (const forms::EOSError& e) {
        const std::wstring& m = e.Message();
        EXPECT_EQ(m.rfind(L"System Error.  Code: " + std::to_wstring(e.ErrorCode) + L".\r\n", 0),
                  0u)
            << forms::Narrow(m);
        EXPECT_NE(e.ErrorCode, 0u);
    }
}

TEST(Version, OSErrorMessageTrimsTheSystemText) {
    // Code 0 gives a fixed text instead of a system lookup.
    EXPECT_EQ(OSErrorMessage(0), L"A call to an OS function failed");
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_RESOURCE_TYPE_NOT_FOUND}) {
        SCOPED_TRACE(code);
        const std::wstring head = L"System Error.  Code: " + std::to_wstring(code) + L".\r\n";
        std::wstring m = OSErrorMessage(code);
        ASSERT_EQ(m.rfind(head, 0), 0u) << forms::Narrow(m);
        // What follows the code line must be non-empty, must not end in whitespace or a full stop,
        // and must be a prefix of the system's own text, so trimming happens only at the end.
        std::wstring text = m.substr(head.size());
        ASSERT_FALSE(text.empty());
        EXPECT_GT(text.back(), L' ');
        EXPECT_NE(text.back(), L'.');

        wchar_t raw[1024] = {};
        // Language 0 lets FormatMessageW choose the language as the system does.
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       raw, 1024, nullptr);
        EXPECT_EQ(std::wstring(raw).rfind(text, 0), 0u) << "not the system's own text";
    }
}

// ---- Folders and files ----

TEST(Folders, ProgramFilesIsAnExistingFolder) {
    std::wstring path = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
    ASSERT_FALSE(path.empty());
    DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << forms::Narrow(path);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An id that names no folder must give empty text rather than raising an error.
TEST(Folders, AnUnknownFolderIdGivesAnEmptyText) {
    EXPECT_EQ(GetSpecialFolderPath(0xFF), L"");
}

TEST(Folders, FileExistsOnlyForFiles) {
    support::TempDir dir;
    support::WriteFile(dir / L"a.txt", "x");
    struct Case {
        std::wstring path;
        bool exists;
    };
    // A folder is not a file, and the empty path and a missing file both give false.
    for (const Case& c : {Case{dir / L"a.txt", true}, Case{dir.Path(), false}, Case{L"", false},
                          Case{dir / L"missing.txt", false}})
        EXPECT_EQ(FileExists(c.path), c.exists) << forms::Narrow(c.path);
}

// A real folder must be left in place with its contents. A directory symbolic link is removed as a
// link, and the folder it points to keeps its file.
TEST(Folders, DeletingRemovesAFileOrADirectoryLinkButNeverAFolderOrWhatALinkLeadsTo) {
    support::TempDir dir;
    const std::wstring target = dir / L"target";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    support::WriteFile(target + L"\\kept.txt", "x");
    support::WriteFile(dir / L"file.exe", "x");

    EXPECT_TRUE(DeleteFileOrLink(dir / L"file.exe"));
    EXPECT_FALSE(support::Exists(dir / L"file.exe"));
    EXPECT_FALSE(DeleteFileOrLink(target));
    EXPECT_TRUE(support::Exists(target + L"\\kept.txt"));

    const std::wstring link = dir / L"link.exe";
    // The link counts as made only if its attributes can be read afterwards.
    if (!CreateSymbolicLinkW(
            link.c_str(), target.c_str(),
            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no directory link (Wine only pretends to)";
    EXPECT_TRUE(DeleteFileOrLink(link));
    EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(support::Exists(target + L"\\kept.txt"));
}

// ---- Main window placement ----

TEST(Placement, HalvesRoundToTheEvenNeighbour) {
    struct Case {
        double value;
        int rounded;
    };
    // Only exact halves go to the even neighbour, as in 0.5→0, -1.5→-2 and -2.5→-2; other values
    // round to the nearest integer, as in 2.6→3.
    for (const Case& c :
         {Case{449.5, 450}, Case{448.5, 448}, Case{0.5, 0}, Case{-0.5, 0}, Case{-1.5, -2},
          Case{-2.5, -2}, Case{2.4, 2}, Case{2.6, 3}, Case{-2.6, -3}})
        EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(Placement, CentredOnThePrimaryScreen) {
    struct Case {
        ScreenFit fit;
        LONG left, top;
    };
    // The position is (screen size − window size) / 2, rounded half to even. For example,
    // (1920−343)/2 = 788.5 gives 788 and (1080−181)/2 = 449.5 gives 450.
    for (const Case& c : {Case{{343, 181, 1920, 1080}, 788, 450},   // 1577 / 2, 899 / 2
                          Case{{341, 183, 1920, 1080}, 790, 448}})  // 1579 / 2, 897 / 2
    {
        POINT p = CentreOnScreen(c.fit);
        EXPECT_EQ(p.x, c.left);
        EXPECT_EQ(p.y, c.top);
    }
}

TEST(Placement, ClampedToThePrimaryScreen) {
    struct Case {
        const char* what;
        POINT saved;
        ScreenFit fit;
        LONG left, top;
    };
    // For this screen the bottom limit is 1080−181−40 = 859 and the right limit is 1920−343−25 =
    // 1552, and the left and top may go no lower than 25. When the screen is too low or too
    // narrow, its limit falls to 24 and the 25 wins.
    const ScreenFit hd{343, 181, 1920, 1080};
    const Case cases[] = {
        {"inside stays", {100, 200}, hd, 100, 200},
        {"top 5000", {100, 5000}, hd, 100, 1080 - 181 - 40},
        {"bottom limit itself", {100, 859}, hd, 100, 859},
        {"one below the bottom limit", {100, 860}, hd, 100, 859},
        {"left -1500", {-1500, 200}, hd, 25, 200},
        {"right limit itself", {1552, 200}, hd, 1552, 200},
        {"beyond the right", {1553, 200}, hd, 1552, 200},
        {"top above the screen", {100, -300}, hd, 100, 25},
        {"screen too low", {100, 0}, {343, 181, 1920, 181 + 64}, 100, 25},
        {"screen too narrow", {1000, 200}, {343, 181, 343 + 49, 1080}, 25, 200},
    };
    for (const Case& c : cases) {
        POINT p = ClampToScreen(c.saved, c.fit);
        EXPECT_EQ(p.x, c.left) << c.what;
        EXPECT_EQ(p.y, c.top) << c.what;
    }
}

// ---- Notice placement and captions ----

TEST(Notice, PlacedAboveTheCursorWithinTheBounds) {
    struct Case {
        const char* what;
        NoticeGeometry g;
        LONG left, top;
    };
    // The left edge is the cursor x less half the width, rounded half to even, and the top is the
    // cursor y less the height. Those are then held within 15 of the bounds, with 40 at the
    // bottom. Here the right and bottom limits are applied last: a 1900-wide notice gets
    // 1920−1900−15 = 5, below the 15 minimum, and 1950 gives −45.
    const Case cases[] = {
        {"cursor inside", {500, 300, 300, 150, 1920, 1080}, 350, 150},
        {"cursor near the top left", {10, 10, 300, 150, 1920, 1080}, 15, 15},
        {"cursor unreadable", {0, 0, 300, 150, 1920, 1080}, 15, 15},
        {"cursor at the bottom right", {1900, 1070, 300, 150, 1920, 1080}, 1605, 890},
        {"odd width rounds down to even", {500, 300, 301, 150, 1920, 1080}, 350, 150},
        {"odd width rounds up to even", {500, 300, 303, 150, 1920, 1080}, 348, 150},
        {"wider than the screen less 30", {500, 300, 1900, 150, 1920, 1080}, 5, 150},
        {"wider than the screen", {500, 300, 1950, 150, 1920, 1080}, -45, 150},
        {"two monitors widen the bound", {3000, 300, 300, 150, 3200, 1080}, 2850, 150},
        {"right bound of two monitors", {3190, 300, 300, 150, 3200, 1080}, 2885, 150},
        {"monitor lower than the dialog", {500, 300, 300, 150, 1920, 100}, 350, -90},
    };
    for (const Case& c : cases) {
        POINT p = PlaceNotice(c.g);
        EXPECT_EQ(p.x, c.left) << c.what;
        EXPECT_EQ(p.y, c.top) << c.what;
    }
}

TEST(Notice, TotalWidthFallsBackToThePrimaryScreen) {
    struct Case {
        const char* what;
        int monitors;
        std::vector<int> listed;
        int total;
    };
    // One monitor gives the primary width. With more than one, the first two listed widths are
    // summed; with none listed the primary width is used, and with one listed that width alone.
    const Case cases[] = {
        {"one monitor", 1, {}, 1920},
        {"two listed", 2, {1920, 1280}, 3200},
        {"three listed: the first two", 3, {1280, 1920, 2560}, 3200},
        {"two counted, none listed", 2, {}, 1920},
        {"two counted, one listed", 2, {1280}, 1280},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoticeTotalWidth(c.monitors, c.listed, 1920), c.total) << c.what;
}

TEST(Notice, GermanButtonCaptionsBecomeEnglish) {
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
    };
    // Matching is case-sensitive, so "ja" stays unchanged. A caption holding both German words
    // gives Yes. Captions that are not translated come back unchanged, ampersand included.
    for (const Case& c :
         {Case{L"&Ja", L"Yes"}, Case{L"&Nein", L"No"}, Case{L"&Abbrechen", L"Cancel"},
          Case{L"ja", L"ja"}, Case{L"Ja Nein", L"Yes"}, Case{L"OK", L"OK"},
          Case{L"Cancel", L"Cancel"}, Case{L"&Yes", L"&Yes"}})
        EXPECT_EQ(TranslateButtonCaption(c.from), c.to) << forms::Narrow(c.from);
}

}  // namespace
