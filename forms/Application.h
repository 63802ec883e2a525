// The application object: its window (the taskbar entry), the message loop and the error box.
#pragma once

#include "Form.h"

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace forms {

// The class of the application's window, the taskbar entry.
inline constexpr wchar_t kApplicationClass[] = L"TidewakeApplication";

// Owns a zero-size window captioned with the title: the program's one taskbar and Alt+Tab entry,
// which owns the forms. Minimising hides the forms and leaves the entry; restoring shows them.
class TApplication {
public:
    void Initialize();
    const std::wstring& Title() const { return title_; }
    void SetTitle(const std::wstring& title);
    TForm* MainForm = nullptr;
    bool ShowMainForm = true;
    bool Terminated = false;

    template <class T>
    void CreateForm(T*& ref) {
        ref = new T();
        if (!MainForm) MainForm = ref;
        ref->DoCreate();
    }
    void Run();
    // Ends the message loop after the current message.
    void Terminate();
    // Handles every waiting message and returns; a quit request only marks Terminated.
    void ProcessMessages();
    // Runs one message; false when the loop should end.
    bool HandleMessage();
    // The taskbar entry.
    HWND Handle() const { return handle_; }
    void Minimize();
    // Also brings a hidden taskbar entry back.
    void Restore();
    bool Minimized() const { return IsIconic(handle_); }
    TNotifyEvent OnMinimize;
    // Sees every message of the application's window first.
    TWindowHook HookMainWindow;
    HINSTANCE Instance() const { return GetModuleHandleW(nullptr); }
    // The standard error box: message plus a full stop, under the title, with the error icon.
    void ShowException(const std::exception& e);
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags);
    // What ShowException shows for a message.
    static std::wstring ErrorBoxText(const std::wstring& message);

private:
    friend LRESULT CALLBACK ApplicationProc(HWND, UINT, WPARAM, LPARAM);
    friend class TForm;
    // The form that activation of the entry passes on to.
    HWND ActiveForm() const;
    void HideForms();
    void ShowForms();
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    HWND handle_ = nullptr;
    std::wstring title_;
    // The forms that a minimise hid, shown again at the restore.
    std::vector<HWND> hidden_;
};

extern TApplication Application;

}  // namespace forms
