/*
 * Gives a large unit its ordinary settler turn and then puts it back on ground its player can use
 * if it stands in no sector. The soldier queries go from the siege tower behavior to the carried
 * leader's fight behavior and answer 0 where a link is missing.
 */
#include "EGameLogic/Settlers/BigSettler.h"

#include <vector>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Landscape/CoordConverter.h"
#include "EGameLogic/Military/LeaderFightBehavior.h"
#include "EGameLogic/Military/SiegeTowerBehavior.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CBigSettler, EGL::CBigSettler::kClassId);

namespace EGL {

void CBigSettler::ExecuteTurn() {
    CSettler::ExecuteTurn();
    // The base turn can remove the entity, which must not be moved after that.
    if (IsRemoved()) return;
    const CSettlerProps* props = GetSettlerProps();
    // Kinds allowed on blocked ground would otherwise be pulled off it each turn.
    if (props != nullptr && props->CanBePlacedOnBlockedGround) return;
    KeepOnValidGround();
}

bool CBigSettler::KeepOnValidGround() {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return false;
    const int32_t type = GetPlayerSectorType();
    const int32_t size = GetBlockSize();
    const CGridPosition cell = CCoordConverter::WorldToGridPos(Position);
    // Sector 0 means no sector; with any other the unit stays where it is.
    if (landscape->GetPlayerSectorAt(PlayerID, type, cell.X, cell.Y, size) != 0) return false;
    C2DVector found = Position;
    // The search reaches as far as the map is wide. If it fails, the old place is put back,
    // whatever the search left in found.
    if (!landscape->FindNearestFreePosition(Position, PlayerID, type, size, landscape->GetMapWidth(), found)) {
        found = Position;
    }
    SetPosition(found);
    return true;
}

CLeaderFightBehavior* CBigSettler::GetCarriedLeaderFight() const {
    auto* self = const_cast<CBigSettler*>(this);
    const CSiegeTowerBehavior* tower = self->GetBehavior<CSiegeTowerBehavior>();
    return tower != nullptr ? tower->GetCarriedLeaderFight() : nullptr;
}

uint32_t CBigSettler::GetLeaderSoldierID(uint32_t index) const {
    CLeaderFightBehavior* fight = GetCarriedLeaderFight();
    if (fight == nullptr) return 0;
    std::vector<uint32_t> ids;
    fight->GetSoldierIDs(ids);
    // An index past the last soldier answers 0.
    return index < ids.size() ? ids[index] : 0;
}

uint32_t CBigSettler::GetLeaderSoldierCount() const {
    CLeaderFightBehavior* fight = GetCarriedLeaderFight();
    return fight != nullptr ? fight->GetSoldierCount() : 0;
}

}  // namespace EGL
