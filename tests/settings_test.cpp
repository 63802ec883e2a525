// The controller's settings file and window position: loaded at the first activation, saved at
// each close that gets past the guard.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <filesystem>
#include <optional>

#include "Agent.h"
#include "ControllerFixture.h"
#include "IniFile.h"
#include "MyFunctions.h"
#include "Settings.h"
#include "Support.h"
#include "Unit1.h"
#include "Unit2.h"

using namespace forms;
namespace fs = std::filesystem;

namespace {

class Settings : public ControllerFixture {
protected:
    // The settings file's entries, blank lines aside.
    static std::wstring SavedEntries();
    static bool SavedAsUtf16() { return support::ReadFile(SettingsFile()).starts_with("\xFF\xFE"); }
};

using support::Topmost;

// Blank lines carry nothing for the private-profile functions; drop them before comparing.
std::wstring WithoutBlankLines(std::wstring text) {
    for (size_t at; (at = text.find(L"\r\n\r\n")) != std::wstring::npos;) text.erase(at, 2);
    if (text.starts_with(L"\r\n")) text.erase(0, 2);
    return text;
}

std::wstring Settings::SavedEntries() {
    return WithoutBlankLines(support::FileText(SettingsFile()));
}

// RaiDrive where the program looks for it by default, removed again at the end.
class DefaultCompanion {
public:
    DefaultCompanion()
        : folder_(GetSpecialFolderPath(CSIDL_PROGRAM_FILES) + L"\\OpenBoxLab"),
          path_(folder_ + L"\\RaiDrive\\RaiDrive.exe") {
        fs::create_directories(folder_ + L"\\RaiDrive");
        support::WriteFile(path_, "MZ");
    }
    ~DefaultCompanion() {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring folder_, path_;
};

struct LoadCase {
    const char* name;
    const char* file;  // nullptr: no settings file
    bool companionInstalled;
    const wchar_t* path;  // nullptr: the default companion path
    bool run;
    bool pinned;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

const LoadCase kLoadCases[] = {
    {"NoFileNoRaiDrive", nullptr, false, L"", false, false},
    {"NoFileRaiDriveInstalled", nullptr, true, nullptr, false, false},
    {"FileWithoutPathTakesTheDefault", "[RaiDrive]\r\nRun=0\r\n", true, nullptr, false, false},
    {"PathPresentButEmpty", "[RaiDrive]\r\nPath=\r\n", true, L"", false, false},
    {"PathNotChecked", "[RaiDrive]\r\nPath=C:\\nowhere\\x.exe\r\nRun=1\r\n", false,
     L"C:\\nowhere\\x.exe", true, false},
    {"RunTwo", "[RaiDrive]\r\nRun=2\r\n", false, L"", true, false},
    {"RunHexWithPrefix0x", "[RaiDrive]\r\nRun=0x1\r\n", false, L"", true, false},
    {"RunHexWithDollar", "[RaiDrive]\r\nRun=$A\r\n", false, L"", true, false},
    {"RunNegativeAfterBlank", "[RaiDrive]\r\nRun= -1\r\n", false, L"", true, false},
    {"RunZero", "[RaiDrive]\r\nRun=0\r\n", false, L"", false, false},
    {"RunYes", "[RaiDrive]\r\nRun=yes\r\n", false, L"", false, false},
    {"RunEmpty", "[RaiDrive]\r\nRun=\r\n", false, L"", false, false},
    {"RunTrue", "[RaiDrive]\r\nRun=true\r\n", false, L"", false, false},
    {"NamesInAnotherCase", "[raidrive]\r\nRUN=1\r\nPATH=C:\\a.exe\r\n[GENERAL]\r\nstayontop=1\r\n",
     false, L"C:\\a.exe", true, true},
    {"StayOnTop", "[General]\r\nStayOnTop=1\r\n", false, L"", false, true},
    {"StayOnTopZero", "[General]\r\nStayOnTop=0\r\n", false, L"", false, false},
};

class SettingsLoad : public Settings, public testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoad, FirstActivationSetsTheControls) {
    const LoadCase& c = GetParam();
    std::optional<DefaultCompanion> companion;
    if (c.companionInstalled) companion.emplace();
    if (c.file) support::WriteFile(ControllerFixture::SettingsFile(), c.file);

