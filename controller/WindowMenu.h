// Tidewake's own section of the window menu (the title-bar icon's menu, Alt+Space): a
// separator below the standard items, then one item per entry of a table.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct WindowMenuItem {
    std::wstring caption;
    // Whether the item shows a check mark; none for an item without.
    std::function<bool()> checked;
    std::function<void()> act;
};

class WindowMenu {
public:
    // The first item's command; below the system's own commands (0xF000 and up), in steps of 16:
    // Windows uses the low four bits of a window-menu command itself.
    static constexpr UINT kFirstCommand = 0x0100;
    static constexpr UINT kCommandStep = 0x10;

    WindowMenu(HWND window, std::vector<WindowMenuItem> items);
    // Gives the window its standard menu back.
    ~WindowMenu();
    WindowMenu(const WindowMenu&) = delete;
    WindowMenu& operator=(const WindowMenu&) = delete;
    // For WM_SYSCOMMAND: runs the item of that command; false when it is none of ours.
    bool Command(WPARAM command);
    // For WM_INITMENUPOPUP of the window menu: every check mark as it is now.
    void UpdateChecks();

private:
    HWND window_;
    std::vector<WindowMenuItem> items_;
};
