/*
 * Reads and writes the settings file through TIniFile, opening a fresh one in each call so that
 * every call sees what is on disk at that moment. WriteForm writes with one object, then reads
 * back with a second and compares the result to what a later read should give: AsReadBack for the
 * path, and "1" or "0" for each flag. Any difference raises EIniFileException. ReadLinkStation
 * parses host and port together and falls back to an empty address when parsing fails.
 */
#include "Settings.h"

#include <algorithm>
#include <cwctype>

#include "Agent.h"
#include "IniFile.h"

using forms::EIniFileException;
using forms::TIniFile;

namespace {

constexpr wchar_t kLinkStationSection[] = L"LinkStation";

// A value as the profile functions give it back: without blanks at either end or a pair of
// quotes around it, and at most 2,047 characters.
std::wstring AsReadBack(std::wstring value) {
    const auto blank = [](wchar_t c) { return iswspace(c) != 0; };
    while (!value.empty() && blank(value.back())) value.pop_back();
    // Leading blanks are cut after the trailing ones, so a value made only of blanks ends up
    // empty.
    value.erase(value.begin(), std::find_if_not(value.begin(), value.end(), blank));
    // Quotes are stripped only when both ends hold the same quote character. "\"C:\\x\"" becomes
    // C:\x, while a lone quote (size 1) or "'a\"" stays as it is.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // A 3,000-character path is compared on its first 2,047 characters only, as that is all the
    // read-back can hold.
    return value.substr(0, 2047);
}

}  // namespace

std::wstring Settings::Path() {
    return agent::DataFolder() + L"\\TidewakeSettings.ini";
}

FormSettings Settings::ReadForm(const std::wstring& defaultCompanion) const {
    const TIniFile ini(file_);
    FormSettings settings;
    settings.companionPath = ini.ReadString(L"RaiDrive", L"Path", defaultCompanion);
    settings.runCompanion = ini.ReadBool(L"RaiDrive", L"Run", false);
    settings.stayOnTop = ini.ReadBool(L"General", L"StayOnTop", false);
    return settings;
}

void Settings::WriteForm(const FormSettings& settings) const {
    {
        TIniFile ini(file_);
        ini.WriteString(L"RaiDrive", L"Path", settings.companionPath);
        ini.WriteBool(L"RaiDrive", L"Run", settings.runCompanion);
        ini.WriteBool(L"General", L"StayOnTop", settings.stayOnTop);
    }
    // A write that the system reported done may still not hold what was written (text that
    // the file's encoding lost, say).
    const TIniFile saved(file_);
    // The text each bool is expected to read back as.
    const auto flag = [](bool on) { return on ? L"1" : L"0"; };
    if (saved.ReadString(L"RaiDrive", L"Path", L"") != AsReadBack(settings.companionPath) ||
        saved.ReadString(L"RaiDrive", L"Run", L"") != flag(settings.runCompanion) ||
        saved.ReadString(L"General", L"StayOnTop", L"") != flag(settings.stayOnTop))
        throw EIniFileException(L"Unable to write to " + file_);
}

bool Settings::ReadTray() const {
    return TIniFile(file_).ReadBool(L"General", L"Tray", false);
}

void Settings::WriteTray(bool shown) const {
    TIniFile(file_).WriteBool(L"General", L"Tray", shown);
}

LinkStationAddress Settings::ReadLinkStation() const {
    const TIniFile ini(file_);
    // The default port is given as text, so a file without a Port entry parses as the default
    // port.
    const auto parsed = ParseLinkStationAddress(
        ini.ReadString(kLinkStationSection, L"Host", L""),
        ini.ReadString(kLinkStationSection, L"Port", std::to_wstring(kDefaultLinkStationPort)));
    const auto* address = std::get_if<LinkStationAddress>(&parsed);
    // A value the parser refuses gives a default-constructed address rather than an error.
    return address ? *address : LinkStationAddress{};
}

void Settings::WriteLinkStation(const LinkStationAddress& address) const {
    TIniFile ini(file_);
    ini.WriteString(kLinkStationSection, L"Host", address.host);
    ini.WriteString(kLinkStationSection, L"Port", std::to_wstring(address.port));
}
