// A bounded sweep over what a user or the system can hand the controller: settings files of any
// shape and encoding, saved positions of any registry type and size, a missing or unwritable
// data folder, an AppData that names no folder of its own, stoppers and agents that fail. Every
// case starts the controller as its entry does, checks what it shows, closes it and checks that
// nothing that was there got lost. Generated cases come from a fixed seed; each case has its own
// generator, so a failing one is replayed by setting TIDEWAKE_SWEEP_CASE to its number.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "Agent.h"
#include "ControllerFixture.h"
#include "MyFunctions.h"
#include "Settings.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

constexpr unsigned kSeed = 0x7DE5EED;
constexpr int kMaxPath = 2047;

std::wstring SettingsFile() {
    return Settings::Path();
}

// Each generated case draws from its own generator, seeded by the sweep's seed and its number.
std::mt19937 CaseRng(unsigned kind, unsigned n) {
    std::seed_seq seq{kSeed, kind, n};
    return std::mt19937(seq);
}

// A case of a generated kind runs unless another one is picked for a replay.
bool Selected(unsigned n) {
    const char* only = std::getenv("TIDEWAKE_SWEEP_CASE");
    return !only || std::strtoul(only, nullptr, 10) == n;
}

template <class T>
const T& Pick(std::mt19937& rng, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

int Between(std::mt19937& rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// ---- Settings files ----

// Values as the profile functions hand them over, and whether they tick a Boolean.
struct BoolValue {
    std::wstring text;
    bool ticked;
};

const std::vector<BoolValue> kBoolValues = {
    {L"1", true},
    {L"0", false},
    {L"2", true},
    {L"-1", true},
    {L"+1", true},
    {L"-0", false},
    {L"--1", false},
    {L"+-1", false},
    {L"-+1", false},
    {L"-", false},
    {L"+", false},
    {L"$", false},
    {L"0x", false},
    {L"0X", false},
    {L"0X1F", true},
    {L"0x0", false},
    {L"$0", false},
    {L" $ff", true},
    {L"  -1", true},
    {L"-$1", true},
    {L"$FFFFFFFF", true},
    {L"$100000000", false},
    {L"0x7fffffff", true},
    {L"2147483647", true},
    {L"-2147483648", true},
    {L"2147483648", false},
    {L"-2147483649", false},
    {L"4294967296", false},
    {L"99999999999999999999999999999999999999", false},
    {L"00000000000000000000000000000000000001", true},
    {L"1e3", false},
    {L"1.0", false},
    {L"1 ", false},
    {L"\t1", false},
    {L"x1", false},
    {L"0x-1", false},
    {L"\u0663", false},  // Arabic-Indic three
    {L"$\u0663", false},
    {L"\uFF11", false},   // fullwidth one
    {L"$\uFF10", false},  // fullwidth zero
    {L"$\uFF21", false},  // fullwidth A
    {L"yes", false},
    {L"true", false},
    {L"", false},
    {L"?", false},
};

std::optional<bool> Ticked(const std::wstring& read) {
    for (const BoolValue& v : kBoolValues)
        if (v.text == read) return v.ticked;
    return std::nullopt;
}

// A value as it stands in the file: quotes keep blanks at either end.
std::wstring Written(const std::wstring& value, bool quote) {
    const bool blanks = !value.empty() && (iswspace(value.front()) || iswspace(value.back()));
    return quote || blanks ? L"\"" + value + L"\"" : value;
}

enum class Encoding { Ansi, Utf8Bom, Utf16Le, Utf16Be };

std::string Encode(const std::wstring& text, Encoding e) {
    auto narrow = [&](UINT cp) {
        std::string out(text.size() * 4 + 1, '\0');
        out.resize(WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()),
                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr));
        return out;
    };
    switch (e) {
    case Encoding::Ansi: return narrow(CP_ACP);
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + narrow(CP_UTF8);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        std::string out = e == Encoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
        for (wchar_t c : text) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += e == Encoding::Utf16Le ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    }
    }
    return {};
}

std::wstring LongText(std::mt19937& rng, size_t n) {
    std::wstring s = L"C:\\";
    while (s.size() < n)
        s += static_cast<wchar_t>(Between(rng, 0, 9) ? L'a' + Between(rng, 0, 25) : L'\\');
    return s;
}

