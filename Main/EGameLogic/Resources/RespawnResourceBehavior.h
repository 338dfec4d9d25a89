#pragma once
// EGL::CRespawnResourceBehavior: the rate at which a resource grows back.
// Every second it adds a spawn credit that rises from `MinSpawn` for an
// empty resource to `MaxSpawn` at `MaxSpawnCapacity` and stops at
// `MaxCapacity`; each whole credit becomes one unit (`SpawnOne`).  Its
// members are copied from the props so that scripts can change them per
// entity.  EGL::CRefillResourceBehavior applies it to a resource doodad:
// one unit of its amount per credit, which also keeps an empty doodad in
// the world to be refilled.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/ScriptFunctions/ScriptNeighbours.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CResourceDoodad;

class CRespawnResourceBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xA3D534BDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t MaxCapacity = 0;
    float MinSpawn = 0.0f;
    float MaxSpawn = 0.0f;
    uint32_t MaxSpawnCapacity = 0;
};

class CRespawnResourceBehavior : public CBehavior, public IRespawnResourceBehavior {
public:
    static constexpr uint32_t kClassId = 0x3B8138DDu;
    // Spawn up to the count of an EGL::CEventValueInt now.
    static constexpr uint32_t kEventSpawnNow = kEventIncreaseAmount;
    // The current amount (EGL::CEventGetValueInt).
    static constexpr uint32_t kQueryCurrentAmount = 0x20064;
    // Most units made in one go: a credit or a count from a save or a
    // script cannot keep the logic in its turn.
    static constexpr uint32_t kMaxSpawnsAtOnce = 65536;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // Copies the props' members (valid props) or deletes the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;

    // How much there is now; 0 for the plain engine.
    int32_t GetCurrentAmount() const override { return 0; }
    // Makes or adds one unit; false when it could not.
    virtual bool SpawnOne() { return false; }

    // The credit added per second at the current amount.
    float GetSpawnRate() const;
    // One second: the credit grows and each whole unit of it above 1 is
    // spent on a spawn until one fails.
    void EverySecond();
    // Spawns until the count is reached or a spawn fails; the number made.
    uint32_t SpawnNow(uint32_t count);

    // The script's setters keep the members valid: values that would break
    // the rate (a spawn capacity of 0 or above the capacity, a capacity
    // below the spawn capacity, negative or non-finite spawns) are refused.
    int32_t GetMaxCapacity() const override { return static_cast<int32_t>(MaxCapacity); }
    void SetMaxCapacity(int32_t capacity) override;
    float GetMinSpawn() const override { return MinSpawn; }
    void SetMinSpawn(float spawn) override;
    float GetMaxSpawn() const override { return MaxSpawn; }
    void SetMaxSpawn(float spawn) override;
    int32_t GetMaxSpawnCapacity() const override { return static_cast<int32_t>(MaxSpawnCapacity); }
    void SetMaxSpawnCapacity(int32_t capacity) override;

    float CurrentSpawn = 0.0f;
    uint32_t MaxCapacity = 0;
    float MinSpawn = 0.0f;
    float MaxSpawn = 0.0f;
    uint32_t MaxSpawnCapacity = 0;

protected:
    // The props are respawn props with a capacity, a spawn capacity within
    // it and spawns of 0 or more, and the entity is in the world.
    bool IsRespawnPropsValid() const;
    // Deletes the entity (through the logic's deletion queue).
    void DeleteEntity() const;

private:
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventSpawnNow(Tw::CEvent& event);
    void HandleEventCurrentAmount(Tw::CEvent& event);
};

// The rate engine on a resource doodad: each credit adds one to its amount
// up to `MaxCapacity` (a full doodad takes nothing, yet the credit is
// spent).  On an entity that is no resource doodad the entity deletes
// itself.
class CRefillResourceBehavior : public CRespawnResourceBehavior {
public:
    static constexpr uint32_t kClassId = 0x074234EDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The rate engine's part; nothing of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    int32_t GetCurrentAmount() const override;
    bool SpawnOne() override;

private:
    CResourceDoodad* GetDoodad() const;
};

}  // namespace EGL
