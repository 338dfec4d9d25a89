#pragma once
// The cross table: which sound an impact makes, by the projectile's and the
// target's sound types.  Read from "config\sound\CrossTable.xml":
//
//   <CrossTable>
//    <ProjectileCollection>
//     <Projectile><Type>Arrow</Type>
//      <ImpactCollection>
//       <Impact><Type>Wood</Type><SoundName>Impact_Arrow_Wood</SoundName></Impact>
//   ...
//
// The types are written as names of the projectile-type and impact-type ID
// managers (names the type data does not know yet are registered).  Entries
// keep the file's order; of repeated ones the first wins.

#include <cstdint>
#include <string>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace ESnd {

class CCrossTable {
public:
    struct SImpact {
        uint32_t Type = 0;
        std::string SoundName;
    };
    struct SProjectile {
        uint32_t Type = 0;
        std::vector<SImpact> Impacts;
    };

    // Most entries of either kind a file may hold.
    static constexpr uint32_t kMaxEntries = 4096;

    void Clear() { m_Projectiles.clear(); }
    // Reads the block "CrossTable"; throws Tw::CException for a bad document
    // (the table then holds what was read before the fault).
    void Serialize(Tw::ISerializer* serializer);
    // The file through the program's file system; false (table empty) when
    // it is missing or bad.
    bool Load(const std::string& path);
    // "" when the pair has no entry.
    std::string Lookup(uint32_t projectileType, uint32_t impactType) const;
    const std::vector<SProjectile>& GetProjectiles() const { return m_Projectiles; }

private:
    std::vector<SProjectile> m_Projectiles;
};

}  // namespace ESnd
