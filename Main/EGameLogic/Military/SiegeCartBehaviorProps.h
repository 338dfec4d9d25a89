#pragma once
// EGL::CSiegeCartBehaviorProps: a siege cart's type data: the good it
// carries as ammunition and how much a new cart starts with, the engine
// types it can be assembled into, and the assembly's delay (milliseconds in
// the file, whole turns once read) and the model shown meanwhile.

#include <cstdint>
#include <vector>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CSiegeCartBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x277C4585u;
    // A type file names no more engine types than this.
    static constexpr uint32_t kMaxEngines = 256;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool CanBecome(uint32_t engineType) const;

    uint32_t AmmunitionType = 0;
    int32_t AmmunitionAmount = 0;
    // Turns, once read.
    int32_t ConstructionDelay = 0;
    uint32_t ConstructionModel = 0;
    std::vector<uint32_t> EngineList;
};

}  // namespace EGL
