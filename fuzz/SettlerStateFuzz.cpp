// Feeds arbitrary serialized settler state through its readers: the first
// byte chooses a stored military leader (its soldier slots and their turn
// order, as a saved game holds it), the settler and thief type props (as
// a type file holds them) or a supplier's wait for room in the stores (the
// goods it brings, as a saved game holds them); the rest is the file, in
// any serialized form.
// Whatever reads is written again and must read back the same.  Bad input
// must end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Military/MilitaryLeader.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Settlers/SettlerProps.h"
#include "EGameLogic/Settlers/WaitForStorageCapacityBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// The ID managers the settler props name their members through.
constexpr uint32_t kSettlerFuzzKeys[] = {
    EGL::kEntityTypesIDManagerKey,       EGL::kModelsIDManagerKey,          EGL::kTaskListsIDManagerKey,
    EGL::kTaskTypesIDManagerKey,         EGL::kArmorClassIDManagerKey,      EGL::kGoodsIDManagerKey,
    EGL::kOnScreenIconsIDManagerKey,     EGL::kLogicSoundsIDManagerKey,     EGL::kSoundImpactTypesIDManagerKey,
    EGL::kSoundProjectileTypesIDManagerKey, EGL::kEffectTypesIDManagerKey,  EGL::kTreeModelsIDManagerKey,
    EGL::kClimateZonesIDManagerKey,      EGL::kEntityCategoriesIDManagerKey};

// The static local runs its initializer once per process, so the seed writer and every fuzz input
// can call this freely. The ID managers are registered before the entity manager is created.
void SettlerFuzzSetUp() {
    static const bool done = [] {
        TwFuzz::RegisterTwoNameIDManagers(kSettlerFuzzKeys, "SettlerStateFuzz");
        return EGL::CreateEntityManager() != nullptr;
    }();
    (void)done;
}

// Only Tw::CException counts as a refusal; anything else escapes and stops the fuzzer. On false
// the object may be partly filled, so callers must not go on to use its contents.
bool SettlerFuzzRead(const uint8_t* data, size_t size, Tw::IObject& object, uint32_t version = 1) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    // Writing leaves the position behind the data; the reader has to start at the first byte.
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(reader.get(), version);
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Compares the soldier order and each slot's entity ID. The sizes are checked first, so one index
// is valid for both slot lists.
bool SettlerFuzzSame(const EGL::CMilitaryLeader& a, const EGL::CMilitaryLeader& b) {
    if (a.GetSoldierOrder() != b.GetSoldierOrder() || a.GetSlots().size() != b.GetSlots().size()) return false;
    for (size_t i = 0; i < a.GetSlots().size(); ++i) {
        if (a.GetSlots()[i].EntityID != b.GetSlots()[i].EntityID) return false;
    }
    return true;
}

bool SettlerFuzzSame(const EGL::CThiefProps& a, const EGL::CThiefProps& b) {
    return a.Familiar == b.Familiar && a.DoesntAlert == b.DoesntAlert && a.HiddenModel == b.HiddenModel &&
           a.IdleTaskList == b.IdleTaskList && a.HealingSeconds == b.HealingSeconds;
}

// Goods must match position by position, so the same goods in another order count as different.
// The equal counts checked first keep GetAt in range for both.
bool SettlerFuzzSame(const EGL::CWaitForStorageCapacityBehavior& a, const EGL::CWaitForStorageCapacityBehavior& b) {
    if (a.GoldAmount != b.GoldAmount || a.TargetPlayerID != b.TargetPlayerID ||
        a.GoodAmounts.GetCount() != b.GoodAmounts.GetCount()) {
        return false;
    }
    for (uint32_t i = 0; i < a.GoodAmounts.GetCount(); ++i) {
        if (!(a.GoodAmounts.GetAt(i) == b.GoodAmounts.GetAt(i))) return false;
    }
    return true;
}

