/*
 * Drives the staged program as the end-to-end fixture. Launch starts it and keeps its process and
 * main window, which Close then needs, so Launch must come first.
 */
#include "EndToEnd.h"

support::Process EndToEnd::Start(const std::wstring& args) const {
    return support::Process(program_ / L"Tidewake.exe", program_.Folder(), nullptr, args);
}

bool EndToEnd::Launch() {
    tidewake_ = Start();
    return (main_ = driver::WaitForWindow(tidewake_.Id(), driver::kMainCaption)) != nullptr;
}

void EndToEnd::Close(Notice answer) {
    PostMessageW(main_, WM_CLOSE, 0, 0);
    HWND notice = nullptr;
    driver::Poll([&] {
        // Either the program ending or the notice appearing ends the wait. A program that ended
        // first showed no notice.
        return !tidewake_.Running() || (notice = driver::FindWindowOf(tidewake_.Id(), L"Notice"));
    });
    if (notice) {
        notice = driver::WaitForWindow(tidewake_.Id(), L"Notice");
        EXPECT_NE(answer, Notice::None) << "the close guard asked";
        EXPECT_EQ(support::ChildTexts(notice),
                  std::wstring(support::kCloseNoticeText) + L"|OK|Cancel");
        support::PressButton(notice, L"OK");
    } else {
        EXPECT_NE(answer, Notice::Ok) << "the close guard did not ask";
    }
    // If the program has not ended within the 15 s, Wait gives STILL_ACTIVE, which fails the
    // check.
    EXPECT_EQ(tidewake_.Wait(15000), 0u);
}