    Start();

    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), c.path ? c.path : companion->Path());
    EXPECT_EQ(Form1->CBRaiDrive.Checked(), c.run);
    EXPECT_EQ(Form1->FormStyle() == TFormStyle::fsStayOnTop, c.pinned);
    EXPECT_EQ(Topmost(Form1->Handle()), c.pinned);
    EXPECT_EQ(Form1->StayOnTopBtn.Glyph.ResourceName(), c.pinned ? L"pin1" : L"pin0");
}

INSTANTIATE_TEST_SUITE_P(Load, SettingsLoad, testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, LaterActivationsDoNotLoadAgain) {
    support::WriteFile(ControllerFixture::SettingsFile(), "[RaiDrive]\r\nPath=C:\\first.exe\r\n");
    Start();
    support::WriteFile(ControllerFixture::SettingsFile(), "[RaiDrive]\r\nPath=C:\\second.exe\r\n");
    SendMessageW(Form1->Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageW(Form1->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), L"C:\\first.exe");
}

TEST_F(Settings, AFreshFileHoldsTheEntriesInOrderAsUtf16) {
    Start();
    Form2->EditRaiDrivePath.SetText(L"C:\\Tools\\mount.exe");
    Form1->CBRaiDrive.SetChecked(true);
    Form1->StayOnTopBtnClick(nullptr);
    Form1->Close();
    ASSERT_TRUE(Application.Terminated);

    EXPECT_TRUE(SavedAsUtf16());
    EXPECT_EQ(SavedEntries(),
              L"[RaiDrive]\r\nPath=C:\\Tools\\mount.exe\r\nRun=1\r\n"
              L"[General]\r\nStayOnTop=1\r\n");
}

TEST_F(Settings, SaveRewritesItsEntriesInPlaceAndKeepsTheRest) {
    support::WriteFile(ControllerFixture::SettingsFile(),
                       "[Other]\r\nKey=Value\r\n"
                       "[RaiDrive]\r\nExtra=kept\r\nRun=yes\r\nPath=C:\\old.exe\r\n"
                       "[General]\r\nStayOnTop=true\r\nMore=1\r\n");
    Start();
    ASSERT_EQ(Form2->EditRaiDrivePath.Text(), L"C:\\old.exe");
    Form2->EditRaiDrivePath.SetText(L"");
    Form1->Close();
    ASSERT_TRUE(Application.Terminated);

    EXPECT_EQ(SavedEntries(),
              L"[Other]\r\nKey=Value\r\n"
              L"[RaiDrive]\r\nExtra=kept\r\nRun=0\r\nPath=\r\n"
              L"[General]\r\nStayOnTop=0\r\nMore=1\r\n");
}

TEST_F(Settings, PathInAnyScriptSurvivesSaveAndLoad) {
    const std::wstring path = L"C:\\Программы\\日本\\RaiDrive.exe";
    Start();
    Form2->EditRaiDrivePath.SetText(path);
    Form1->Close();
    Stop();

    Start();
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), path);
}

TEST_F(Settings, CloseSavesThePositionInTheRegistry) {
    Start();
    Form1->SetLeft(312);
    Form1->SetTop(207);
    Form1->Close();
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 312);
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), 207);
}

TEST_F(Settings, MinimisedAtCloseSavesTheRestoredPosition) {
    Start();
    Form1->SetLeft(401);
    Form1->SetTop(233);
    Application.Minimize();
    ASSERT_TRUE(Application.Minimized());
    Form1->Close();
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 401);
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), 233);
}

TEST_F(Settings, StartComesAtTheSavedPosition) {
    WriteRegInteger(kPositionKey, L"Left", 123);
    WriteRegInteger(kPositionKey, L"Top", 98);
    Start();
    EXPECT_EQ(Form1->Left(), 123);
    EXPECT_EQ(Form1->Top(), 98);
}

