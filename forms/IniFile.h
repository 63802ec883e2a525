// The INI-file class: reads and writes through the Windows private-profile functions.
#pragma once

#include "Forms.h"

#include <optional>
#include <string>

namespace forms {

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// Whole numbers as the INI-file class reads them: leading blanks, an optional sign, then
// decimal digits or hexadecimal after "$" or "0x"; anything else, or a value outside 32 bits,
// is not a number.
std::optional<int> ParseIniInteger(const std::wstring& text);

class TIniFile {
public:
    // Touches no file until the first read or write.
    explicit TIniFile(std::wstring fileName) : fileName_(std::move(fileName)) {}
    // Flushes the system's cache of the file.
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::wstring& FileName() const { return fileName_; }
    // At most 2,047 characters; the default only when the section or key is absent.
    std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                            const std::wstring& def) const;
    bool ReadBool(const std::wstring& section, const std::wstring& key, bool def) const;
    // A file without a byte-order mark is first rewritten whole as UTF-16 when the text would
    // not survive its code page. Raises EIniFileException "Unable to write to <file>" when the
    // write fails.
    void WriteString(const std::wstring& section, const std::wstring& key,
                     const std::wstring& value);
    void WriteBool(const std::wstring& section, const std::wstring& key, bool value);

private:
    // Before the first profile call: a file whose byte-order mark the profile functions do not
    // know (UTF-8, UTF-16 big-endian) is rewritten as UTF-16 with the mark they know.
    void Prepare() const;
    std::wstring fileName_;
    mutable bool prepared_ = false;
};

}  // namespace forms
