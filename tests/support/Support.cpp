#include "Support.h"

#include "Forms.h"
#include "TrayIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace support {

bool InShell(HWND owner) {
    // Changing nothing succeeds only for an icon the shell holds.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = TrayIcon::kId;
    return Shell_NotifyIconW(NIM_MODIFY, &data);
}

namespace {

// Posts a close to every window that is modal now: the enabled windows of a thread of this
// process that has disabled the others for a modal loop.
void CloseModalWindows() {
    struct Seen {
        std::vector<std::pair<DWORD, HWND>> enabled;
        std::vector<DWORD> disabling;
    } seen;
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto& seen = *reinterpret_cast<Seen*>(p);
            DWORD pid = 0;
            const DWORD thread = GetWindowThreadProcessId(h, &pid);
            if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
            if (IsWindowEnabled(h))
                seen.enabled.emplace_back(thread, h);
            else
                seen.disabling.push_back(thread);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    for (const auto& [thread, h] : seen.enabled)
        if (std::find(seen.disabling.begin(), seen.disabling.end(), thread) != seen.disabling.end())
            PostMessageW(h, WM_CLOSE, 0, 0);
}

constexpr auto kAppearWithin = std::chrono::seconds(10);

}  // namespace

Answer::Answer(std::wstring caption, std::function<void(HWND)> act, Expect expect)
    : caption_(std::move(caption)), expect_(expect) {
    worker_ = std::thread([this, act = std::move(act)] {
        const auto end = std::chrono::steady_clock::now() + kAppearWithin;
        do {
            HWND w = nullptr;
            while (!(w = FindWindowOf(GetCurrentProcessId(), caption_)) && !stop_ &&
                   (expect_ == Expect::AnyNumber || std::chrono::steady_clock::now() < end))
                Sleep(10);
            if (w) {
                texts_.push_back(ChildTexts(w));
                Sleep(50);  // let the modal loop settle, as a person would
                act(w);
                done_ = true;
                // Not the same window twice.
                while (expect_ == Expect::AnyNumber && IsWindow(w) && !stop_) Sleep(5);
            } else if (expect_ == Expect::Window) {
                CloseModalWindows();
            }
        } while (expect_ == Expect::AnyNumber && !stop_);
        finished_ = true;
    });
}

void Answer::Finish() {
    if (!worker_.joinable()) return;
    // Whatever the test did that might have opened the window is over.
    if (expect_ != Expect::Window) stop_ = true;
    // The answer may still be sending to this thread's windows: take those messages only, so
    // that nothing posted (a timer's tick) is handled behind the test's back.
    while (!finished_) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    worker_.join();
}

bool Answer::Done() {
    Finish();
    return done_;
}

Answer::~Answer() {
    Finish();
    if (expect_ == Expect::Window && !done_)
        ADD_FAILURE() << "no window \"" << forms::Narrow(caption_) << "\" appeared";
    if (expect_ == Expect::NoWindow && done_)
        ADD_FAILURE() << "window \"" << forms::Narrow(caption_)
                      << "\" appeared: " << forms::Narrow(Text());
}

void PressButton(HWND dialog, const std::wstring& caption) {
    if (HWND b = FindChild(dialog, caption)) SendMessageW(b, BM_CLICK, 0, 0);
}

void PressKey(HWND dialog, UINT vk) {
    HWND target = dialog;
    GUITHREADINFO gti{sizeof gti};
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gti) && gti.hwndFocus)
        target = gti.hwndFocus;
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
}

void CloseBox(HWND dialog) {
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

const Dismissal kCancelButton{"CancelButton", [](HWND w) { PressButton(w, L"Cancel"); }};
const Dismissal kEscape{"Escape", [](HWND w) { PressKey(w, VK_ESCAPE); }};
const Dismissal kCloseBox{"CloseBox", CloseBox};
const Dismissal kDismissals[3] = {kCancelButton, kEscape, kCloseBox};

}  // namespace support
