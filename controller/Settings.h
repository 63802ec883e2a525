// Where Tidewake keeps what it remembers between starts: every entry of its settings file, and
// the registry key of the window's place.
#pragma once

#include <string>

#include "LinkStationAddress.h"

// The window's place, under HKEY_CURRENT_USER\Software (as the registry helpers take a key).
inline constexpr wchar_t kPositionKey[] = L"TidewakeRemote\\";

// The main window's own entries, read at the first activation and written at every close.
struct FormSettings {
    std::wstring companionPath;
    bool runCompanion = false;
    bool stayOnTop = false;
};

// The settings file. Only what a call names is written, so an entry that the user never
// changed keeps its value, or stays absent.
class Settings {
public:
    // TidewakeSettings.ini in the data folder.
    static std::wstring Path();
    explicit Settings(std::wstring file = Path()) : file_(std::move(file)) {}

    // [RaiDrive] Path, Run and [General] StayOnTop, in that order; the path defaults to the one
    // given.
    FormSettings ReadForm(const std::wstring& defaultCompanion) const;
    // Written in the same order, then read back as the next start will read them: raises
    // forms::EIniFileException when the file does not hold what was written.
    void WriteForm(const FormSettings& settings) const;

    // [General] Tray: whether the notification-area icon is shown; written only when the user
    // switches it.
    bool ReadTray() const;
    void WriteTray(bool shown) const;

    // [LinkStation] Host and Port; written only by the address dialog. A file without the
    // section, or with values the dialog would refuse, gives no host.
    LinkStationAddress ReadLinkStation() const;
    // Raises forms::EIniFileException when the file cannot be written.
    void WriteLinkStation(const LinkStationAddress& address) const;

private:
    std::wstring file_;
};
