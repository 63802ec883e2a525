// What the screen shows in a rectangle, copied with GDI, checked pixel by pixel and kept as PNG.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace driver {

class Screenshot {
public:
    // The rectangle in screen coordinates, as the screen shows it now.
    explicit Screenshot(const RECT& screen);
    // The window with its frame.
    static Screenshot Of(HWND window);

    // How many pixels of exactly that colour lie in the rectangle (screen coordinates).
    int Count(const RECT& screen, COLORREF colour) const;
    // The colour at that point (screen coordinates); black outside the picture.
    COLORREF At(POINT screen) const;
    // Whether the rectangle (screen coordinates) lies in the picture and is of that colour alone.
    bool Solid(const RECT& screen, COLORREF colour) const;
    // Written as <build>\screenshots\<name>.png.
    void Save(const std::wstring& name) const;

private:
    RECT rect_;
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, top row first
};

// The same with the window repainted as it keeps changing: taken again until the check holds or
// the time is up, and the last one is returned.
Screenshot ShotWhen(HWND window, const std::function<bool(const Screenshot&)>& ready,
                    DWORD ms = 3000);

}  // namespace driver
