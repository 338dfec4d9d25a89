#pragma once
// EGL::CLogicConstantsEx1: logic constants that the first add-on's rules
// read by name: a few entity types, task lists and the climate zone "Asia",
// and tuning values from "Config\LogicEx1.xml" (block "Logic").  The game
// logic creates the object when its creation parameters ask for the add-on
// and reaches it through the process-wide accessor.

#include <cstdint>

namespace Tw {
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace EGL {

constexpr uint32_t kEntityTypesIDManagerKey = 0x68D5322Du;
constexpr uint32_t kTaskListsIDManagerKey = 0x044356DDu;
extern const char* const g_LogicEx1FileName;  // "Config\LogicEx1.xml"

class CLogicConstantsEx1 {
public:
    // The defaults; InitLogicConstants fills the rest.
    CLogicConstantsEx1() = default;

    // Looks the names up (without registering; unknown names give 0) in the
    // managers registered under the entity-type, task-list and climate-zone
    // keys, then reads the file through the file system when it exists.
    void InitLogicConstants(Tw::IFileSystem& fileSystem);
    void InitLogicConstants();  // through the process-wide file system

    // The members of the block "Logic", each optional; reading clamps the
    // mine refill bounds into [0, 1] and the minimum to at most the maximum.
    void SerializeLogic(Tw::ISerializer* serializer);

    uint32_t KnightEntityType = 0;                 // "R_OrizidOruroz"
    uint32_t TradePostEntityType = 0;              // "B_TradePost"
    uint32_t GeologistEntityType = 0;              // "U_Geologist"
    uint32_t GeologistWorkTaskList = 0;            // "TL_GEOLOGIST_WORK"
    uint32_t StoneMineRefillTaskList = 0;          // "TL_GEOLOGIST_REFILL_STONE_MINE"
    uint32_t IronMineRefillTaskList = 0;           // "TL_GEOLOGIST_REFILL_IRON_MINE"
    uint32_t LeaveStoreHouseTaskList = 0;          // "TL_GEOLOGIST_LEAVE_STORE_HOUSE"
    uint32_t StoneMineEntityType = 0;              // "R_StoneMine"
    uint32_t IronMineEntityType = 0;               // "R_IronMine"
    uint32_t CisternEntityType = 0;                // "B_Cistern"
    uint32_t FullRockBarrierEntityType = 0;        // "D_AS_RockBarrier_Full"
    uint32_t FinalRockBarrierEntityType = 0;       // "D_AS_RockBarrier_Final"
    uint32_t ClimateZone = 0;                      // "Asia"
    bool NewWaterConsumptionSemantics = true;
    float GeologistRefillMineMin = 0.7f;
    float GeologistRefillMineMax = 1.0f;
    uint32_t GeologistRefillMineBaseCost = 500;
    uint32_t GeologistRefillWellCost = 200;
    uint32_t WellFertileGroundMaxAmount = 100;
    uint32_t WellNonFertileGroundMaxAmount = 50;
    float DeredoDadezEvidevar = 1.3f;
};

// The process-wide object: Create replaces any previous one with a fresh
// object (defaults only; the caller runs InitLogicConstants).
CLogicConstantsEx1* CreateLogicConstantsEx1();
void DestroyLogicConstantsEx1();
CLogicConstantsEx1* GetLogicConstantsEx1();

}  // namespace EGL
