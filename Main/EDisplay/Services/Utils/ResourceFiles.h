#pragma once
// The file of each entry of the model, texture and animation tables.  The
// type data keeps the file beside the ID where it builds these tables; an
// entry without a file loads nothing.  Without a table, an entry's file is
// its name.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
}

namespace ED {

class CResourceFileTable {
public:
    void SetFile(uint32_t id, const char* file);
    // "" when the ID has no file.
    const char* GetFile(uint32_t id) const;
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Files.size()); }

private:
    std::vector<Tw::CStr> m_Files;
};

// The file of an entry: the table's when a table is given, else the name of
// a valid ID; "" for an ID outside the manager.
const char* GetResourceFile(const Tw::CIDManager* manager, const CResourceFileTable* files, uint32_t id);

}  // namespace ED
