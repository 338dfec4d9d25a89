#pragma once
// EGL::CHerbivoreTerritoryBehavior: sits on the spawner of a grazing herd
// and keeps the herd near the resource it needs.  Once a minute it checks
// that a provider of its props' RequiredResourceType can be walked to
// within DefaultTerritorySize; when none can, the herd migrates: its
// spawner moves next to the nearest provider on foot.  A spawner that
// stands blocked with no free square around stops migrating for good.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;

class CHerbivoreTerritoryBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x7704ABA5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // A good; 0: the herd never migrates.
    uint32_t RequiredResourceType = 0;
    bool Migrates = true;
    float DefaultTerritorySize = 1000.0f;
};

class CHerbivoreTerritoryBehavior : public CBehavior, public IHerbivoreTerritoryBehavior {
public:
    static constexpr uint32_t kClassId = 0xF0EB4745u;
    static constexpr int32_t kSecondsBetweenMigrationChecks = 60;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Keeps the props when they are herbivore props (null otherwise) and
    // takes their Migrates.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // IHerbivoreTerritoryBehavior
    bool GetMigrateFlag() const override { return Migrates; }
    void SetMigrateFlag(bool migrate) override { Migrates = migrate; }

    const CHerbivoreTerritoryBehaviorProps* GetHerbivoreProps() const { return m_HerbivoreProps; }
    // A provider of the required resource can be walked to within the
    // territory.
    bool IsResourceNearby(CEntity& herd) const;
    // Moves the herd next to the provider nearest on foot; false when there
    // is none.
    bool Migrate(CEntity& herd);

    bool Migrates = true;
    int32_t SecondsToNextMigrationCheck = 0;

private:
    void HandleEventEverySecond(Tw::CEvent& event);

    const CHerbivoreTerritoryBehaviorProps* m_HerbivoreProps = nullptr;
};

}  // namespace EGL
