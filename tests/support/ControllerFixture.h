// The controller as its program entry starts it, over real files: the stand-in agent's files and
// the stopper staged in the test program's data folder, a private agent folder, no saved
// position and no settings file.
#pragma once

#include "Support.h"
#include "Unit1.h"
#include "Unit2.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

// A file of the data folder with other bytes, or removed (no bytes), until the end of the scope.
class ChangedDataFile {
public:
    ChangedDataFile(const std::wstring& file, const std::optional<std::string>& bytes);
    ~ChangedDataFile();
    ChangedDataFile(const ChangedDataFile&) = delete;
    ChangedDataFile& operator=(const ChangedDataFile&) = delete;

private:
    std::wstring path_;
    std::string before_;
};

class ControllerFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates Form1 and Form2, runs what is to be hooked onto them as the program entry would,
    // and shows the main form; returns once the first activation ran.
    void Start(const std::function<void()>& hook = nullptr);
    // Destroys the forms (safe to call twice), so a test may start again.
    void Stop();
    // Ticks of the wait timer as Windows delivers them (through the main window, where the
    // daily-use layer watches too), handled at once rather than a second apart.
    static void Ticks(int n);

    // What stands in the stopper's place: the real one, none, one that does nothing, one that
    // cannot start (as when elevation is declined) and one with the rights the user lacks,
    // taking 700 ms.
    enum class Stopper { Real, Missing, DoesNothing, CannotStart, SlowWithRights };
    static void StageStopper(Stopper kind);

    // Paths in the data folder and in the agent folder.
    static std::wstring Data(const std::wstring& name);
    static std::wstring SettingsFile() { return Data(L"TidewakeSettings.ini"); }
    std::wstring Agent(const std::wstring& name) const;
    const std::wstring& AppData() const { return appData_.Path(); }

private:
    support::TempDir appData_;
    support::ScopedEnv appDataEnv_{L"AppData", appData_.Path().c_str()};
};
