/*
 * Checks the two text fields of the address dialog and turns them into a host and a numeric port,
 * or into the message to show.
 */
#include "LinkStationAddress.h"

#include <cwctype>

namespace {

// The longest name that DNS can carry.
constexpr size_t kMaxHostLength = 253;

}  // namespace

std::variant<LinkStationAddress, std::wstring> ParseLinkStationAddress(const std::wstring& host,
                                                                       const std::wstring& port) {
    if (host.size() > kMaxHostLength)
        return L"The host name is longer than " + std::to_wstring(kMaxHostLength) + L" characters.";
    for (const wchar_t c : host)
        if (std::iswspace(c) || std::iswcntrl(c))
            return std::wstring(L"The host may not contain blanks or control characters.");
    unsigned long number = 0;
    // Six or more characters are refused before conversion, so number cannot overflow; "08080"
    // passes as 8080, while "0" and "65536" fail the range check.
    bool digits = !port.empty() && port.size() <= 5;
    for (const wchar_t c : port) {
        digits = digits && c >= L'0' && c <= L'9';
        if (digits) number = number * 10 + (c - L'0');
    }
    if (!digits || number < 1 || number > 65535)
        return std::wstring(L"The port must be a whole number from 1 to 65535.");
    return LinkStationAddress{host, static_cast<std::uint16_t>(number)};
}