// An INI text with repeated sections and keys, names in any case, odd values, long lines,
// comments, blank lines, lines without an equals sign and mixed line ends.
std::wstring GeneratedIni(std::mt19937& rng) {
    static const std::vector<std::wstring> sections = {L"RaiDrive",
                                                       L"raidrive",
                                                       L"RAIDRIVE",
                                                       L"General",
                                                       L"general",
                                                       L"Other",
                                                       L"RaiDrive2",
                                                       L" RaiDrive ",
                                                       L"\u0420\u0430\u0437\u0434\u0435\u043B",
                                                       L"x",
                                                       L""};
    static const std::vector<std::wstring> keys = {L"Path",
                                                   L"PATH",
                                                   L"path",
                                                   L"Run",
                                                   L"RUN",
                                                   L"StayOnTop",
                                                   L"stayontop",
                                                   L"Other",
                                                   L"Path2",
                                                   L" Run",
                                                   L"\u041A\u043B\u044E\u0447",
                                                   L"k"};
    static const std::vector<std::wstring> ends = {L"\r\n", L"\r\n", L"\r\n", L"\n"};
    std::wstring text;
    if (Between(rng, 0, 5) == 0) text += L"stray=line before any section\r\n";
    const int sectionCount = Between(rng, 0, 6);
    for (int s = 0; s < sectionCount; ++s) {
        const std::wstring& name = Pick(rng, sections);
        text += Between(rng, 0, 9) ? L"[" + name + L"]" : L"[" + name + L"] ; note";
        text += Pick(rng, ends);
        const int entryCount = Between(rng, 0, 8);
        for (int e = 0; e < entryCount; ++e) {
            switch (Between(rng, 0, 19)) {
            case 0: text += L"; a comment"; break;
            case 1: text += L""; break;
            case 2: text += L"no equals sign here"; break;
            case 3: text += Pick(rng, keys) + L"=" + LongText(rng, 5000); break;
            case 4:
                text += (Between(rng, 0, 3) ? L"Filler" : Pick(rng, keys)) + L"=" +
                        LongText(rng, Between(rng, 0, 3) ? 3000 : 100000);
                break;
            default:
                text += Pick(rng, keys) + (Between(rng, 0, 3) ? L"=" : L" = ") +
                        Written(Pick(rng, kBoolValues).text, Between(rng, 0, 4) == 0);
            }
            text += Pick(rng, ends);
        }
    }
    return text;
}

Encoding AnyEncoding(std::mt19937& rng) {
    return static_cast<Encoding>(Between(rng, 0, 3));
}

// Wine reads past the end of a UTF-16 file of odd length, so such a file reads differently
// each time; UTF-16 files here keep whole characters.
size_t Unit(const std::string& bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ? 2 : 1;
}

// Bytes with now and then a bracket, an equals sign or a line end, after any byte-order mark.
std::string RandomBytes(std::mt19937& rng) {
    static const std::vector<std::string> boms = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
    static const std::string structure = "[]=\r\n;\" $0x1RaiDrive";
    std::string s = Pick(rng, boms);
    const int n = Between(rng, 0, 4096);
    for (int i = 0; i < n; ++i)
        s += Between(rng, 0, 1) ? structure[Between(rng, 0, int(structure.size()) - 1)]
                                : static_cast<char>(Between(rng, 0, 255));
    if (s.size() % Unit(s)) s.pop_back();
    return s;
}

// A generated file with a few bytes changed, dropped or cut off.
std::string Mutated(std::mt19937& rng) {
    std::string s = Encode(GeneratedIni(rng), AnyEncoding(rng));
    const size_t unit = Unit(s);
    const int edits = Between(rng, 1, 8);
    for (int i = 0; i < edits && s.size() > unit; ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(1, s.size() / unit - 1)(rng) * unit;
        switch (Between(rng, 0, 2)) {
        case 0: s[at] = static_cast<char>(Between(rng, 0, 255)); break;
        case 1: s.erase(at, unit); break;
        case 2: s.resize(at); break;
        }
    }
    return s;
}

// The file's sections and entries as the profile functions parse them.
using Profile = std::vector<std::pair<std::wstring, std::vector<std::wstring>>>;

std::vector<std::wstring> MultiString(const std::function<DWORD(wchar_t*, DWORD)>& read) {
    for (DWORD size = 1 << 16;; size *= 2) {
        std::wstring buffer(size, L'\0');
        const DWORD n = read(buffer.data(), size);
        if (n >= size - 2 && size < (1u << 24)) continue;
        std::vector<std::wstring> items;
        for (const wchar_t* p = buffer.c_str(); *p; p += wcslen(p) + 1) items.emplace_back(p);
        return items;
    }
}

