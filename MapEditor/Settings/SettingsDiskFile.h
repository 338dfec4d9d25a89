#pragma once
// Reading one of the editor's small settings files from disk whole.

#include <cstdint>
#include <string>

namespace Tw {
class CMemoryStream;
}

// Reads the file into `bytes`.  Throws Tw::CException when the path is not a
// regular file, cannot be opened or is larger than `maxBytes` (no settings
// file comes near the bound; a larger one is not one).
void ReadSettingsDiskFile(const std::string& diskPath, uint32_t maxBytes, Tw::CMemoryStream& bytes);
