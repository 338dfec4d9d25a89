/*
 * Fills one process-wide set of constants from two sources: numbers looked up by name in the ID
 * managers, and tuning values from an XML file laid over the defaults. CreateLogicConstantsEx1
 * only makes the object; InitLogicConstants has to follow, once the managers hold their names,
 * because each lookup is done there and its result kept. The accessor gives null before creation
 * and after destruction.
 */
#include "EGameLogic/StaticIDs/LogicConstants.h"

#include <memory>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/TextValues.h"

namespace EGL {

const char* const g_LogicEx1FileName = "Config\\LogicEx1.xml";

namespace {

CLogicConstantsEx1* g_LogicConstants = nullptr;

// A missing manager and an unknown name both end as 0, so a caller can't tell them apart.
uint32_t LookUp(uint32_t key, const char* name) {
    const Tw::CIDManager* manager = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key));
    return manager != nullptr ? manager->GetIDByName(name) : 0;
}

bool FileExists(Tw::IFileSystem& fileSystem, const char* path) {
    const Tw::SFileInfo info = fileSystem.GetFileInfo(path, 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

}  // namespace

// Assigning a fresh object first puts every field back to its default, so a repeated call keeps
// nothing from an earlier file.
void CLogicConstantsEx1::InitLogicConstants(Tw::IFileSystem& fileSystem) {
    *this = CLogicConstantsEx1();
    KnightEntityType = LookUp(kEntityTypesIDManagerKey, "R_OrizidOruroz");
    TradePostEntityType = LookUp(kEntityTypesIDManagerKey, "B_TradePost");
    GeologistEntityType = LookUp(kEntityTypesIDManagerKey, "U_Geologist");
    GeologistWorkTaskList = LookUp(kTaskListsIDManagerKey, "TL_GEOLOGIST_WORK");
    StoneMineRefillTaskList = LookUp(kTaskListsIDManagerKey, "TL_GEOLOGIST_REFILL_STONE_MINE");
    IronMineRefillTaskList = LookUp(kTaskListsIDManagerKey, "TL_GEOLOGIST_REFILL_IRON_MINE");
    LeaveStoreHouseTaskList = LookUp(kTaskListsIDManagerKey, "TL_GEOLOGIST_LEAVE_STORE_HOUSE");
    StoneMineEntityType = LookUp(kEntityTypesIDManagerKey, "R_StoneMine");
    IronMineEntityType = LookUp(kEntityTypesIDManagerKey, "R_IronMine");
    CisternEntityType = LookUp(kEntityTypesIDManagerKey, "B_Cistern");
    FullRockBarrierEntityType = LookUp(kEntityTypesIDManagerKey, "D_AS_RockBarrier_Full");
    FinalRockBarrierEntityType = LookUp(kEntityTypesIDManagerKey, "D_AS_RockBarrier_Final");
    ClimateZone = LookUp(kClimateZonesIDManagerKey, "Asia");

    // The IDs above are already set here; without the file only the tuning values stay at their
    // defaults.
    if (!FileExists(fileSystem, g_LogicEx1FileName)) return;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, g_LogicEx1FileName, false, false));
    reader->BeginOfBlock("Logic", 1, 1, 0);
    SerializeLogic(reader.get());
    reader->EndOfBlock();
}

void CLogicConstantsEx1::InitLogicConstants() { InitLogicConstants(*Tw::GetFileSystemMgr()); }

// The strings are the names under which the values stand in the file, so renaming one makes the
// value in existing files go unread.
void CLogicConstantsEx1::SerializeLogic(Tw::ISerializer* serializer) {
    constexpr uint32_t kOptional = Tw::SerializationFlagOptional;
    serializer->SerializeFloat(GeologistRefillMineMin, "GeologistRefillMineMin", kOptional);
    serializer->SerializeFloat(GeologistRefillMineMax, "GeologistRefillMineMax", kOptional);
    serializer->SerializeUInt32(GeologistRefillMineBaseCost, "GeologistRefillMineBaseCost", kOptional);
    serializer->SerializeUInt32(GeologistRefillWellCost, "GeologistRefillWellCost", kOptional);
    serializer->SerializeUInt32(WellFertileGroundMaxAmount, "WellFertileGroundMaxAmount", kOptional);
    serializer->SerializeUInt32(WellNonFertileGroundMaxAmount, "WellNonFertileGroundMaxAmount", kOptional);
    serializer->SerializeFloat(DeredoDadezEvidevar, "DeredoDadezEvidevar", kOptional);
    serializer->SerializeBool(NewWaterConsumptionSemantics, "NewWaterConsumptionSemantics", kOptional);
    // Only values that were read get corrected; in the other direction the fields stay untouched.
    if (!serializer->IsReading()) return;
    GeologistRefillMineMin = Tw::ClampFloat(GeologistRefillMineMin, 0.0f, 1.0f);
    GeologistRefillMineMax = Tw::ClampFloat(GeologistRefillMineMax, 0.0f, 1.0f);
    // The maximum wins. A file that gives only a maximum of 0.5 meets the default minimum of 0.7,
    // which drops to 0.5.
    if (GeologistRefillMineMax < GeologistRefillMineMin) GeologistRefillMineMin = GeologistRefillMineMax;
}

CLogicConstantsEx1* CreateLogicConstantsEx1() {
    // Pointers taken from the accessor before this call dangle afterwards.
    DestroyLogicConstantsEx1();
    g_LogicConstants = new CLogicConstantsEx1();
    return g_LogicConstants;
}

void DestroyLogicConstantsEx1() {
    delete g_LogicConstants;
    // With the pointer null, a second call deletes nothing; CreateLogicConstantsEx1 relies on this
    // when no object exists yet.
    g_LogicConstants = nullptr;
}

CLogicConstantsEx1* GetLogicConstantsEx1() { return g_LogicConstants; }

}  // namespace EGL
