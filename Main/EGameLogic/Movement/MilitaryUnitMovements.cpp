/*
 * Fits the shared military step loop to three kinds of unit by overriding the choices it leaves
 * open: which fine path class to create, when a square ahead counts as taken and, for knights, how
 * to react to a blocked way. The occupancy tests for soldiers and big units compare the grid's
 * count for a square with the occupants they manage to walk in its list. Knights fall back on the
 * base test and steer by the collision avoidance switch instead. None of the three classes adds
 * saved state, so their serialization goes through one shared template.
 */
#include "EGameLogic/Movement/MilitaryUnitMovements.h"

#include <cstring>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Movement/MilitaryUnitPath.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/MovingEntities/OccupationGrid.h"
#include "EGameLogic/Search/SpiralPositionIterator.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CMilitarySoldierMovementBehavior, EGL::CMilitarySoldierMovementBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CMilitaryBigUnitMovementBehavior, EGL::CMilitaryBigUnitMovementBehavior::kClassId);
TW_REGISTER_CLASS(EGL::CHeroMovementBehavior, EGL::CHeroMovementBehavior::kClassId);

namespace EGL {

namespace {

// The static table exists once per T and is built on the first call. It describes nothing but the
// base part, so a field added to one of the three classes needs an entry of its own to be saved.
template <class T>
void SerializeAsMilitaryMovement(T* behavior, Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<T, CMilitaryMovementBehavior>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, behavior);
}

bool IsLeader(const CMovingEntity& entity) { return dynamic_cast<const CMilitaryLeader*>(&entity) != nullptr; }

}  // namespace

// ---- soldiers --------------------------------------------------------------------------

void CMilitarySoldierMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeAsMilitaryMovement(this, serializer);
}

// Feeds the raw bits of the distance into the checksum, so speeds that differ in the last bit give
// different sums. A CurrentSpeed of 500 enters as the float 50.
void CMilitarySoldierMovementBehavior::AddToChecksum(uint32_t& crc) {
    const float distance = CurrentSpeed * 0.1f;
    uint8_t bytes[sizeof distance];
    std::memcpy(bytes, &distance, sizeof distance);
    crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
}

std::unique_ptr<CMilitaryUnitPath> CMilitarySoldierMovementBehavior::CreateFinePath() {
    return std::make_unique<CSoldierPath>();
}

// Walks the occupant list until someone fails the pass test, which answers false at once. The
// answer is true when the whole list passes and covers the grid's count.
bool CMilitarySoldierMovementBehavior::IsSquareTaken(CMovingEntity& entity, const C2DVector& position) {
    const auto* soldier = dynamic_cast<const CMilitarySoldier*>(&entity);
    const uint32_t leaderId = soldier != nullptr ? static_cast<uint32_t>(soldier->LeaderID) : 0;
    // A leader with a guard target switches the test off for his whole battalion before the grid
    // is looked at.
    if (auto* leader = dynamic_cast<CMilitaryLeader*>(GetEntityIfValid(leaderId))) {
        if (leader->GetGuardTargetID() != 0) return false;
    }
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    if (grid == nullptr) return false;
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    const uint32_t count = grid->GetCount(square.X, square.Y);
    // Needed for the result, not just for speed: an empty list would reach the last line with 0 >=
    // 0 and report an empty square as taken.
    if (count == 0) return false;
    uint32_t walked = 0;
    for (CMovingEntity* occupant = grid->GetFirstEntity(square.X, square.Y); occupant != nullptr;
         occupant = occupant->GetNextInOccupationCell()) {
        const auto* other = dynamic_cast<const CMilitarySoldier*>(occupant);
        // The test of leaderId against 0 keeps two soldiers without a leader from passing as
        // members of one battalion.
        const bool passes = IsLeader(*occupant) ||
                            (other != nullptr && (other->IsMoving() || (leaderId != 0 && other->LeaderID ==
                                                                                              static_cast<int32_t>(leaderId))));
        if (!passes) return false;
        ++walked;
    }
    // Leaders are listed without adding to the count, so walked may exceed it: a leader and two
    // walking soldiers give 3 >= 2. A count of 3 with one listed soldier gives 1 >= 3, and the
    // square is not taken.
    return walked >= count;
}

// ---- big units -------------------------------------------------------------------------

void CMilitaryBigUnitMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeAsMilitaryMovement(this, serializer);
}

std::unique_ptr<CMilitaryUnitPath> CMilitaryBigUnitMovementBehavior::CreateFinePath() {
    return std::make_unique<CMilitaryBigUnitPath>();
}

// Checks the squares around the position and stops in each at the first occupant that is no leader
// and at least as large as this unit. For size 3, a square holding units of size 1 and then 3
// gives walked 1 against count 2 and is taken; two units of size 1 give 2 against 2 and let it
// pass. Size decides here, not whether the occupant moves.
bool CMilitaryBigUnitMovementBehavior::IsSquareTaken(CMovingEntity& entity, const C2DVector& position) {
    COccupationGrid* grid = GetEntityServices().OccupationGrid;
    if (grid == nullptr) return false;
    const int32_t size = entity.GetBlockSize();
    const CGridPosition square = CCoordConverter::WorldToGridPos(position);
    CSpiralPositionIterator spiral(grid->GetBounds(), square.X, square.Y, size, 0);
    for (CGridPosition cell = spiral.GetFirstCell(); !spiral.IsAtEnd(); cell = spiral.Next()) {
        const uint32_t count = grid->GetCount(cell.X, cell.Y);
        if (count == 0) continue;
        uint32_t walked = 0;
        for (CMovingEntity* occupant = grid->GetFirstEntity(cell.X, cell.Y);
             occupant != nullptr && (IsLeader(*occupant) || occupant->GetBlockSize() < size);
             occupant = occupant->GetNextInOccupationCell()) {
            ++walked;
        }
        if (walked < count) return true;
    }
    return false;
}

// ---- knights ---------------------------------------------------------------------------

void CHeroMovementBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeAsMilitaryMovement(this, serializer);
}

// The flag must be set before the first search, because FindPath copies it into the search
// switches and derives from it that the path may not be straightened.
std::unique_ptr<CMilitaryUnitPath> CHeroMovementBehavior::CreateFinePath() {
    auto path = std::make_unique<CMilitaryUnitPath>();
    path->AvoidingCollisions = true;
    return path;
}

void CHeroMovementBehavior::CheckOwnSquare(CMovingEntity& entity) {
    CollisionAvoidanceMayBeActivated = false;
    // Calls the base test by its qualified name, since this class's own override answers false
    // while avoidance is on and would hide a standing unit on the square.
    if (CMilitaryMovementBehavior::IsSquareTaken(entity, entity.Position)) SwitchCollisionAvoidanceOn(entity);
}

bool CHeroMovementBehavior::IsSquareTaken(CMovingEntity& entity, const C2DVector& position) {
    // A path planned with avoidance already leads round standing units, so testing its squares
    // again would only stop the knight on the way.
    if (IsCollisionAvoidanceOn()) return false;
    return CMilitaryMovementBehavior::IsSquareTaken(entity, position);
}

// Answering false keeps the move going; the reaction to the obstacle is the switch to avoidance,
// made just when it is not on yet.
bool CHeroMovementBehavior::OnWayBlocked(CMovingEntity& entity) {
    if (!IsCollisionAvoidanceOn()) SwitchCollisionAvoidanceOn(entity);
    return false;
}

bool CHeroMovementBehavior::UsesFormationPath() const {
    const CMovingEntity* entity = GetMovingEntity();
    return entity != nullptr && entity->MetaFormationID == 0;
}

}  // namespace EGL
