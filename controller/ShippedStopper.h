// The stopper runs elevated, from the data folder, which the user can write: only the very file
// built with this controller is ever started that way.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "Guards.h"

using Sha256 = std::array<unsigned char, 32>;

// The SHA-256 of the stopper built with this controller; the build writes it for each program.
extern const Sha256 kShippedStopperSha256;

// The SHA-256 of what the handle reads from its current position on; none when it cannot be read.
std::optional<Sha256> Sha256Of(HANDLE file);

enum class StopperStart { Started, NotShipped, Failed };
// Starts the file elevated ("runas", from the system folder, not the folder of the agent's DLLs)
// only when its SHA-256 is the one expected. From the hash until the process has started, the
// file is held open so that nobody may change, rename or delete it. Failed covers a file that
// cannot be read and a start refused, a declined consent prompt included. The started process
// goes to the handle given, which stays empty when the shell names none.
StopperStart StartShippedStopper(HWND owner, const std::wstring& path, const Sha256& expected,
                                 UniqueHandle& process);
