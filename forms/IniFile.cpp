#include "IniFile.h"

#include "Guards.h"

#include <algorithm>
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
    Prepare();
    wchar_t buffer[2048];
    GetPrivateProfileStringW(section.c_str(), key.c_str(), def.c_str(), buffer, 2048,
                             fileName_.c_str());
    return buffer;
}

bool TIniFile::ReadBool(const std::wstring& section, const std::wstring& key, bool def) const {
    return ParseIniInteger(ReadString(section, key, L"")).value_or(def ? 1 : 0) != 0;
}

namespace {

enum class Encoding { CodePage, Utf8, Utf16LE, Utf16BE };

// What the byte-order mark at the start says; the code page without one.
Encoding EncodingOf(const std::string& head) {
    if (head.starts_with("\xFF\xFE")) return Encoding::Utf16LE;
    if (head.starts_with("\xFE\xFF")) return Encoding::Utf16BE;
    if (head.starts_with("\xEF\xBB\xBF")) return Encoding::Utf8;
    return Encoding::CodePage;
}

bool FitsCodePage(const std::wstring& text) {
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                        nullptr, 0, nullptr, &lost);
    return !lost;
}

UniqueHandle OpenFile(const std::wstring& name, DWORD access, DWORD disposition) {
    return OwnedFile(CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The whole file, or its first bytes; none when it cannot be read.
std::optional<std::string> ReadBytes(const std::wstring& fileName, DWORD most = 0x7FFFFFFF) {
    UniqueHandle in = OpenFile(fileName, GENERIC_READ, OPEN_EXISTING);
    LARGE_INTEGER size{};
    if (!in || !GetFileSizeEx(in.get(), &size) || size.QuadPart > 0x7FFFFFFF) return std::nullopt;
    std::string bytes(std::min<size_t>(static_cast<size_t>(size.QuadPart), most), '\0');
    DWORD read = 0;
    if (!ReadFile(in.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
        return std::nullopt;
    return bytes;
}

// The text of the file's bytes in their encoding, without the mark; none when they are not valid
// in it, so that nothing is lost by a rewrite.
std::optional<std::wstring> Decode(const std::string& bytes, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf16LE: break;
    case Encoding::Utf16BE: {
        if (bytes.size() % 2) return std::nullopt;
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) << 8 |
                                           static_cast<unsigned char>(bytes[3 + 2 * i]));
        return text;
    }
    case Encoding::Utf8:
    case Encoding::CodePage: {
        const size_t skip = encoding == Encoding::Utf8 ? 3 : 0;
        const UINT codePage = encoding == Encoding::Utf8 ? CP_UTF8 : CP_ACP;
        const DWORD flags = encoding == Encoding::Utf8 ? MB_ERR_INVALID_CHARS : 0;
        const char* from = bytes.data() + skip;
        const int length = static_cast<int>(bytes.size() - skip);
        if (length == 0) return std::wstring();
        std::wstring text(MultiByteToWideChar(codePage, flags, from, length, nullptr, 0), L'\0');
        if (text.empty()) return std::nullopt;
        MultiByteToWideChar(codePage, flags, from, length, text.data(),
                            static_cast<int>(text.size()));
        return text;
    }
    }
    return std::nullopt;
}

// The whole file as UTF-16 with the byte-order mark that the profile functions know, by way of
// a copy that is on the disk before it replaces the file: a power cut leaves one or the other.
bool RewriteAsUtf16(const std::wstring& fileName) {
    const std::optional<std::string> bytes = ReadBytes(fileName);
    if (!bytes) return false;
    std::optional<std::wstring> text = Decode(*bytes, EncodingOf(*bytes));
    if (!text) return false;
    text->insert(text->begin(), L'\xFEFF');
    const std::wstring temporary = fileName + L".new";
    {
        UniqueHandle out = OpenFile(temporary, GENERIC_WRITE, CREATE_ALWAYS);
        DWORD written = 0;
        const auto size = static_cast<DWORD>(text->size() * sizeof(wchar_t));
        if (!out || !WriteFile(out.get(), text->data(), size, &written, nullptr) ||
            written != size || !FlushFileBuffers(out.get())) {
            out.reset();
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    // The system's cached copy goes before and after, so that it reads the new file.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName.c_str());
    const bool replaced = MoveFileExW(temporary.c_str(), fileName.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, fileName.c_str());
    if (!replaced) DeleteFileW(temporary.c_str());
    return replaced;
}

// Of the file as it stands; none when it cannot be read.
std::optional<Encoding> EncodingOfFile(const std::wstring& name) {
    const std::optional<std::string> head = ReadBytes(name, 3);
    if (!head) return std::nullopt;
    return EncodingOf(*head);
}

}  // namespace

void TIniFile::Prepare() const {
    if (prepared_) return;
    prepared_ = true;
    // The profile functions know only the UTF-16 mark in its little-endian order: with any
    // other, the first section is lost and text outside the code page turns into "?".
    const std::optional<Encoding> encoding = EncodingOfFile(fileName_);
    if (encoding == Encoding::Utf8 || encoding == Encoding::Utf16BE) RewriteAsUtf16(fileName_);
}

void TIniFile::WriteString(const std::wstring& section, const std::wstring& key,
                           const std::wstring& value) {
    Prepare();
    // A new file starts as UTF-16 with a byte-order mark, which the private-profile functions
    // keep: a value in any script survives. An existing file keeps its encoding unless a text
    // would not survive it.
    if (UniqueHandle created = OpenFile(fileName_, GENERIC_WRITE, CREATE_NEW)) {
        const unsigned char bom[] = {0xFF, 0xFE};
        DWORD written;
        WriteFile(created.get(), bom, sizeof bom, &written, nullptr);
    } else if (!FitsCodePage(section + key + value)) {
        if (EncodingOfFile(fileName_) == Encoding::CodePage && !RewriteAsUtf16(fileName_))
            throw EIniFileException(L"Unable to write to " + fileName_);
    }
    if (!WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), fileName_.c_str()))
        throw EIniFileException(L"Unable to write to " + fileName_);
}

void TIniFile::WriteBool(const std::wstring& section, const std::wstring& key, bool value) {
    WriteString(section, key, value ? L"1" : L"0");
}

}  // namespace forms
