#pragma once
// The build orders the AI makes from standing (or just destroyed) entities
// of its player: from the map maker's pre-placed buildings at activation and
// from destroyed buildings, wall segments and gates for rebuilding.  Each
// order carries the logic's current turn as its Timestamp.
//
// A building becomes an order only when the map script wants it rebuilt:
// its "GameCallback_AIShouldRebuild"(player, type, x, y) must exist and
// answer true.  Walls and gates need no script.

#include <cstdint>
#include <memory>

#include "AI/BuildOrders/BuildOrder.h"

namespace EGL {
class CEntity;
}
namespace EScr {
class CLuaState;
}

namespace EAI {

// A wall segment gives a wall-segment order, a wall gate a wall-gate order,
// any other building a building order; null when none is made.
std::unique_ptr<CBuildOrder> MakeBuildOrderFor(const EGL::CEntity& building, uint32_t phase, int32_t player,
                                               EScr::CLuaState* script);

// Null for a type marked "MapFileDontSave", and unless the script's
// rebuild callback exists and agrees.  The order keeps the type, position,
// orientation and upgrade level (the stored level of an upgradable
// building, else the level its type reports).
std::unique_ptr<CBuildOrderBuilding> MakeBuildingOrder(const EGL::CEntity& building, uint32_t phase, int32_t player,
                                                       EScr::CLuaState* script);
// The wall manager's plan of the segment, free of cost; null unless it
// describes the segment as exactly one plan.
std::unique_ptr<CBuildOrderWallSegment> MakeWallSegmentOrder(uint32_t segment, uint32_t phase);
// The wall manager's plan of the gate, free of cost; null when it gives
// none.
std::unique_ptr<CBuildOrderWallGate> MakeWallGateOrder(uint32_t gate, uint32_t phase);
// The next upgrade of a building, phase 0.
std::unique_ptr<CBuildOrderUpgrade> MakeUpgradeOrder(uint32_t building);

}  // namespace EAI