// As root under Wine the read-only attribute stops no write; a folder at the file's path does.
// The first failed save keeps the window open, so that the folder can be mended; the next one
// shows the error again and lets the user go.
TEST_F(Settings, UnwritableSettingsKeepTheWindowOpenOnceThenLetItClose) {
    fs::create_directories(ControllerFixture::SettingsFile());
    Start();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        support::DeleteUserKey(kPositionKey);
        Form1->SetLeft(200 + attempt * 50);
        Form1->SetTop(150 + attempt * 20);
        {
            support::Answer box(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
            SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(box.Done());
            const std::wstring expected =
                L"Unable to write to " + ControllerFixture::SettingsFile() + L".";
            EXPECT_NE(box.Text().find(expected), std::wstring::npos) << Narrow(box.Text());
        }
        EXPECT_EQ(Application.Terminated, attempt == 1);
        EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 200 + attempt * 50);
        EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), 150 + attempt * 20);
    }
}

// A folder mended after the first failed close: the next close saves and ends the program.
TEST_F(Settings, MendedFolderSavesAtTheNextClose) {
    fs::create_directories(ControllerFixture::SettingsFile());
    Start();
    Form2->EditRaiDrivePath.SetText(L"C:\\Tools\\mount.exe");
    {
        support::Answer box(L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); });
        SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
        ASSERT_TRUE(box.Done());
    }
    ASSERT_FALSE(Application.Terminated);
    fs::remove_all(ControllerFixture::SettingsFile());
    SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Application.Terminated);
    EXPECT_EQ(TIniFile(ControllerFixture::SettingsFile()).ReadString(L"RaiDrive", L"Path", L"-"),
              L"C:\\Tools\\mount.exe");
}

// Windows ends the program without a close after this; what the user set must not be lost.
TEST_F(Settings, SessionEndSavesLikeAClose) {
    Start();
    Form2->EditRaiDrivePath.SetText(L"C:\\Tools\\mount.exe");
    Form1->CBRaiDrive.SetChecked(true);
    Form1->SetLeft(321);
    Form1->SetTop(111);
    SendMessageW(Form1->Handle(), WM_ENDSESSION, TRUE, 0);

    TIniFile ini(ControllerFixture::SettingsFile());
    EXPECT_EQ(ini.ReadString(L"RaiDrive", L"Path", L"-"), L"C:\\Tools\\mount.exe");
    EXPECT_EQ(ini.ReadString(L"RaiDrive", L"Run", L"-"), L"1");
    EXPECT_EQ(ini.ReadString(L"General", L"StayOnTop", L"-"), L"0");
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 321);
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Top", -1), 111);
}

