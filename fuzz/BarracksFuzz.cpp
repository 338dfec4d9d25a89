// Feeds arbitrary stored barracks to their readers: the first byte chooses
// the saved barracks entity (0), the barracks type props (1) or the barracks
// behavior props (2); the rest is the "root" block in any serialized form.
// Props that read are written again and must read back the same.  Bad input
// must end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/BarracksBuilding.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Military/MilitaryBarracksBehavior.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

bool BarracksFuzzSame(const EGL::CBarracksBuildingProps& a, const EGL::CBarracksBuildingProps& b) {
    return a.ProducedUnitTypeList == b.ProducedUnitTypeList && a.ProduceBattalion == b.ProduceBattalion &&
           a.BattalionSize == b.BattalionSize && a.MaxNumberOfUpgrades == b.MaxNumberOfUpgrades;
}

bool BarracksFuzzSame(const EGL::CMilitaryBarracksBehaviorProps& a, const EGL::CMilitaryBarracksBehaviorProps& b) {
    return a.EnableAutoProduction == b.EnableAutoProduction &&
           a.EnableAutoProductionWhenFull == b.EnableAutoProductionWhenFull &&
           a.StartAutoProduction == b.StartAutoProduction;
}

// Props that read write themselves again and read back the same.
template <class T>
void BarracksFuzzProps(const uint8_t* data, size_t size) {
    T props;
    if (!TwFuzz::ReadRootBlock(data, size, props)) return;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = TwFuzz::WriteRootBlock(props, mode);
        T again;
        if (!TwFuzz::ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !BarracksFuzzSame(props, again)) {
            abort();
        }
    }
}

void BarracksFuzzSeed(const char* folder, const std::string& name, char kind, const std::string& block) {
    TwFuzz::WriteSeed(folder, name, std::string(1, kind) + block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The sample types give the names the readers look up; entities take
    // their IDs from a manager.  Both live as long as the run.
    static GGlue::CGluePropsMgr* typeData = new GGlue::CGluePropsMgr();
    static EGL::SGameLogicInit init{};
    TwFuzz::LoadSampleTypeData(*typeData, init);
    static EGL::CEntityManager* manager = EGL::CreateEntityManager();
    (void)manager;
    const uint32_t sword = Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName("U_MilitarySword");
    if (const char* folder = TwFuzz::SeedFolder()) {
        auto* barracks = dynamic_cast<EGL::CBarracksBuilding*>(EGL::NewEntityOfClass(EGL::CBarracksBuilding::kClassId));
        barracks->RallyPoint = EGL::C2DVector(4200.0f, 3100.0f);
        barracks->EnableAutoProductionWhenFull = true;
        barracks->FirstSetRallyPoint = false;
        EGL::CBarracksBuildingProps props;
        props.ProducedUnitTypeList = {sword, sword};
        props.ProduceBattalion = true;
        props.BattalionSize = 6;
        props.DefaultRallyPoint = EGL::C2DVector(0.0f, -700.0f);
        EGL::CMilitaryBarracksBehaviorProps behavior;
        behavior.EnableAutoProductionWhenFull = true;
        behavior.StartAutoProduction = true;
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            BarracksFuzzSeed(folder, "barracks" + m, '\0', TwFuzz::WriteRootBlock(static_cast<EGL::CEntity&>(*barracks), mode));
            BarracksFuzzSeed(folder, "props" + m, '\1', TwFuzz::WriteRootBlock(props, mode));
            BarracksFuzzSeed(folder, "behavior" + m, '\2', TwFuzz::WriteRootBlock(behavior, mode));
        }
        delete barracks;
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    const uint8_t kind = data[0] % 3;
    ++data;
    --size;
    if (kind == 0) {
        auto* barracks = dynamic_cast<EGL::CBarracksBuilding*>(EGL::NewEntityOfClass(EGL::CBarracksBuilding::kClassId));
        if (barracks == nullptr) abort();
        TwFuzz::ReadRootBlock(data, size, static_cast<EGL::CEntity&>(*barracks));
        delete barracks;
    } else if (kind == 1) {
        BarracksFuzzProps<EGL::CBarracksBuildingProps>(data, size);
    } else {
        BarracksFuzzProps<EGL::CMilitaryBarracksBehaviorProps>(data, size);
    }
    return 0;
}
