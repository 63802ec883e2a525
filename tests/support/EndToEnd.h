// The fixture of the end-to-end tests: the shipped Tidewake.exe started from a staged copy of its
// folder, its main window, and its close as a user meets it.
#pragma once

#include "Driver.h"

#include <gtest/gtest.h>

#include <string>

class EndToEnd : public testing::Test {
protected:
    // How the close guard's notice is met at a close: none may come; it must come and is
    // answered OK; or it is answered OK if it comes, where the test cannot know.
    enum class Notice { None, Ok, OkIfAsked };

    // Starts the program with these arguments.
    support::Process Start(const std::wstring& args = L"") const;
    // Starts it and waits until its main window is on screen; whether it came.
    [[nodiscard]] bool Launch();
    // Asks the main window to close (WM_CLOSE, as its Close button and the title bar do), meets
    // the notice as told, and expects the program to end with 0.
    void Close(Notice answer);

    driver::StagedProgram program_;
    support::Process tidewake_;
    HWND main_ = nullptr;
};
