#pragma once
// ED::CAnimationBehaviorSlaveProps: which animations a settler's slave
// models play while the settler plays an animation: per master animation
// the first and the second slave's animation.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

class CAnimationBehaviorSlaveProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x34DA4565u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props' members, then the collection "SlaveAnimation" of
    // "Mapping" blocks with "Master", "Slave" and "Slave2" (animations by
    // name).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Every master and slave animation that is not 0.
    void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;

    // The animation slave k (1 or 2) plays while the master plays
    // `master`; 0 (the slave's pose stays) for a master animation without
    // a mapping.
    uint32_t GetSlaveAnimation(uint32_t master, int slave) const;

    std::map<uint32_t, std::pair<uint32_t, uint32_t>> Mapping;
};

}  // namespace ED
