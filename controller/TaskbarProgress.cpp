/*
 * Puts progress on the taskbar button through a TaskbarButton, backed in production by
 * ITaskbarList3. TaskbarProgress always keeps the last TaskbarShown, even before any button
 * exists. ButtonCreated makes the button once through make_ and then applies what is kept. Show
 * stores and applies only values that differ from the kept one. TaskbarFor turns the power state
 * into what should be shown.
 */
#include "TaskbarProgress.h"

namespace {

class ShellTaskbarButton : public TaskbarButton {
public:
    explicit ShellTaskbarButton(ITaskbarList3* list) : list_(list) {}
    // Releases the reference that CoCreateInstance handed over.
    ~ShellTaskbarButton() override { list_->Release(); }
    ShellTaskbarButton(const ShellTaskbarButton&) = delete;
    ShellTaskbarButton& operator=(const ShellTaskbarButton&) = delete;
    void SetProgressState(HWND window, TBPFLAG state) override {
        list_->SetProgressState(window, state);
    }
    void SetProgressValue(HWND window, ULONGLONG done, ULONGLONG total) override {
        list_->SetProgressValue(window, done, total);
    }

private:
    ITaskbarList3* list_;
};

}  // namespace

std::unique_ptr<TaskbarButton> MakeTaskbarList() {
    // The taskbar's object lives in this thread's apartment until the program ends.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list))))
        return nullptr;
    // If initialisation fails, the object is released and no button is returned.
    if (FAILED(list->HrInit())) {
        list->Release();
        return nullptr;
    }
    return std::make_unique<ShellTaskbarButton>(list);
}

TaskbarShown TaskbarFor(PowerState state, bool marquee, int position, int max) {
    switch (state) {
    case PowerState::Booting:
        // Booting with marquee shows an indeterminate bar without a value. Without marquee,
        // position 30 of max 120 shows a normal bar at 30/120.
        return marquee ? TaskbarShown{TBPF_INDETERMINATE}
                       : TaskbarShown{TBPF_NORMAL, position, max};
    case PowerState::ShuttingDown: return {TBPF_PAUSED, position, max};
    // Every other state clears the progress, with done and total at zero.
    default: return {};
    }
}

TaskbarProgress::TaskbarProgress(HWND window, Maker make)
    : window_(window), make_(std::move(make)) {}

UINT TaskbarProgress::ButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TaskbarProgress::ButtonCreated() {
    // After a shell restart the existing button is kept and only reapplied.
    if (!button_) button_ = make_();
    Apply();
}

void TaskbarProgress::Show(const TaskbarShown& shown) {
    if (shown == shown_) return;
    shown_ = shown;
    Apply();
}

void TaskbarProgress::Apply() {
    if (!button_) return;
    // A value first: setting one switches the button to the normal state.
    if (shown_.state != TBPF_NOPROGRESS && shown_.state != TBPF_INDETERMINATE)
        button_->SetProgressValue(window_, static_cast<ULONGLONG>(shown_.done),
                                  static_cast<ULONGLONG>(shown_.total));
    button_->SetProgressState(window_, shown_.state);
}
