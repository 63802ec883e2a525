// A wait's progress on the program's taskbar button, as Windows programs show theirs: through
// ITaskbarList3, made only once the taskbar has said that the button exists.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <memory>

#include "TrayIcon.h"

// What the taskbar button shows; tests put a recorder in its place.
class TaskbarButton {
public:
    virtual ~TaskbarButton() = default;
    virtual void SetProgressState(HWND window, TBPFLAG state) = 0;
    virtual void SetProgressValue(HWND window, ULONGLONG done, ULONGLONG total) = 0;
};

// The taskbar's own; none when the shell has none.
std::unique_ptr<TaskbarButton> MakeTaskbarList();

struct TaskbarShown {
    TBPFLAG state = TBPF_NOPROGRESS;
    int done = 0;
    int total = 0;
    bool operator==(const TaskbarShown&) const = default;
};

// The bar's progress during the boot wait; its countdown in the paused colour during the
// shutdown wait, since the error colour would read as a failure; a moving bar while the disk
// does not answer yet; nothing between waits.
TaskbarShown TaskbarFor(PowerState state, bool marquee, int position, int max);

class TaskbarProgress {
public:
    using Maker = std::function<std::unique_ptr<TaskbarButton>()>;
    // For the window that the taskbar shows.
    explicit TaskbarProgress(HWND window, Maker make = MakeTaskbarList);
    // Sent by the taskbar to that window once its button exists, and again after the shell
    // has restarted.
    static UINT ButtonCreatedMessage();
    void ButtonCreated();
    void Show(const TaskbarShown& shown);

private:
    void Apply();
    HWND window_;
    Maker make_;
    std::unique_ptr<TaskbarButton> button_;
    TaskbarShown shown_;
};
