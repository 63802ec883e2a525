/*
 * Adds a separator and one item per table entry to the window's system menu, then maps
 * WM_SYSCOMMAND ids back to entries. The destructor gives the window its standard menu back.
 */
#include "WindowMenu.h"

WindowMenu::WindowMenu(HWND window, std::vector<WindowMenuItem> items)
    : window_(window), items_(std::move(items)) {
    HMENU menu = GetSystemMenu(window_, FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < items_.size(); ++i)
        AppendMenuW(menu, MF_STRING, kFirstCommand + i * kCommandStep, items_[i].caption.c_str());
    UpdateChecks();
}

WindowMenu::~WindowMenu() {
    GetSystemMenu(window_, TRUE);
}

bool WindowMenu::Command(WPARAM command) {
    // Example: 0x0123 masks to 0x0120, which gives index (0x0120 - 0x0100) / 0x10 = 2.
    const UINT id = static_cast<UINT>(command) & 0xFFF0;
    if (id < kFirstCommand || id >= kFirstCommand + items_.size() * kCommandStep) return false;
    items_[(id - kFirstCommand) / kCommandStep].act();
    return true;
}

void WindowMenu::UpdateChecks() {
    HMENU menu = GetSystemMenu(window_, FALSE);
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].checked)
            CheckMenuItem(menu, kFirstCommand + i * kCommandStep,
                          MF_BYCOMMAND | (items_[i].checked() ? MF_CHECKED : MF_UNCHECKED));
}
