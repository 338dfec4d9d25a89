/*
 * Loads play lists by type, owns their entries and has the music handler restart a list once it is
 * replaced.
 */
#include "SoundLibrary/Resources/SndResPlayListManager.h"

#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Handlers/SndHandlerMusic.h"
#include "SoundLibrary/Util/SndDiag.h"

void CSndResPlayListManager::LoadPlayList(const std::string& path, uint32_t type) {
    // Old entries are destroyed before reading, so a file without entries leaves an empty list,
    // for which GetList returns non-null.
    ClearType(type);
    SndPlayList& list = m_Lists[type];
    CSndConfigIterator it(path, "PlayListEntry");
    while (it.NextElement()) {
        // Entry 255 is still stored; the 256th triggers the log line and ends reading.
        if (list.size() == kMaxEntries) {
            SndLog("CSndResPlayListManager::LoadPlayList: more than %u entries, the rest is dropped (PlayListType: %u)",
                   unsigned(kMaxEntries), type);
            break;
        }
        auto entry = std::make_unique<CSndResPlayListEntry>();
        entry->fileName = it.GetString("FileName", "");
        entry->chance = uint8_t(it.GetUInt("Chance", 0));
        entry->type = SndPlayListEntryType(it.GetString("Type", ""));
        list.push_back(std::move(entry));
    }
    // Comes last, so the handler finds the complete new list.
    if (m_Music != nullptr) m_Music->RestartPlayList(type);
}

// An unknown type is ignored, and the music handler is not told.
void CSndResPlayListManager::ClearType(uint32_t type) { m_Lists.erase(type); }

const SndPlayList* CSndResPlayListManager::GetList(uint32_t type) const {
    auto it = m_Lists.find(type);
    return it != m_Lists.end() ? &it->second : nullptr;
}
