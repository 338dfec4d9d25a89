#pragma once
// ED::CRallyPointBehaviorProps: the props of a barracks' rally point flag:
// the behaviour props and "RallyPointModel", the flag's model (0: none).

#include <cstdint>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"

namespace ED {

class CRallyPointBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x506D6995u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The behaviour props as a base-class block, then the model, optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;

    uint32_t RallyPointModel = 0;
};

}  // namespace ED
