// What a Windows executable imports, read from its file: for the import checks of the tests
// and the size table of the benchmarks.
#pragma once

#include <set>
#include <string>

namespace support {

// The DLLs that Windows loads with a PE image (its import table, not the DLLs loaded on first
// use), in lower case. The image is the file's bytes.
std::set<std::string> LoadTimeImports(const std::string& image);

}  // namespace support
