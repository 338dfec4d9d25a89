#pragma once
// The properties of the animation behaviors: EGL::CAnimationBehaviorProps
// (nothing of its own) and EGL::CAnimationBehaviorExProps, the animation
// set of an entity type (one per model where the type names extra sets) and
// the animation it starts with.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CAnimationBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x7B4A2BEDu;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class CAnimationBehaviorExProps : public CAnimationBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x2AE74258u;
    // An "ExtraAnimSets" list longer than this is refused.
    static constexpr uint32_t kMaxExtraAnimSets = 1024;

    struct SExtraAnimSet {
        uint32_t Model = 0;
        uint32_t AnimSet = 0;
    };

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base's members, "AnimSet", "DefaultAnimation", then the optional
    // collection "ExtraAnimSets" of "ExtraAnimSet" blocks ("Model",
    // "AnimSet").
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The set of a model: its extra set, else AnimSet.
    uint32_t GetAnimSetForModel(uint32_t model) const;

    uint32_t AnimSet = 0;
    uint32_t DefaultAnimation = 0;
    std::vector<SExtraAnimSet> ExtraAnimSets;
};

}  // namespace EGL