bool SameName(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

std::wstring Trimmed(const std::wstring& s) {
    const size_t b = s.find_first_not_of(L" \t"), e = s.find_last_not_of(L" \t");
    return b == std::wstring::npos ? L"" : s.substr(b, e - b + 1);
}

// Entries owned by the controller are left out: the save rewrites those.
bool Owned(const std::wstring& section, const std::wstring& entry) {
    const std::wstring key = Trimmed(entry.substr(0, entry.find(L'=')));
    if (SameName(section, L"RaiDrive")) return SameName(key, L"Path") || SameName(key, L"Run");
    if (SameName(section, L"General")) return SameName(key, L"StayOnTop");
    return false;
}

// A text as it survives a write and a read: the profile functions write text only up to a NUL
// and drop blanks (and ^Z) at either end when they read the file again.
std::wstring Tidied(std::wstring s) {
    auto blank = [](wchar_t c) { return iswspace(c) || c == 0x1A; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    return s;
}

Profile OthersInFile() {
    const std::wstring file = SettingsFile();
    Profile profile;
    for (const std::wstring& name : MultiString([&](wchar_t*b, DWORD n) {
             return GetPrivateProfileSectionNamesW(b, n, file.c_str());
         })) {
        std::vector<std::wstring> entries;
        for (const std::wstring& entry : MultiString([&](wchar_t*b, DWORD n) {
                 return GetPrivateProfileSectionW(name.c_str(), b, n, file.c_str());
             }))
            if (!Owned(name, entry)) entries.push_back(Tidied(entry));
        // A section the save adds, or one that held only owned entries, carries nothing else.
        if (!entries.empty() || (!SameName(name, L"RaiDrive") && !SameName(name, L"General")))
            profile.emplace_back(Tidied(name), std::move(entries));
    }
    return profile;
}

// The first section or entry of the earlier profile missing from the later one, in order;
// empty if none is. The profile functions may add entries that they could not place before.
std::wstring Lost(const Profile& before, const Profile& after) {
    auto section = after.begin();
    for (const auto& [name, entries] : before) {
        section =
            std::find_if(section, after.end(), [&](const auto& s) { return s.first == name; });
        if (section == after.end()) return L"section [" + name + L"]";
        auto entry = section->second.begin();
        for (const std::wstring& e : entries) {
            entry = std::find(entry, section->second.end(), e);
            if (entry == section->second.end()) return L"[" + name + L"] " + e;
            ++entry;
        }
        ++section;
    }
    return L"";
}

std::wstring ReadSetting(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
    std::wstring buffer(kMaxPath + 1, L'\0');
    buffer.resize(GetPrivateProfileStringW(section, key, def, buffer.data(), kMaxPath + 1,
                                           SettingsFile().c_str()));
    return buffer;
}

// Absent from the file, as the profile functions see it.
constexpr wchar_t kAbsent[] = L"\x1absent";

// What a Boolean entry should show: unticked when absent; unknown for values outside the table.
std::optional<bool> ExpectedBool(const wchar_t* section, const wchar_t* key) {
    const std::wstring read = ReadSetting(section, key, kAbsent);
    if (read == kAbsent) return false;
    return Ticked(read);
}

// ---- Saved positions ----

struct RegValue {
    DWORD type;
    std::string data;
};

void StorePosition(const wchar_t* name, const RegValue& v) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, support::UserKeyPath(kPositionKey).c_str(), 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                             static_cast<DWORD>(v.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::optional<RegValue> StoredPosition(const wchar_t* name) {
    DWORD type = 0, size = 64;
    std::string data(size, '\0');
    if (RegGetValueW(HKEY_CURRENT_USER, support::UserKeyPath(kPositionKey).c_str(), name,
                     RRF_RT_ANY | RRF_NOEXPAND, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return RegValue{type, data};
}

std::string Dword(std::int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// How the window takes a stored value: as the coordinate, as absent, or either for a
// REG_DWORD too short to hold one.
struct Placement {
    std::optional<int> stored;
    bool eitherWay = false;
};

Placement PlacementOf(const std::optional<RegValue>& v) {
    if (!v || v->type != REG_DWORD) return {};
    if (v->data.size() == 4) {
        std::int32_t n;
        std::memcpy(&n, v->data.data(), 4);
        return {n};
    }
    return {std::nullopt, v->data.size() < 4};
}

const char* TypeName(DWORD type) {
    switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "other type";
    }
}

const std::vector<DWORD> kRegTypes = {REG_NONE,     REG_SZ,    REG_EXPAND_SZ,
                                      REG_BINARY,   REG_DWORD, REG_DWORD_BIG_ENDIAN,
                                      REG_MULTI_SZ, REG_QWORD};

// Bytes that would read as 300 (on screen, away from the centre) if taken for a DWORD.
std::string Bytes300(size_t n) {
    std::string s = Dword(300) + std::string(4, '\0');
    return s.substr(0, n);
}

RegValue RandomRegValue(std::mt19937& rng) {
    const std::vector<std::int32_t> extremes = {INT_MIN, INT_MAX, -1, 0, 24, 25, 26, 5000, -1500};
    switch (Between(rng, 0, 4)) {
    case 0: return {REG_DWORD, Dword(Pick(rng, extremes))};
    case 1: return {REG_DWORD, Dword(static_cast<std::int32_t>(rng()))};
    case 2: {
        const std::wstring text = std::to_wstring(Between(rng, -3000, 3000));
        return {static_cast<DWORD>(Between(rng, 0, 1) ? REG_SZ : REG_EXPAND_SZ),
                std::string(reinterpret_cast<const char*>(text.c_str()),
                            (text.size() + 1) * sizeof(wchar_t))};
    }
    default: {
        std::string data(Between(rng, 0, 12), '\0');
        for (char& c : data) c = static_cast<char>(Between(rng, 0, 255));
        return {Between(rng, 0, 8) ? Pick(rng, kRegTypes) : 0x7FFF, data};
    }
    }
}

// ---- Closing ----

// Answers every box or notice captioned "Tidewake" with OK until Done, as a user would, while
// the main window handles a close or a press; the test counts them.
support::Answer ErrorBoxes() {
    return support::Answer(
        L"Tidewake", [](HWND box) { support::PressButton(box, L"OK"); },
        support::Answer::Expect::AnyNumber);
}

struct CloseOutcome {
    bool closed;
    std::vector<std::wstring> boxes;
};

// A close by the title bar's button, through the window's own message handling.
CloseOutcome CloseMainWindow() {
    Application.Terminated = false;
    support::Answer boxes = ErrorBoxes();
    SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    boxes.Done();
    return {Application.Terminated, boxes.Texts()};
}

// ---- The sweep ----

struct Tally {
    int cases = 0, passed = 0;
};

// What a case expects beyond what the file and the registry say.
struct Expect {
    bool writable = true;
    std::optional<std::wstring> path;  // else as the profile functions read it
    Placement top, left;
    std::function<void()> whileOpen;  // more checks while the window is up
};

class Sweep : public ControllerFixture {
protected:
    void TearDown() override {
        ControllerFixture::TearDown();
        for (const auto& [kind, t] : tallies_)
            std::printf("[ sweep    ] %-28s %4d cases, %4d passed\n", kind.c_str(), t.cases,
                        t.passed);
    }

    // Starts the controller over what is staged, checks what it shows, closes it and checks
    // what is left.
    void Run(const std::string& kind, const std::string& label, const Expect& expect) {
        SCOPED_TRACE(kind + ": " + label);
        const auto* result = testing::UnitTest::GetInstance()->current_test_info()->result();
        const int partsBefore = result->total_part_count();
        CheckCase(expect);
        Stop();
        Tally& t = tallies_[kind];
        ++t.cases;
        if (result->total_part_count() == partsBefore) ++t.passed;
    }

    // Stages a settings file (no file for nullopt) and runs the case on it.
    void RunFile(const std::string& kind, const std::string& label,
                 const std::optional<std::string>& bytes, Expect expect = {}) {
        std::error_code ec;
        fs::remove(SettingsFile(), ec);
        if (bytes) support::WriteFile(SettingsFile(), *bytes);
        support::DeleteUserKey(kPositionKey);
        Run(kind, label, expect);
    }

private:
    void CheckCase(const Expect& expect) {
        const std::string bytesBefore = support::ReadFile(SettingsFile());
        const bool fileBefore = fs::exists(SettingsFile());
        const bool folderBefore = fs::is_directory(SettingsFile());
        const Profile othersBefore = OthersInFile();
        const std::wstring path = expect.path.value_or(ReadSetting(L"RaiDrive", L"Path", L""));
        const std::optional<bool> run = ExpectedBool(L"RaiDrive", L"Run");
        const std::optional<bool> onTop = ExpectedBool(L"General", L"StayOnTop");

        Start();
        if (HasFatalFailure()) return;
        ASSERT_NE(Form1, nullptr);
        EXPECT_TRUE(IsWindowVisible(Form1->Handle()));

        // The defaults of an absent or unreadable entry; the path cut at 2,047 characters.
        EXPECT_EQ(Form2->EditRaiDrivePath.Text(), path);
        EXPECT_LE(Form2->EditRaiDrivePath.Text().size(), size_t(kMaxPath));
        if (run) {
            EXPECT_EQ(Form1->CBRaiDrive.Checked(), *run);
        }
        if (onTop) {
            EXPECT_EQ(Form1->FormStyle() == TFormStyle::fsStayOnTop, *onTop);
            EXPECT_EQ(support::Topmost(Form1->Handle()), *onTop);
        }
        CheckPlacement(expect);
        if (expect.whileOpen) expect.whileOpen();

        const CloseOutcome first = CloseMainWindow();
        const std::wstring error = L"Unable to write to " + SettingsFile() + L".";
        if (expect.writable) {
            EXPECT_TRUE(first.closed);
            EXPECT_TRUE(first.boxes.empty()) << Narrow(first.boxes.front());
            CheckSaved();
            EXPECT_EQ(Lost(othersBefore, OthersInFile()), L"");
        } else {
            // The first close is abandoned so that the folder can be mended; the next one shows
            // the error again and lets the user go.
            EXPECT_FALSE(first.closed);
            EXPECT_TRUE(IsWindowVisible(Form1->Handle()));
            const CloseOutcome second = CloseMainWindow();
            EXPECT_TRUE(second.closed);
            for (const CloseOutcome& close : {first, second}) {
                ASSERT_EQ(close.boxes.size(), 1u);
                EXPECT_NE(close.boxes[0].find(error), std::wstring::npos) << Narrow(close.boxes[0]);
            }
            EXPECT_EQ(fs::exists(SettingsFile()), fileBefore);
            EXPECT_EQ(fs::is_directory(SettingsFile()), folderBefore);
            EXPECT_EQ(support::ReadFile(SettingsFile()), bytesBefore) << "the file changed";
        }
        // The position goes to the registry either way, as REG_DWORD.
        const RegValue top{REG_DWORD, Dword(Form1->Top())}, left{REG_DWORD, Dword(Form1->Left())};
        const auto storedTop = StoredPosition(L"Top"), storedLeft = StoredPosition(L"Left");
        EXPECT_TRUE(storedTop && storedTop->type == top.type && storedTop->data == top.data);
        EXPECT_TRUE(storedLeft && storedLeft->type == left.type && storedLeft->data == left.data);
    }

    void CheckPlacement(const Expect& expect) {
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        const int w = Form1->Width(), h = Form1->Height();
        const POINT centre = CentreOnScreen({w, h, sw, sh});
        auto check = [](const char* what, int at, const Placement& p, int def, int hi) {
            SCOPED_TRACE(what);
            EXPECT_GE(at, 25);
            EXPECT_LE(at, std::max(25, hi));
            if (!p.eitherWay) {
                EXPECT_EQ(at, std::max(25, std::min(p.stored.value_or(def), hi)));
            }
        };
        check("top", Form1->Top(), expect.top, centre.y, sh - h - 40);
        check("left", Form1->Left(), expect.left, centre.x, sw - w - 25);
    }

    // The save writes what the controls hold, Booleans as "1" or "0".
    void CheckSaved() {
        EXPECT_EQ(ReadSetting(L"RaiDrive", L"Path", kAbsent),
                  Tidied(Form2->EditRaiDrivePath.Text()));
        EXPECT_EQ(ReadSetting(L"RaiDrive", L"Run", kAbsent),
                  Form1->CBRaiDrive.Checked() ? L"1" : L"0");
        EXPECT_EQ(ReadSetting(L"General", L"StayOnTop", kAbsent),
                  Form1->FormStyle() == TFormStyle::fsNormal ? L"0" : L"1");
    }

    std::map<std::string, Tally> tallies_;
};

std::string Label(unsigned n) {
    return "seed " + std::to_string(kSeed) + " case " + std::to_string(n);
}

// ---- Settings files ----

TEST_F(Sweep, NamedSettingsFiles) {
    const std::wstring longPath = L"C:\\" + std::wstring(4997, L'p');
    const std::wstring others = L"[Other]\r\nKeep=me\r\n[General]\r\nColour=blue\r\n";
    struct Named {
        const char* name;
        std::string bytes;
        std::optional<std::wstring> path;
    };
    const std::vector<Named> cases = {
        {"empty file", "", L""},
        {"5,000-character path",
         Encode(L"[RaiDrive]\r\nPath=" + longPath + L"\r\nRun=1\r\n", Encoding::Ansi),
         longPath.substr(0, kMaxPath)},
        {"100,000-character line",
         Encode(L"[Other]\r\nHuge=" + std::wstring(100000, L'h') + L"\r\n[RaiDrive]\r\nRun=1\r\n",
                Encoding::Ansi),
         L""},
        {"100,000-character path",
         Encode(L"[RaiDrive]\r\nPath=" + std::wstring(100000, L'q') + L"\r\n", Encoding::Utf16Le),
         std::wstring(kMaxPath, L'q')},
        {"UTF-16 little-endian mark",
         Encode(L"[RaiDrive]\r\nPath=C:\\\u0420\u0430\u0439.exe\r\nRun=1\r\n" + others,
                Encoding::Utf16Le),
         L"C:\\\u0420\u0430\u0439.exe"},
        {"UTF-16 big-endian mark",
         Encode(L"[RaiDrive]\r\nPath=C:\\\u0420\u0430\u0439.exe\r\nRun=1\r\n" + others,
                Encoding::Utf16Be),
         L"C:\\\u0420\u0430\u0439.exe"},
        {"UTF-8 mark",
         Encode(L"[RaiDrive]\r\nPath=C:\\\u0420\u0430\u0439.exe\r\nRun=1\r\n" + others,
                Encoding::Utf8Bom),
         L"C:\\\u0420\u0430\u0439.exe"},
        {"sections and keys repeated",
         Encode(L"[RaiDrive]\r\nRun=0\r\nRun=1\r\nPath=first\r\n[General]\r\nStayOnTop=1\r\n"
                L"[RAIDRIVE]\r\nPath=second\r\nRun=1\r\n[general]\r\nStayOnTop=0\r\n" +
                    others,
                Encoding::Ansi),
         std::nullopt},
        {"owned keys in other sections",
         Encode(L"[Other]\r\nPath=x\r\nRun=1\r\nStayOnTop=1\r\n", Encoding::Ansi), L""},
        {"empty values",
         Encode(L"[RaiDrive]\r\nPath=\r\nRun=\r\n[General]\r\nStayOnTop=\r\n", Encoding::Ansi),
         L""},
        {"no line ends", "[RaiDrive]Path=C:\\a.exe", std::nullopt},
        {"quoted path with blanks",
         Encode(L"[RaiDrive]\r\nPath=\"  C:\\a b.exe \"\r\n", Encoding::Ansi), L"  C:\\a b.exe "},
        {"only a byte-order mark", "\xFF\xFE", L""},
        {"reversed byte-order mark alone", "\xFE\xFF", L""},
        {"NUL bytes", std::string("[RaiDrive]\r\nPath=a\0b\r\nRun=1\0\r\n", 28), std::nullopt},
    };
    for (const Named& c : cases) RunFile("named settings file", c.name, c.bytes, {true, c.path});

    // Every odd value in each of the two Booleans, in each encoding.
    for (const BoolValue& v : kBoolValues)
        for (Encoding e : {Encoding::Ansi, Encoding::Utf16Le}) {
            const std::wstring value = Written(v.text, false);
            RunFile("Boolean value", "value \"" + Narrow(v.text) + "\"",
                    Encode(L"[RaiDrive]\r\nRun=" + value + L"\r\n[General]\r\nStayOnTop=" + value +
                               L"\r\n" + others,
                           e));
        }
}

TEST_F(Sweep, GeneratedSettingsFiles) {
    struct Kind {
        const char* name;
        std::function<std::string(std::mt19937&)> make;
        unsigned count;
    };
    const std::vector<Kind> kinds = {
        {"generated settings file",
         [](std::mt19937& rng) { return Encode(GeneratedIni(rng), AnyEncoding(rng)); }, 80},
        {"mutated settings file", Mutated, 40},
        {"random bytes", RandomBytes, 40},
    };
    for (unsigned k = 0; k < kinds.size(); ++k)
        for (unsigned n = 0; n < kinds[k].count; ++n) {
            if (!Selected(n)) continue;
            std::mt19937 rng = CaseRng(k, n);
            RunFile(kinds[k].name, Label(n), kinds[k].make(rng));
        }
}

// ---- Saved positions ----

TEST_F(Sweep, SavedPositions) {
    auto run = [&](const std::string& kind, const std::string& label,
                   const std::optional<RegValue>& top, const std::optional<RegValue>& left) {
        std::error_code ec;
        fs::remove(SettingsFile(), ec);
        support::DeleteUserKey(kPositionKey);
        if (top) StorePosition(L"Top", *top);
        if (left) StorePosition(L"Left", *left);
        Run(kind, label, {true, L"", PlacementOf(top), PlacementOf(left)});
    };

    // Every type with every size from 0 to 8 bytes, in both values.
    for (DWORD type : kRegTypes)
        for (size_t size = 0; size <= 8; ++size) {
            const RegValue v{type, Bytes300(size)};
            run("registry type and size",
                std::string(TypeName(type)) + " of " + std::to_string(size) + " bytes", v, v);
        }

    for (std::int32_t extreme : {INT_MIN, INT_MAX, -1, 0}) {
        const RegValue v{REG_DWORD, Dword(extreme)};
        run("extreme position", "REG_DWORD " + std::to_string(extreme), v, v);
    }
    run("extreme position", "only Top", RegValue{REG_DWORD, Dword(INT_MAX)}, std::nullopt);
    run("extreme position", "only Left", std::nullopt, RegValue{REG_DWORD, Dword(INT_MIN)});

    for (unsigned n = 0; n < 60; ++n) {
        if (!Selected(n)) continue;
        std::mt19937 rng = CaseRng(10, n);
        auto value = [&]() -> std::optional<RegValue> {
            if (Between(rng, 0, 5) == 0) return std::nullopt;
            return RandomRegValue(rng);
        };
        const std::optional<RegValue> top = value(), left = value();
        run("generated position", Label(n), top, left);
    }
}

// ---- The power button ----

// Every stopper with every set of agents: the stop needs the stopper only for an agent that the
// user may not end, fails while one is left, and never loses what the user set.
TEST_F(Sweep, StopFaults) {
    struct Agents {
        const char* name;
        int more;      // of the user's, besides the one the power-on started
        bool guarded;  // one that the user may not end
    };
    const Agents agentSets[] = {{"one agent", 0, false},
                                {"three agents", 2, false},
                                {"one the user may not end too", 0, true}};
    const std::pair<Stopper, const char*> stoppers[] = {
        {Stopper::Real, "real stopper"},
        {Stopper::Missing, "stopper missing"},
        {Stopper::DoesNothing, "stopper that does nothing"},
        {Stopper::CannotStart, "stopper that cannot start"},
        {Stopper::SlowWithRights, "slow stopper with the rights"}};
    for (const auto& [stopper, stopperName] : stoppers)
        for (const Agents& agents : agentSets) {
            StageStopper(stopper);
            const bool missing = stopper == Stopper::Missing;
            const bool stops = !missing && (!agents.guarded || stopper == Stopper::SlowWithRights);
            RunFile(
                "stop fault", std::string(stopperName) + ", " + agents.name, std::nullopt,
                {.whileOpen = [&] {
                    Form1->Button1.Click();
                    ASSERT_EQ(Form1->Button1.Caption(), L"Shutdown LinkStation");
                    std::list<support::TempDir> dirs;
                    std::vector<support::Process> others;
                    for (int i = 0; i < agents.more; ++i)
                        others.push_back(support::StartAgentCopy(dirs.emplace_back().Path()));
                    if (agents.guarded)
                        others.push_back(support::StartAgentCopy(dirs.emplace_back().Path(),
                                                                 agent::kExecutable, true));
                    support::Answer boxes = ErrorBoxes();
                    Form1->Button1.Click();
                    boxes.Done();
                    const std::vector<std::wstring> texts = boxes.Texts();
                    // Only the test stopper is trusted here: any other is never started.
                    const wchar_t* notice =
                        missing ? L"Executable \"anhalten.exe\" is missing!"
                                : L"is not the stopper shipped with this Tidewake, so it was not "
                                  L"started!";
                    EXPECT_EQ(texts.size(), stops ? 0u : 1u);
                    if (!stops && !texts.empty()) {
                        EXPECT_NE(texts[0].find(notice), std::wstring::npos) << Narrow(texts[0]);
                    }
                    EXPECT_EQ(Form1->Button1.Caption(),
                              stops ? L"Power On LinkStation" : L"Shutdown LinkStation");
                    EXPECT_EQ(GetProcessIdByName(agent::kExecutable) != 0, !stops);
                    if (!missing) {
                        for (size_t i = 0; i < size_t(agents.more); ++i)
                            EXPECT_FALSE(others[i].Running());
                    }
                    EXPECT_EQ(fs::exists(Form1->REDodovevarPfad), !stops);
                    // No agent is left for the close to warn about; the one the user may not
                    // end goes with its handle.
                    support::KillAll(agent::kExecutable);
                }});
        }
}

// A power-on whose agent cannot run: its notice, the Powered off look, and nothing lost.
TEST_F(Sweep, StartFaults) {
    struct Fault {
        const char* name;
        const wchar_t* file;
        std::optional<std::string> bytes;  // nullopt: removed
        const wchar_t* notice;
    };
    const Fault faults[] = {
        {"support file in neither folder", agent::kSupportFiles[1], std::nullopt,
         L"File \"nasexo.dll\" is missing in \""},
        {"agent that exits at once", agent::kSupportFiles[2], "[Agent]\r\nName=\r\n",
         L"\"REDodovevar.exe\" ended right after its start"},
        {"start that the system refuses", agent::kExecutable, "not a program",
         L"\"REDodovevar.exe\" ended right after its start"},
        {"agent missing", agent::kExecutable, std::nullopt,
         L"Executable \"REDodovevar.exe\" is missing!"},
    };
    for (const Fault& f : faults) {
        const ChangedDataFile changed(f.file, f.bytes);
        RunFile("start fault", f.name, std::nullopt, {.whileOpen = [&] {
                    support::Answer boxes = ErrorBoxes();
                    Form1->Button1.Click();
                    // An agent that ends after the start call may be found gone by a tick.
                    support::PumpUntil([&] { return Form1->Timer1.Interval() == 0; });
                    boxes.Done();
                    const std::vector<std::wstring> texts = boxes.Texts();
                    ASSERT_EQ(texts.size(), 1u);
                    EXPECT_NE(texts[0].find(f.notice), std::wstring::npos) << Narrow(texts[0]);
                    EXPECT_NE(Form1->Button1.Caption(), L"Shutdown LinkStation");
                    EXPECT_EQ(Form1->LabelAnAus.Caption(), L"Off");
                    EXPECT_EQ(Form1->ProgressBar1.Position(), 0);
                    EXPECT_EQ(GetProcessIdByName(agent::kExecutable), 0u);
                    EXPECT_FALSE(fs::exists(Form1->REDodovevarPfad));
                }});
        EXPECT_EQ(support::ReadFile(Data(f.file)), f.bytes.value_or(""));
        std::error_code ec;
        fs::remove_all(AppData() + L"\\Tidewake", ec);
    }
}

// ---- Folders ----

// Moves a folder aside and back again.
class MovedAside {
public:
    explicit MovedAside(std::wstring path) : path_(std::move(path)) {
        fs::rename(path_, path_ + L".aside");
    }
    ~MovedAside() {
        std::error_code ec;
        fs::remove_all(path_, ec);
        fs::rename(path_ + L".aside", path_, ec);
    }

private:
    std::wstring path_;
};

TEST_F(Sweep, MissingDataFolder) {
    MovedAside away(agent::DataFolder());
    Run("unwritable settings", "no data folder", {false, L""});
    // Never created by the controller.
    EXPECT_FALSE(fs::exists(agent::DataFolder()));
}

TEST_F(Sweep, SettingsPathIsAFolder) {
    fs::create_directories(SettingsFile());
    support::WriteFile(SettingsFile() + L"\\inside.txt", "kept");
    Run("unwritable settings", "settings file is a folder", {false, L""});
    EXPECT_EQ(support::ReadFile(SettingsFile() + L"\\inside.txt"), "kept");
    fs::remove_all(SettingsFile());
}

// A folder the test makes, removed again at the end unless it was there before.
struct MadeHere {
    std::wstring path;
    bool keep;
    explicit MadeHere(std::wstring p) : path(std::move(p)), keep(fs::exists(path)) {}
    ~MadeHere() {
        std::error_code ec;
        if (!keep) fs::remove_all(path, ec);
    }
};

// An AppData that names no folder of its own takes the system's roaming application-data
// folder, never a place at the current drive's root that other accounts may write.
TEST_F(Sweep, AppDataNotAnAbsoluteFolder) {
    const MadeHere roaming(GetSpecialFolderPath(CSIDL_APPDATA) + L"\\Tidewake");
    ASSERT_GT(roaming.path.size(), std::wstring(L"\\Tidewake").size());
    const MadeHere root(support::ExeDir().substr(0, 2) + L"\\Tidewake");
    const wchar_t* values[] = {nullptr, L"", L"relative\\folder", L"\\rooted", L"C:relative"};
    for (const wchar_t* value : values) {
        support::ScopedEnv appData(L"AppData", value);
        RunFile("AppData not an absolute folder", value ? Narrow(value) : "unset", std::nullopt,
                {.whileOpen = [&] {
                    EXPECT_EQ(Form1->REDodovevarPfad, roaming.path + L"\\REDodovevar.exe");
                    for (const wchar_t* file : agent::kSupportFiles)
                        EXPECT_TRUE(fs::is_regular_file(roaming.path + L"\\" + file))
                            << Narrow(file);
                }});
    }
    EXPECT_EQ(fs::exists(root.path), root.keep) << "an agent folder at the drive's root";
}

// An AppData that names a file: nothing can be deployed, the power-on says so, and the file
// stays as it was.
TEST_F(Sweep, AppDataNamesAFile) {
    support::TempDir dir;
    const std::wstring file = dir / L"appdata.txt";
    support::WriteFile(file, "kept");
    support::ScopedEnv appData(L"AppData", file.c_str());
    RunFile("AppData names a file", "a file", std::nullopt, {.whileOpen = [&] {
                EXPECT_EQ(Form1->REDodovevarPfad, file + L"\\Tidewake\\REDodovevar.exe");
                support::Answer notice(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
                Form1->Button1.Click();
                EXPECT_TRUE(notice.Done());
                EXPECT_NE(notice.Text().find(L"Executable \"REDodovevar.exe\" is missing!"),
                          std::wstring::npos)
                    << Narrow(notice.Text());
                EXPECT_EQ(Form1->Button1.Caption(), L"Power On Linkstation");
            }});
    EXPECT_EQ(support::ReadFile(file), "kept");
}

// A path that an existing file's code page cannot hold: the file becomes UTF-16 and keeps
// everything else it held.
TEST_F(Sweep, PathTheFileEncodingCannotHold) {
    const std::vector<std::wstring> paths = {L"C:\\\u0420\u0430\u0439 Drive\\RaiDrive.exe",
                                             L"D:\\\u65E5\u672C\\mount.exe",
                                             L"C:\\emoji \U0001F600\\x.exe"};
    const std::wstring others = L"[Other]\r\nKeep=me\r\n[RaiDrive]\r\nExtra=kept\r\nRun=1\r\n";
    for (unsigned n = 0; n < 20; ++n) {
        if (!Selected(n)) continue;
        std::mt19937 rng = CaseRng(20, n);
        const std::wstring path = Pick(rng, paths);
        const std::wstring text = n < paths.size() ? others : GeneratedIni(rng);
        RunFile("path beyond the code page", Label(n), Encode(text, Encoding::Ansi),
                {.whileOpen = [&] { Form2->EditRaiDrivePath.SetText(path); }});
        EXPECT_TRUE(support::ReadFile(SettingsFile()).starts_with("\xFF\xFE"));
        EXPECT_EQ(ReadSetting(L"RaiDrive", L"Path", kAbsent), path);
    }
}

}  // namespace
