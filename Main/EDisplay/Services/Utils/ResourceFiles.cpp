/*
 * Answers which file an ID loads, from a table indexed by ID or, without one, from the ID
 * manager's names.
 */
#include "EDisplay/Services/Utils/ResourceFiles.h"

#include "TwLib/IDManager/IDManager.h"

namespace ED {

void CResourceFileTable::SetFile(uint32_t id, const char* file) {
    // IDs may come in any order: setting 5 first leaves 0 to 4 empty.
    if (id >= m_Files.size()) m_Files.resize(static_cast<size_t>(id) + 1);
    m_Files[id] = Tw::CStr(file != nullptr ? file : "");
}

const char* CResourceFileTable::GetFile(uint32_t id) const { return id < m_Files.size() ? m_Files[id].c_str() : ""; }

const char* GetResourceFile(const Tw::CIDManager* manager, const CResourceFileTable* files, uint32_t id) {
    if (manager == nullptr || id == 0 || id >= manager->GetNumberOfIDs()) return "";
    if (files != nullptr) return files->GetFile(id);
    return manager->GetName(id).c_str();
}

}  // namespace ED