// Accepts null because callers pass on the result of a dynamic_cast. The entity is detached while
// it is still whole, then deleted.
void DeleteEntity(EGL::CEntity* entity) {
    if (entity == nullptr) return;
    entity->DetachAll();
    delete entity;
}

// The type of the object picks the SettlerFuzzSame overload. The second object is reused for both
// modes, so reading must replace old contents: if one good were appended to the one left by the
// XML pass, the counts would be 2 and 1 and the check would abort.
template <class T>
void SettlerFuzzRoundTrip(T& object, T& again, uint32_t version = 1) {
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = TwFuzz::WriteRootBlock(object, mode);
        // The bytes come from our own writer, so a refusal here is a failure just like a
        // difference. The comparison runs only after a successful read.
        if (!SettlerFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again, version) ||
            !SettlerFuzzSame(object, again)) {
            abort();
        }
    }
}

// Returns without effect when no seed folder is given; otherwise it writes the seeds and ends the
// process, so no fuzzing follows.
void WriteSettlerFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SettlerFuzzSetUp();
    EGL::CThiefProps props;
    props.Familiar = {1, 2};
    props.DoesntAlert = {2};
    props.HealingSeconds = 4;
    auto* leader = dynamic_cast<EGL::CMilitaryLeader*>(EGL::NewEntityOfClass(EGL::CMilitaryLeader::kClassId));
    EGL::CWaitForStorageCapacityBehavior wait;
    wait.GoodAmounts.Add(EGL::CGoodAmount(1, 30));
    wait.GoldAmount = 30;
    wait.TargetPlayerID = 2;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        // The leading byte is the selector LLVMFuzzerTestOneInput tests: 2 for the wait, 1 for the
        // props, 0 for the leader. The count constructor is needed for the zero byte, since a
        // plain literal would end at it and give an empty string.
        TwFuzz::WriteSeed(folder, "wait-" + std::to_string(mode), std::string(1, '\x02') + TwFuzz::WriteRootBlock(wait, mode));
        TwFuzz::WriteSeed(folder, "props-" + std::to_string(mode), std::string(1, '\x01') + TwFuzz::WriteRootBlock(props, mode));
        if (leader != nullptr) {
            TwFuzz::WriteSeed(folder, "leader-" + std::to_string(mode), std::string(1, '\0') + TwFuzz::WriteRootBlock(*leader, mode));
        }
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteSettlerFuzzSeeds();
    return 0;
}

// An empty input is dropped because the selector byte is read unconditionally. The low two bits
// choose: 2 (also 6) is the wait, 1 and 3 are the props, 0 (also 4) is the leader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    SettlerFuzzSetUp();
    if ((data[0] & 3) == 2) {
        EGL::CWaitForStorageCapacityBehavior wait;
        // The wait is read at its own current version, in the first read and in the round trip;
        // the other two kinds use version 1.
        const uint32_t version = wait.GetSerializationVersion();
        if (!SettlerFuzzRead(data + 1, size - 1, wait, version)) return 0;
        EGL::CWaitForStorageCapacityBehavior again;
        SettlerFuzzRoundTrip(wait, again, version);
        return 0;
    }
    if ((data[0] & 1) != 0) {
        EGL::CThiefProps props;
        if (!SettlerFuzzRead(data + 1, size - 1, props)) return 0;
        EGL::CThiefProps again;
        SettlerFuzzRoundTrip(props, again);
        return 0;
    }
    auto* leader = dynamic_cast<EGL::CMilitaryLeader*>(EGL::NewEntityOfClass(EGL::CMilitaryLeader::kClassId));
    auto* again = dynamic_cast<EGL::CMilitaryLeader*>(EGL::NewEntityOfClass(EGL::CMilitaryLeader::kClassId));
    // A refused read skips the round trip but does not return early, because both entities are on
    // the heap and must still reach DeleteEntity.
    if (leader != nullptr && again != nullptr && SettlerFuzzRead(data + 1, size - 1, *leader)) {
        SettlerFuzzRoundTrip(*leader, *again);
    }
    DeleteEntity(leader);
    DeleteEntity(again);
    return 0;
}
