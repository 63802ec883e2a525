#include "PeImports.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace support {

std::set<std::string> ImportedDlls(const std::string& image) {
    auto at = [&](size_t offset) { return image.data() + offset; };
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, at(0), sizeof dos);
    IMAGE_NT_HEADERS64 nt;
    memcpy(&nt, at(dos.e_lfanew), sizeof nt);
    const size_t sections = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            nt.FileHeader.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            memcpy(&s, at(sections + i * sizeof s), sizeof s);
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        throw std::runtime_error("address outside every section");
    };
    std::set<std::string> names;
    auto walk = [&](int directory, size_t entrySize, size_t nameField) {
        const IMAGE_DATA_DIRECTORY& d = nt.OptionalHeader.DataDirectory[directory];
        if (d.VirtualAddress == 0) return;
        for (size_t e = fileOffset(d.VirtualAddress);; e += entrySize) {
            DWORD nameRva;
            memcpy(&nameRva, at(e + nameField), sizeof nameRva);
            if (nameRva == 0) break;
            std::string name = at(fileOffset(nameRva));
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            names.insert(name);
        }
    };
    walk(IMAGE_DIRECTORY_ENTRY_IMPORT, sizeof(IMAGE_IMPORT_DESCRIPTOR),
         offsetof(IMAGE_IMPORT_DESCRIPTOR, Name));
    walk(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, sizeof(IMAGE_DELAYLOAD_DESCRIPTOR),
         offsetof(IMAGE_DELAYLOAD_DESCRIPTOR, DllNameRVA));
    return names;
}

}  // namespace support
