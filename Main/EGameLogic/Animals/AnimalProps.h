#pragma once
// EGL::CAnimalProps: the type props of wild animals (the entity type's own
// props, not a behaviour's): the territory and wander ranges, the shy range
// and flight, the task lists and the seasons in which the animal hides.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

class CAnimalProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x21487A57u;
    // A stored list of inactive seasons longer than this is refused.
    static constexpr uint32_t kMaxInactiveSeasons = 64;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the collection "InactiveSeasons" (elements
    // "Season", each a season by name).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool IsInactiveInSeason(uint32_t season) const;

    float TerritoryRadius = 0.0f;
    float WanderRangeMin = 2.0f;
    float WanderRangeMax = 6.0f;
    uint32_t DefaultTaskList = 0;
    // 0 turns fleeing off.
    float ShyRange = 500.0f;
    uint32_t FleeTaskList = 0;
    bool IsOnPredefinedPath = false;
    // An entity category: settlers at or above it are no danger; 0: all are.
    uint32_t RequiredFamiliarityToAllowApproch = 0;
    float FleeSpeedModifier = 1.0f;
    // Kept with the type; nothing reads it.
    bool WandersNearBuildings = false;
    std::vector<uint32_t> InactiveSeasons;
};

}  // namespace EGL
