#pragma once
// EGL::CPermanentEffectBehavior: logic effects that live as long as their
// entity (a glow, a banner's smoke): made at the entity when it is set up
// from its type, removed when it leaves the world.

#include <cstdint>
#include <vector>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"

namespace EGL {

class CPermanentEffectBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x08D1CB65u;
    // Longer lists in a type file are refused.
    static constexpr uint32_t kMaxEffectTypes = 64;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior props, then the collection "EffectTypes" of "EffectType".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The effect types, so that they are loaded with the map.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    std::vector<uint32_t> EffectTypes;
};

class CPermanentEffectBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x2E415A65u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behavior, then the collection "Effects" of "ID".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override { EntityID = static_cast<int32_t>(entityId); }
    // One effect of each type at the entity's place and orientation; an
    // entity whose props are of another class is deleted.
    void InitFromProperties(CBehaviorProps* props) override;
    // Unless the effects are to stay, each one still there leaves the
    // logic, the newest first.
    void OnEntityRemoved(bool keepEffect) override;

    std::vector<int32_t> Effects;
};

}  // namespace EGL
