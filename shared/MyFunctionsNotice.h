// The notice: a modal message dialog at the mouse cursor, above all windows.
#pragma once

#include "Forms.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A modal message dialog just above the mouse cursor, above all windows while open, with the
// caption given, English button captions and the sound of its type. Returns the modal result.
std::uint16_t ShowNotice(const std::wstring& message, const std::wstring& caption,
                         forms::TMsgDlgType type, forms::TMsgDlgButtons buttons,
                         std::int32_t extra);
// Brings this program to the foreground, so that a notice gets the input focus.
void ForceForegroundWindow();

struct NoticeGeometry {
    int cursorX, cursorY;  // (0, 0) when the cursor cannot be read
    int width, height;     // the dialog's outer size
    int totalWidth;        // the first two monitors' widths together
    int monitorHeight;     // the monitor that holds the dialog
};
// The width a notice is kept within: the primary screen's with one monitor or when none could
// be listed, else the first two listed together.
int NoticeTotalWidth(int monitorCount, const std::vector<int>& listedWidths, int primaryWidth);
// Top-left corner of the notice: its bottom edge on the cursor, kept 15 pixels inside the
// total width and 15 from the top, 40 from the monitor's bottom; the later bound wins.
POINT PlaceNotice(const NoticeGeometry& g);
// German captions that a platform may supply become English.
std::wstring TranslateButtonCaption(std::wstring caption);
