// Where Tidewake keeps what it remembers between starts.
#pragma once

// The window's place, under HKEY_CURRENT_USER\Software (as the registry helpers take a key).
inline constexpr wchar_t kPositionKey[] = L"TidewakeRemote\\";
