#include "ControllerFixture.h"

#include "Agent.h"
#include "Settings.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Errors go into ec and are ignored, so a data folder that is already gone is not a failure.
void ClearData() {
    std::error_code ec;
    fs::remove_all(agent::DataFolder(), ec);
}

}  // namespace

// The old bytes are read in the initializer list, before the body writes or deletes the file, so
// the destructor can write them back.
ChangedDataFile::ChangedDataFile(const std::wstring& file, const std::optional<std::string>& bytes)
    : path_(agent::DataFolder() + L"\\" + file), before_(support::ReadFile(path_)) {
    if (bytes)
        support::WriteFile(path_, *bytes);
    else
        DeleteFileW(path_.c_str());
}

ChangedDataFile::~ChangedDataFile() {
    support::WriteFile(path_, before_);
}

void ControllerFixture::SetUp() {
    support::KillAll(agent::kExecutable);
    support::DeleteUserKey(kPositionKey);
    ClearData();
    support::StageAgentCopy(agent::DataFolder());
    support::CopyInto(support::DistDir() + L"\\data\\" + agent::kStopper, agent::DataFolder());
}

void ControllerFixture::TearDown() {
    support::KillAll(agent::kExecutable);
    Stop();
    // The agent folder is left current by a power-on; it must not hold the folder open.
    SetCurrentDirectoryW(support::ExeDir().c_str());
    support::DeleteUserKey(kPositionKey);
    ClearData();
}

void ControllerFixture::Start(const std::function<void()>& hook) {
    forms::Application.CreateForm(Form1);
    forms::Application.CreateForm(Form2);
    if (hook) hook();
    Form1->Show();
    // An empty path means the first activation has not yet run.
    ASSERT_TRUE(support::PumpUntil([] { return !Form1->REDodovevarPfad.empty(); }))
        << "the main window was never activated";
}

void ControllerFixture::Stop() {
    delete Form2;
    // Each pointer is cleared after delete, so a second Stop deletes nullptr, which does nothing.
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    // Closing the main form ends the program's loop; the next start begins afresh.
    forms::Application.ProcessMessages();
    forms::Application.Terminated = false;
}

void ControllerFixture::Ticks(int n) {
    // The timer's address goes in as the timer id, and SendMessageW returns only after the window
    // has handled each tick.
    for (int i = 0; i < n; ++i)
        SendMessageW(Form1->Handle(), WM_TIMER, reinterpret_cast<WPARAM>(&Form1->Timer1), 0);
}

void ControllerFixture::StageStopper(Stopper kind) {
    std::error_code ec;
    // The file is removed first, with errors ignored. Without it, copy_file with default options
    // would fail on an existing target. Missing then leaves no file.
    fs::remove(Data(agent::kStopper), ec);
    const std::wstring tests = support::ExeDir() + L"\\";
    switch (kind) {
    case Stopper::Real:
        fs::copy_file(support::DistDir() + L"\\data\\" + agent::kStopper, Data(agent::kStopper));
        break;
    case Stopper::Missing: break;
    case Stopper::DoesNothing:
        fs::copy_file(tests + L"do_nothing.exe", Data(agent::kStopper));
        break;
    // Bytes that Windows cannot start as a program.
    case Stopper::CannotStart: support::WriteFile(Data(agent::kStopper), "not a program"); break;
    case Stopper::SlowWithRights:
        fs::copy_file(tests + L"slow_stopper.exe", Data(agent::kStopper));
        break;
    }
}

std::wstring ControllerFixture::Data(const std::wstring& name) {
    return agent::DataFolder() + L"\\" + name;
}

std::wstring ControllerFixture::Agent(const std::wstring& name) const {
    return appData_.Path() + L"\\Tidewake\\" + name;
}
