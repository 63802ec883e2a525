// Helpers of the test programs beyond the toolkit: answering modal windows the way a user would,
// and the notification area.
#pragma once

#include "Toolkit.h"

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace support {

// Whether the shell holds the notification-area icon of that window.
bool InShell(HWND owner);

// Answers the next window with the caption from another thread, the way a user would, while
// the test's thread sits in the window's modal loop. The answer gets the window's handle. A
// window that does not appear in time fails the test; a modal window that is open meanwhile
// (under another caption) is closed, so that the test does not hang in its loop. Where the
// window must not appear, its appearing until Done (or the end) fails the test instead, and it
// is answered all the same, so that the test goes on. Where the test counts them, every window
// with the caption that appears until Done is answered, one after the other.
class Answer {
public:
    enum class Expect { Window, NoWindow, AnyNumber };
    Answer(std::wstring caption, std::function<void(HWND)> act, Expect expect = Expect::Window);
    ~Answer();
    // Whether a window was found and answered; waits for the answers to be complete.
    bool Done();
    // The first window's texts as seen when it was found.
    std::wstring Text() const { return texts_.empty() ? std::wstring() : texts_.front(); }
    // Every answered window's texts, after Done.
    const std::vector<std::wstring>& Texts() const { return texts_; }

private:
    void Finish();

    std::wstring caption_;
    Expect expect_;
    std::vector<std::wstring> texts_;
    std::atomic<bool> done_{false}, finished_{false}, stop_{false};
    std::thread worker_;
};

// Ready-made answers.
void PressButton(HWND dialog, const std::wstring& caption);
void PressKey(HWND dialog, UINT vk);
void CloseBox(HWND dialog);

// The ways a user says no to a modal window, for tables of cases.
struct Dismissal {
    const char* name;
    void (*dismiss)(HWND);
};
inline void PrintTo(const Dismissal& d, std::ostream* os) {
    *os << d.name;
}
extern const Dismissal kCancelButton, kEscape, kCloseBox;
// All of them: the Cancel button, Esc and the close box.
extern const Dismissal kDismissals[3];

}  // namespace support
