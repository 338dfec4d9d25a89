#pragma once
// The military movement fitted to three kinds of unit:
// EGL::CMilitarySoldierMovementBehavior: a soldier of a battalion walks
// with the soldiers' path search; it takes a square for taken while only
// leaders, walking soldiers and soldiers of its own battalion hold it, and
// never while its leader guards someone.
// EGL::CMilitaryBigUnitMovementBehavior: a unit larger than a square walks
// with the big units' path search; only a unit at least its own size
// within that size's reach stands in its way.
// EGL::CHeroMovementBehavior: a knight plans every path around standing
// units from the start, so its moves never end as blocked; outside a
// meta-formation it walks the roads.

#include <cstdint>
#include <memory>

#include "EGameLogic/Movement/MilitaryMovementBehavior.h"

namespace EGL {

class CMilitarySoldierMovementBehavior : public CMilitaryMovementBehavior {
public:
    static constexpr uint32_t kClassId = 0x62F62435u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The distance walked in a whole turn.
    void AddToChecksum(uint32_t& crc) override;
    std::unique_ptr<CMilitaryUnitPath> CreateFinePath() override;
    bool IsSquareTaken(CMovingEntity& entity, const C2DVector& position) override;
};

class CMilitaryBigUnitMovementBehavior : public CMilitaryMovementBehavior {
public:
    static constexpr uint32_t kClassId = 0x749B89D5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    std::unique_ptr<CMilitaryUnitPath> CreateFinePath() override;
    bool IsSquareTaken(CMovingEntity& entity, const C2DVector& position) override;
};

class CHeroMovementBehavior : public CMilitaryMovementBehavior {
public:
    static constexpr uint32_t kClassId = 0x8BA3D7D5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    std::unique_ptr<CMilitaryUnitPath> CreateFinePath() override;
    void CheckOwnSquare(CMovingEntity& entity) override;
    bool IsSquareTaken(CMovingEntity& entity, const C2DVector& position) override;
    bool OnWayBlocked(CMovingEntity& entity) override;
    bool UsesFormationPath() const override;
};

}  // namespace EGL
