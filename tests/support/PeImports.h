// What a Windows executable imports, read from its file: for the import checks of the tests
// and the size table of the benchmarks.
#pragma once

#include <set>
#include <string>

namespace support {

// The DLL names of a PE image's import and delay-import tables, in lower case. The image is
// the file's bytes.
std::set<std::string> ImportedDlls(const std::string& image);

}  // namespace support
