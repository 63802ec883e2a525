// Where the LinkStation answers: host and port. With no host set the disk is never asked.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

// The file-sharing port: file access is what the user wants from the disk.
inline constexpr std::uint16_t kDefaultLinkStationPort = 445;

struct LinkStationAddress {
    std::wstring host;
    std::uint16_t port = kDefaultLinkStationPort;
    bool operator==(const LinkStationAddress&) const = default;
};

// The address from the dialog's two fields, or the message that says what is wrong with them.
// An empty host is valid: it switches the probe off.
std::variant<LinkStationAddress, std::wstring> ParseLinkStationAddress(const std::wstring& host,
                                                                       const std::wstring& port);
