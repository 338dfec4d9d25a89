#pragma once
// EGL::CDiscoverableResource: an entity that names the good it yields (the
// `GoodType` of its type props).  EGL::CResourceDoodad: a resource with a
// remaining amount that workers take away; its model changes as the amount
// falls below two thirds and one third of the capacity, and an empty
// doodad shows its depleted model or leaves the world.  An empty stone or
// iron mine can be refilled by a geologist.

#include <cstdint>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Services/ResourceEntity.h"

namespace EGL {

class CGoodAmounts;
class CResourceDoodadProperties;

// What a resource can deliver now.
enum EResourceAvailability : int32_t {
    ResourceNothing = 0,
    ResourceFrozenOver = 1,
    ResourceAvailable = 2,
    ResourceOutOfSeason = 3,
};
// A doodad: nothing when empty, frozen over while the water is frozen (for
// a type that can freeze over), out of season for raw fish that does not
// grow now.  Another entity answers by its type's resource props (nothing
// without).
EResourceAvailability GetResourceAvailability(CEntity* entity);

// True with the first add-on's constants for an entity of the stone or
// iron mine type.
bool IsGeologistRefillType(const CEntity& entity);

class CDiscoverableResource : public CEntity {
public:
    static constexpr uint32_t kClassId = 0x6ADCD604u;
    // A player discovered the resource (EGL::CEventPlayerID).
    static constexpr uint32_t kEventDiscovered = 0x20110;

    CDiscoverableResource();
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity part; it keeps nothing of its own.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The good of the type props (0 without resource props).
    virtual uint32_t GetResourceGoodType() const;

private:
    // "GameCallback_ResourceDiscovered" at once, its feedback queued.
    void HandleEventDiscovered(Tw::CEvent& event);
};

class CResourceDoodad;

// The display part of a resource doodad (part 0x77EAD554 of the entity
// display): how much is left of how much it can hold.  The doodad makes it
// and hands it out.
class IResourceDoodadDisplay {
public:
    static constexpr uint32_t kPartId = 0x77EAD554u;
    explicit IResourceDoodadDisplay(const CResourceDoodad& doodad) : m_Doodad(&doodad) {}
    IResourceDoodadDisplay(const IResourceDoodadDisplay&) = delete;
    IResourceDoodadDisplay& operator=(const IResourceDoodadDisplay&) = delete;
    virtual ~IResourceDoodadDisplay() = default;
    virtual uint32_t GetPartID() const { return kPartId; }

    uint32_t GetAmount() const;
    // The most the doodad holds: its respawn behaviour's maximum where it
    // has one, else its own capacity.
    uint32_t GetCapacity() const;

private:
    const CResourceDoodad* m_Doodad;
};

class CResourceDoodad : public CDiscoverableResource, public IResourceEntity {
public:
    // No turn of its own.
    int32_t GetIdleUntil(int32_t turn) const override { return GetTaskIdleUntil(turn); }
    static constexpr uint32_t kClassId = 0xB0778F47u;
    // Sent to the doodad itself when it runs empty.
    static constexpr uint32_t kEventResourceEmpty = 0x2011A;
    // Asked of the doodad itself before its resource blocking is applied or
    // removed (EGL::CEventGetValueBool): a tree answers true and blocks its
    // own footprint instead.
    static constexpr uint32_t kQueryTreeBlocking = 0x10007;
    static constexpr const char* kRefillTrace = "void __thiscall EGL::CResourceDoodad::Geologist_Refill(void)";

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 2; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    void InitFromCreator(const CEntityCreator& creator) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    // The entity's own blocking together with the resource blocking (unless
    // a tree blocks instead): placing, moving, turning, removing and the
    // landscape's rebuilds all go through these two.
    void ApplyBlocking() override;
    void RemoveBlocking() override;

    // The build-blocked bit (0x400) under the type's blocking and
    // build-blocking areas, at the doodad's position and orientation.
    // Removing clears the blocked bits (0x900) and the build-blocked bit
    // under the blocking areas, then the build-blocked bit under the
    // build-blocking areas.  Nothing without resource props.
    void ApplyResourceBlocking();
    void RemoveResourceBlocking();
    // The reach of the tree the doodad was felled from where it knows one:
    // the tree's footprint is what it blocks.
    float GetBlockingReach() const override;

    // IResourceEntity (the good is the type's, as for every resource).
    uint32_t GetResourceGoodType() const override { return CDiscoverableResource::GetResourceGoodType(); }
    int32_t GetResourceAmount() const override { return static_cast<int32_t>(Amount); }
    void* QueryDisplayPart(uint32_t partId) override {
        return partId == IResourceDoodadDisplay::kPartId ? &m_Display : nullptr;
    }

    // Null when the type's props are no resource doodad props.
    const CResourceDoodadProperties* GetResourceProps() const;
    // Stores the amount; crossing a third downwards shows the type's model
    // for it, reaching 0 (without a respawn behaviour) announces the empty
    // resource and shows the depleted model or deletes the doodad.
    void SetAmount(uint32_t amount);
    // "GameCallback_Feedback_MineAmountChanged" queued for an iron or stone
    // doodad: its ID, good, territory, the territory's player and amount.
    void ReportMineAmount() const;

    // Geologists: an empty stone or iron mine (with the first add-on's
    // constants) can be refilled; each refill costs more gold than the last.
    bool IsGeologistRefillable() const;
    // Resizes the list to the gold of the next refill; leaves it for a
    // doodad that cannot be refilled.
    void GetGeologistRefillCost(CGoodAmounts& cost) const;
    // The capacity a refill fills towards (the respawn behaviour's maximum
    // where there is one).
    uint32_t GetRefillCapacity() const;
    // Fills the mine to a random share of its refill capacity between the
    // constants' minimum and maximum; nothing when that comes to 0.
    void Geologist_Refill();

    uint32_t GoodType = 0;
    uint32_t Capacity = 0;
    uint32_t Amount = 0;
    uint32_t Geologist_Refills = 0;

private:
    IResourceDoodadDisplay m_Display{*this};
    // False (after deleting the doodad) when the type props are no resource
    // doodad props.
    bool CheckTypeProps();
    // Whether something on the doodad (a tree) answered the blocking
    // question.
    bool IsBlockingAnswered();
};

}  // namespace EGL
