/*
 * Reads a table of sound names keyed by projectile type and impact type, and answers lookups in
 * it. Load empties the table, opens the file and passes the reader to Serialize, which appends
 * entries in file order. Lookup scans in that order, so the order decides between repeated
 * entries. Type names become numbers through ID managers, which must exist before a load.
 */
#include "Sound/Events/CrossTable.h"
#include "Sound/Object/SoundKeys.h"

#include <memory>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace ESnd {

namespace {
// No cross table is this large.
constexpr uint64_t kMaxCrossTableBytes = 4u << 20;

// The manager is checked before the serializer gets it, since without one a type name has no
// number. The throw ends the whole load, not just this entry.
uint32_t ReadType(Tw::ISerializer* serializer, uint32_t key) {
    uint32_t type = 0;
    Tw::CIDManager* manager = Tw::GetIDManagerByKey(key);
    if (manager == nullptr) Tw::ThrowFormattedError("CrossTable: the ID manager %08X is missing", key);
    serializer->SerializeIDOrRegister(type, manager, "Type", 0);
    return type;
}
}  // namespace

// Appends to the entries already held; Load clears first, and a direct caller who wants a fresh
// table must do the same.
void CCrossTable::Serialize(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) Tw::ThrowFormattedError("CrossTable: the table is only read");
    serializer->BeginOfBlock("CrossTable", 1, 1, 0);
    const uint32_t projectiles = serializer->BeginOfCollection("ProjectileCollection", 0, 0);
    if (projectiles > kMaxEntries) Tw::ThrowFormattedError("CrossTable: %u projectiles", projectiles);
    for (uint32_t p = 0; p < projectiles; ++p) {
        SProjectile projectile;
        serializer->BeginOfBlock("Projectile", 1, 1, 0);
        projectile.Type = ReadType(serializer, kProjectileTypesKey);
        const uint32_t impacts = serializer->BeginOfCollection("ImpactCollection", 0, 0);
        // The limit applies to each projectile's own list, not to the sum of all impacts.
        if (impacts > kMaxEntries) Tw::ThrowFormattedError("CrossTable: %u impacts", impacts);
        for (uint32_t i = 0; i < impacts; ++i) {
            SImpact impact;
            serializer->BeginOfBlock("Impact", 1, 1, 0);
            impact.Type = ReadType(serializer, kImpactTypesKey);
            Tw::CStr name;
            serializer->SerializeStr(name, "SoundName", 0);
            impact.SoundName = name.c_str();
            serializer->EndOfBlock();
            projectile.Impacts.push_back(std::move(impact));
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        m_Projectiles.push_back(std::move(projectile));
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
}

bool CCrossTable::Load(const std::string& path) {
    // Done before the file is opened, so a missing file leaves an empty table and not the previous
    // one.
    Clear();
    Tw::IFileSystem* files = Tw::GetFileSystemMgr();
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReaderFromFile(*files, Tw::CStr(path.c_str()), true, false, kMaxCrossTableBytes));
        if (!reader) return false;
        Serialize(reader.get());
        return true;
    } catch (const Tw::CException&) {
        // A bad table plays no impact sound rather than some of them.
        Clear();
        return false;
    }
}

// An entry with an empty SoundName and a pair without an entry both give "", so callers cannot
// tell them apart.
std::string CCrossTable::Lookup(uint32_t projectileType, uint32_t impactType) const {
    for (const SProjectile& projectile : m_Projectiles) {
        if (projectile.Type != projectileType) continue;
        for (const SImpact& impact : projectile.Impacts) {
            if (impact.Type == impactType) return impact.SoundName;
        }
        // Only the first entry of a projectile type counts.
        return std::string();
    }
    return std::string();
}

}  // namespace ESnd
