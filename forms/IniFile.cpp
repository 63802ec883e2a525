#include "IniFile.h"

#include "Guards.h"

#include <memory>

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

namespace {

// Whether the file starts with a byte-order mark, so that the profile functions keep any text.
bool HasByteOrderMark(HANDLE file) {
    unsigned char head[3] = {};
    DWORD read = 0;
    if (!ReadFile(file, head, sizeof head, &read, nullptr)) return false;
    return (read >= 2 &&
            ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) ||
           (read == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF);
}

bool FitsCodePage(const std::wstring& text) {
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                        nullptr, 0, nullptr, &lost);
    return !lost;
}

UniqueHandle OpenFile(const std::wstring& name, DWORD access, DWORD disposition) {
    HANDLE h = CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The whole file, from the code page into UTF-16 with a byte-order mark, by way of a copy that
// replaces it only once complete.
bool ConvertToUtf16(const std::wstring& fileName) {
    std::string bytes;
    {
        UniqueHandle in = OpenFile(fileName, GENERIC_READ, OPEN_EXISTING);
        LARGE_INTEGER size{};
        if (!in || !GetFileSizeEx(in.get(), &size) || size.QuadPart > 0x7FFFFFFF) return false;
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!ReadFile(in.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
            read != bytes.size())
            return false;
    }
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                    text.data(), static_cast<int>(text.size())));
    text.insert(text.begin(), L'\xFEFF');
    const std::wstring temporary = fileName + L".new";
    {
        UniqueHandle out = OpenFile(temporary, GENERIC_WRITE, CREATE_ALWAYS);
        DWORD written = 0;
        const auto size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        if (!out || !WriteFile(out.get(), text.data(), size, &written, nullptr) ||
            written != size) {
            out.reset();
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (MoveFileExW(temporary.c_str(), fileName.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

}  // namespace

void TIniFile::WriteString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& value) {
    // A new file starts as UTF-16 with a byte-order mark, which the private-profile functions
    // keep: a value in any script survives. An existing file keeps its encoding unless a text
    // would not survive it.
    if (UniqueHandle created = OpenFile(fileName_, GENERIC_WRITE, CREATE_NEW)) {
        const unsigned char bom[] = {0xFF, 0xFE};
        DWORD written;
        WriteFile(created.get(), bom, sizeof bom, &written, nullptr);
    } else if (!FitsCodePage(section + key + value)) {
        UniqueHandle existing = OpenFile(fileName_, GENERIC_READ, OPEN_EXISTING);
        if (existing && !HasByteOrderMark(existing.get())) {
            existing.reset();
            // The system's cached copy goes before and after, so that it reads the new file.
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str());
            const bool converted = ConvertToUtf16(fileName_);
            WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName_.c_str());
            if (!converted) throw EIniFileException(L"Unable to write to " + fileName_);
        }
    }
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
        throw EIniFileException(L"Unable to write to " + fileName_);
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& key, bool value) {
    WriteString(section, key, value ? L"1" : L"0");
}

}  // namespace forms
