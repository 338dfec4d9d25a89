// Feeds arbitrary saved building inhabitants (a block "InhabitantAspect" in
// any serialized form, as a saved building holds one) to an unbound aspect
// and reads its needs back.  Bad input must end in Tw::CException, never in
// a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Buildings/InhabitantAspect.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

void InhabitantAspectFuzzGoods() {
    static const bool registered = [] {
        if (Tw::FindIDManagerIndex(EGL::kGoodsIDManagerKey) == 0) {
            auto* goods = new Tw::CIDManager(EGL::kGoodsIDManagerKey, "InhabitantAspectFuzz");
            goods->RegisterID("G_Gold");
            goods->RegisterID("G_Wood");
        }
        return true;
    }();
    (void)registered;
}

std::string InhabitantAspectFuzzWrite(EGL::CBuildingInhabitantAspect& aspect, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("InhabitantAspect", mode, [&](Tw::ISerializationWriter* writer) { aspect.Serialize(writer, 1); });
}

// Seeds: a fresh aspect, and one with needs, wealth goods and mourning.
void InhabitantAspectFuzzWriteSeeds(const char* folder) {
    EGL::CBuildingInhabitantAspect fresh;
    EGL::CBuildingInhabitantAspect busy;
    busy.ActiveNeedMask = 0x86;
    busy.Needs[1].State = 0.3f;
    busy.Needs[7].CriticalThreshold = 0.5f;
    busy.WealthGoodStates[2] = 0.25f;
    busy.WorkersInMourning = 1;
    busy.WorkerMourningDurationMS = 3000;
    int number = 0;
    for (EGL::CBuildingInhabitantAspect* aspect : {&fresh, &busy}) {
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            TwFuzz::WriteSeed(folder, "aspect" + std::to_string(number++), InhabitantAspectFuzzWrite(*aspect, mode));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InhabitantAspectFuzzGoods();
    if (const char* folder = TwFuzz::SeedFolder()) {
        InhabitantAspectFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        EGL::CBuildingInhabitantAspect aspect;
        reader->BeginOfBlock("InhabitantAspect", 1, 1, 0);
        aspect.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        for (int32_t need = 0; need < EGL::CBuildingInhabitantAspect::kNeedCount; ++need) {
            (void)aspect.IsNeedCritical(need);
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
