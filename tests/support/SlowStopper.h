// The files of the stand-in stopper (slow_stopper.cpp) beside itself: in the data folder, where
// it stands in the stopper's place.
#pragma once

// While this lies beside it, it waits (at most 9 s) before it ends the agents.
inline constexpr wchar_t kSlowStopperHold[] = L"slow_stopper-hold";
// The folder it was started in, written at its start.
inline constexpr wchar_t kSlowStopperNote[] = L"slow_stopper-folder.txt";
