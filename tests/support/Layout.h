// The main window as designed: its client size and where each control sits, with its text at
// the start. Labels size themselves to their text, so of theirs only the left and top edges are
// fixed (the width and height are the designed ones).
#pragma once

#include "Forms.h"
#include "Unit1.h"

#include <gtest/gtest.h>

#include <string_view>

namespace layout {

inline constexpr int kClientWidth = 327;
inline constexpr int kClientHeight = 153;

struct Place {
    const char* name;
    forms::TBounds bounds;  // left, top, width, height in the client area
    bool sizedToText;
    const wchar_t* text;
    bool shown;  // visible at the start
};

inline constexpr Place kMainWindow[] = {
    {"Button1", {7, 64, 314, 41}, false, L"Power On Linkstation", true},
    {"ProgressBar1", {8, 32, 313, 25}, false, L"", true},
    {"CBRaiDrive", {8, 112, 193, 17}, false, L"Start RaiDrive automaticaly", true},
    {"SettingsBtn", {192, 118, 65, 25}, false, L"RaiDrive", true},
    {"CloseBtn", {264, 118, 57, 25}, false, L"Close", true},
    {"StayOnTopBtn", {289, 2, 32, 24}, false, L"", true},
    {"LabelStatus", {200, 2, 37, 13}, true, L"Status", false},
    {"Label1", {12, 8, 157, 13}, true, L"Linkstation seems to be powered", true},
    {"LabelAnAus", {176, 8, 16, 13}, true, L"Off", true},
    {"Label3", {28, 132, 49, 11}, true, kMakersCredit, true},
    {"Label2", {86, 132, 79, 11}, true, L"tidewake.example", true},
};

// The place of the control with that name.
constexpr const Place& Of(std::string_view name) {
    for (const Place& p : kMainWindow)
        if (p.name == name) return p;
    throw "no such control";
}

// A control of the main window found where its place says at that DPI: at 96 exactly, at any
// other within a pixel of the place scaled. Of a label sized to its text only the left and the
// top count. The indicator and the web link may sit further right at a scale where the text
// before them grew more.
inline void ExpectPlaced(const Place& p, const forms::TBounds& at, UINT dpi) {
    const int slack = dpi == forms::kDesignDpi ? 0 : 1;
    const auto scaled = [dpi](int n) { return forms::ScaleToDpi(n, dpi); };
    const std::string_view name = p.name;
    if (slack != 0 && (name == "LabelAnAus" || name == "Label2"))
        EXPECT_GE(at.Left, scaled(p.bounds.Left) - slack);
    else
        EXPECT_NEAR(at.Left, scaled(p.bounds.Left), slack);
    EXPECT_NEAR(at.Top, scaled(p.bounds.Top), slack);
    if (p.sizedToText) return;
    EXPECT_NEAR(at.Width, scaled(p.bounds.Width), slack);
    EXPECT_NEAR(at.Height, scaled(p.bounds.Height), slack);
}

}  // namespace layout
