// The program's own window messages, all in one place, so that no two meant for one window
// share a number.
#pragma once

#include <windows.h>

// To the main window.
// The notification-area icon's mouse.
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// A handed-over command or the press asked for at the start, run from the message loop, so that
// whoever asked is not kept waiting by a notice.
inline constexpr UINT kRemoteMessage = WM_APP + 2;
// A minimised start is hidden only once its first activation has run: a hidden window is never
// activated.
inline constexpr UINT kHideMessage = WM_APP + 3;
// A probe of the LinkStation has its outcome.
inline constexpr UINT kProbeDoneMessage = WM_APP + 4;
// The agent watched has ended.
inline constexpr UINT kAgentEndedMessage = WM_APP + 5;

// To the address dialog: its own probe has its outcome.
inline constexpr UINT kTestedMessage = WM_APP + 1;
