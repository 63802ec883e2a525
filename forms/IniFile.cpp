#include "IniFile.h"

namespace forms {

std::optional<int> ParseIniInteger(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == L' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
    int base = 10;
    if (i < text.size() && text[i] == L'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == L'0' &&
               (text[i + 1] == L'x' || text[i + 1] == L'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        wchar_t c = text[i];
        int digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        // Only ASCII letters: the C library counts fullwidth ones as hexadecimal digits too.
        else if (base == 16 && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Hexadecimal may fill all 32 bits, as the forms library reads it.
        if (value > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return std::nullopt;
    }
    if (base == 10 && !negative && value > 0x7FFFFFFF) return std::nullopt;
    auto bits = static_cast<unsigned int>(value);
    return static_cast<int>(negative ? 0u - bits : bits);
}

TIniFile::~TIniFile() {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str());
}

std::wstring TIniFile::ReadString(const std::wstring& section, const std::wstring& key,
                                  const std::wstring& def) const {
    wchar_t buffer[2048];
    GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buffer, 2048,
                             fileName_.c_str());
    return buffer;
}

bool TIniFile::ReadBool(const std::wstring& section, const std::wstring& key, bool def) const {
    return ParseIniInteger(ReadString(section, key, L"")).value_or(def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& value) {
    // A new file starts as UTF-16 with a byte-order mark, which the private-profile functions
    // keep: a value in any script survives. An existing file keeps its encoding.
    HANDLE h = CreateFileW(fileName_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        UniqueHandle file(h);
        const unsigned char bom[] = {0xFF, 0xFE};
        DWORD written;
        WriteFile(h, bom, sizeof bom, &written, nullptr);
    }
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
        throw EIniFileException(L"Unable to write to " + fileName_);
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& key, bool value) {
    WriteString(section, key, value ? L"1" : L"0");
}

}  // namespace forms
