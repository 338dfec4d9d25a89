#pragma once
// EGL::CMilMetaFormation: a group of battalions, carts and war machines
// that a player moves together.  It holds one target and orientation for
// the group, a place for every member around the target and the pace maker
// (the slowest member), whose speed the others match.
//
// Members are kept ordered by their formation kind (the entity's answer:
// 3 cart, 4 engine, anything else the default kind), members of one kind
// in the order they joined.  Places: the default members stand in rows of
// three (centre, right, left) behind the target, the carts in pairs
// (right, left) behind them, the engines one by one behind the carts; each
// place is then moved to the nearest square of the member's own sector.
//
// A formation enters the process-wide manager when it is made and leaves it
// when it dies; the ID it gets there is not stored (a saved formation gets
// its ID back from the saved table).

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CEntity;

class CMilMetaFormation final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x3796CA85u;
    static constexpr uint32_t kMaxMembers = 128;
    // How far a place may move to lie in the member's sector.
    static constexpr float kPlaceSearchDistance = 10000.0f;
    static constexpr uint32_t kKindCart = 3;
    static constexpr uint32_t kKindEngine = 4;

    struct SMember {
        int32_t EntityID = 0;
        C2DVector TargetPos;  // the member's place
    };

    CMilMetaFormation();
    ~CMilMetaFormation() override;
    CMilMetaFormation(const CMilMetaFormation&) = delete;
    CMilMetaFormation& operator=(const CMilMetaFormation&) = delete;

    // Tw::IObject.  Reading refuses more than kMaxMembers members, counts
    // outside 0..kMaxMembers, member IDs that are no entity IDs and
    // positions that are no numbers.
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // 0 when the manager was full (or there is none).
    uint32_t GetID() const { return m_ID; }

    // The entity joins when the formation has room, it is no member yet,
    // it exists, it belongs to the formation's player (any player for the
    // first member), it is in no formation (query 0x20104 answers 0) and it
    // can join (query 0x20103 answers true).  It is told 0x20105 with the
    // formation's ID.  False when it did not join.
    bool AddMember(uint32_t entityId);
    // A member leaves (told 0x20106 when it still exists); the pace maker
    // is chosen again.
    void RemoveMember(uint32_t entityId);
    void RemoveAllMembers();
    // Only a position on the map is taken.
    void SetTarget(const C2DVector& position, float orientation);
    // Gives every member its place, then lets members of one kind swap
    // places so that each walks as straight along the formation's axis as
    // the others allow.
    void ComputeMemberPlaces();
    // The member with the smallest movement speed and that speed (0 and the
    // largest float when no member has a movement behavior).
    void ChoosePaceMaker();
    bool IsMember(uint32_t entityId) const;
    // The member's place; false for an entity that is no member.
    bool GetMemberPlace(uint32_t entityId, C2DVector& place) const;
    // No member that walks carries any movement flag.
    bool AreAllMembersStopped() const;
    // The count of the kind (default, cart or engine) less n, not below 0.
    void ReduceKindCount(uint32_t kind, int32_t n);
    // The per-turn update: the approximated orientation.
    void ExecuteTurn();

    const std::vector<SMember>& GetMembers() const { return Members; }
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(Members.size()); }

    int32_t PlayerID = -1;
    int32_t PlayerSectorType = 0;
    std::vector<SMember> Members;
    C2DVector TargetPos;
    float TargetOrientation = 0.0f;
    int32_t PaceMakerID = 0;
    float Speed = 0.0f;
    float SpeedFactor = 1.0f;
    int32_t DefaultMemberCount = 0;
    int32_t CartMemberCount = 0;
    int32_t EngineMemberCount = 0;
    float ApproximatedOrientation = 0.0f;

private:
    // The place of the member at the index before it is moved into the
    // member's sector.
    C2DVector GetFormationPlace(int32_t index) const;
    // The place moved to the nearest square of the member's sector; (0, 0)
    // when there is none.
    C2DVector PlaceInMemberSector(const C2DVector& place, CEntity* member) const;
    int32_t* KindCount(uint32_t kind);
    void RecountKinds();
    // The mean facing of the leading kind's members.
    float ComputeApproximatedOrientation() const;

    uint32_t m_ID = 0;
};

// The kind the entity takes in a formation (its answer; a gone entity
// counts as the default kind).
uint32_t GetMetaFormationKind(uint32_t entityId);

}  // namespace EGL
