/*
 * Lists a PE file's load-time DLL imports straight from its bytes, without loading it. The DOS
 * header leads to the NT headers, read in their 64-bit layout, and the section table turns each
 * relative address into a file offset.
 */
#include "PeImports.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace support {

std::set<std::string> LoadTimeImports(const std::string& image) {
    auto at = [&](size_t offset) { return image.data() + offset; };
    IMAGE_DOS_HEADER dos;
    memcpy(&dos, at(0), sizeof dos);
    IMAGE_NT_HEADERS64 nt;
    memcpy(&nt, at(dos.e_lfanew), sizeof nt);
    // The section table follows the optional header, whose size the file header gives.
    const size_t sections = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                            nt.FileHeader.SizeOfOptionalHeader;
    auto fileOffset = [&](DWORD rva) -> size_t {
        for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER s;
            memcpy(&s, at(sections + i * sizeof s), sizeof s);
            // Only the raw part of a section counts; an address in its uninitialised tail throws.
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        throw std::runtime_error("address outside every section");
    };
    std::set<std::string> names;
    const IMAGE_DATA_DIRECTORY& d = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (d.VirtualAddress == 0) return names;
    for (size_t e = fileOffset(d.VirtualAddress);; e += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        DWORD nameRva;
        memcpy(&nameRva, at(e + offsetof(IMAGE_IMPORT_DESCRIPTOR, Name)), sizeof nameRva);
        // A descriptor whose name is 0 ends the array.
        if (nameRva == 0) break;
        std::string name = at(fileOffset(nameRva));
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        // Names are lower-cased into a set, so names differing only in case count once.
        names.insert(name);
    }
    return names;
}

}  // namespace support