// Nobody is left to answer a box when the session ends: a failed save shows none.
TEST_F(Settings, SessionEndWithUnwritableSettingsShowsNoBox) {
    fs::create_directories(ControllerFixture::SettingsFile());
    Start();
    Form1->SetLeft(222);
    support::Answer box(
        L"Tidewake", [](HWND w) { support::PressButton(w, L"OK"); },
        support::Answer::Expect::NoWindow);
    SendMessageW(Form1->Handle(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(box.Done()) << Narrow(box.Text());
    EXPECT_EQ(ReadRegInteger(kPositionKey, L"Left", -1), 222);
}

// The session ends while the path dialog is open with a text not yet applied: what is saved is
// the path from before, as a Cancel would leave it.
TEST_F(Settings, SessionEndDuringThePathDialogSavesThePathFromBefore) {
    Start();
    Form2->EditRaiDrivePath.SetText(L"C:\\before\\old.exe");
    // The session's end ends the dialog's loop as well.
    support::Answer dialog(L"Path to RaiDrive ", [](HWND) {
        SetWindowTextW(Form2->EditRaiDrivePath.Handle(), L"C:\\typed\\new.exe");
        SendMessageW(Form1->Handle(), WM_ENDSESSION, TRUE, 0);
    });
    Form1->SettingsBtnClick(nullptr);
    ASSERT_TRUE(dialog.Done());
    EXPECT_EQ(TIniFile(ControllerFixture::SettingsFile()).ReadString(L"RaiDrive", L"Path", L"-"),
              L"C:\\before\\old.exe");
}

// An existing file in the code page and a path beyond it: the file becomes UTF-16 with every
// entry and section it held, and the path comes back as it was.
TEST_F(Settings, PathBeyondTheCodePageTurnsAnAnsiFileIntoUtf16) {
    const std::wstring path = L"C:\\\u0420\u0430\u0439 Drive\\RaiDrive.exe";
    support::WriteFile(ControllerFixture::SettingsFile(),
                       "; kept\r\n[Other]\r\nKey=Value\r\n"
                       "[RaiDrive]\r\nExtra=kept\r\nRun=1\r\nPath=C:\\old.exe\r\n");
    Start();
    Form2->EditRaiDrivePath.SetText(path);
    Form1->Close();
    ASSERT_TRUE(Application.Terminated);

    EXPECT_TRUE(SavedAsUtf16());
    EXPECT_EQ(SavedEntries(),
              L"; kept\r\n[Other]\r\nKey=Value\r\n"
              L"[RaiDrive]\r\nExtra=kept\r\nRun=1\r\nPath=" +
                  path + L"\r\n[General]\r\nStayOnTop=0\r\n");
    Stop();
    Start();
    EXPECT_EQ(Form2->EditRaiDrivePath.Text(), path);
}

// A path that the code page holds leaves an existing file in its encoding.
TEST_F(Settings, PathWithinTheCodePageKeepsAnAnsiFile) {
    support::WriteFile(ControllerFixture::SettingsFile(), "[RaiDrive]\r\nPath=C:\\old.exe\r\n");
    Start();
    Form2->EditRaiDrivePath.SetText(L"C:\\new.exe");
    Form1->Close();
    EXPECT_EQ(support::ReadFile(ControllerFixture::SettingsFile()).substr(0, 11), "[RaiDrive]\r");
}

// A file saved by an editor, with each byte-order mark or none: read right, and after a close in
// the UTF-16 the profile functions know (a file without a mark keeps its code page), with every
// other section and entry where it was.
TEST_F(Settings, FilesOfAnyEditorAreReadRightAndKeepEverySection) {
    const std::wstring beyond = L"C:\\\u0420\u0430\u0439\\RaiDrive.exe";
    const std::wstring within = L"C:\\Tools\\RaiDrive.exe";
    // Text outside ASCII in another section too, where a mark keeps it.
    auto text = [](const std::wstring& path) {
        const std::wstring other = path.find(L'\u0420') != std::wstring::npos ? L"\u00e9t\u00e9"
                                                                              : L"summer";
        return L"[RaiDrive]\r\nPath=" + path + L"\r\nRun=1\r\n[Other]\r\nKeep=" + other +
               L"\r\n[General]\r\nStayOnTop=1\r\n[Last]\r\nA=b\r\n";
    };
    auto utf16 = [](const std::wstring& t, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t c : t) {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    auto narrow = [](const std::wstring& t, UINT codePage) {
        std::string out(t.size() * 4, '\0');
        out.resize(WideCharToMultiByte(codePage, 0, t.data(), static_cast<int>(t.size()),
                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr));
        return out;
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::wstring path;
        const char* savedMark;
    };
    const Case cases[] = {
        {"no mark", narrow(text(within), CP_ACP), within, "[R"},
        {"UTF-8 mark", "\xEF\xBB\xBF" + narrow(text(beyond), CP_UTF8), beyond, "\xFF\xFE"},
        {"UTF-16 big-endian mark", utf16(text(beyond), true), beyond, "\xFF\xFE"},
        {"UTF-16 little-endian mark", utf16(text(beyond), false), beyond, "\xFF\xFE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        support::WriteFile(ControllerFixture::SettingsFile(), c.bytes);
        Start();
        EXPECT_EQ(Form2->EditRaiDrivePath.Text(), c.path);
        EXPECT_TRUE(Form1->CBRaiDrive.Checked());
        EXPECT_EQ(Form1->FormStyle(), TFormStyle::fsStayOnTop);
        Form1->Close();
        ASSERT_TRUE(Application.Terminated);
        EXPECT_TRUE(support::ReadFile(ControllerFixture::SettingsFile()).starts_with(c.savedMark));
        EXPECT_EQ(SavedEntries(), WithoutBlankLines(text(c.path)));
        Stop();
    }
}

TEST_F(Settings, SessionThatGoesOnSavesNothing) {
    Start();
    SendMessageW(Form1->Handle(), WM_ENDSESSION, FALSE, 0);
    EXPECT_FALSE(support::Exists(ControllerFixture::SettingsFile()));
    EXPECT_FALSE(Application.Terminated);
}

}  // namespace
