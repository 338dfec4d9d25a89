#pragma once
// EGL::CRoadCreator: the record a road is made from: its two end points, its
// player and whether it is a trail.  The map file keeps one per road, the
// editor's road tool and its undo actions keep them too.
//
// Two stored forms: version 2 with the short names "P" (player, left out
// when 0), "T" (trail, left out when false), "S" and "E" (the points, child
// blocks), and version 1 with "PlayerID", "Trail", "Start" and "End"; every
// value is optional when read.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CRoadCreator : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x5FE24803u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    bool operator==(const CRoadCreator& other) const {
        return Start == other.Start && End == other.End && PlayerID == other.PlayerID && Trail == other.Trail;
    }

    C2DVector Start;
    C2DVector End;
    int32_t PlayerID = 0;
    bool Trail = false;
};

}  // namespace EGL
