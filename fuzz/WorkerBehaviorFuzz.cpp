// Feeds arbitrary saved worker behaviors (a block "Worker" in any serialized
// form, version 1 or 2 by the first byte) to an unattached worker: its
// fields, carrying hands, work events read through the class factory and the
// geologist position.  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

void WorkerFuzzIDManagers() {
    static const bool registered = [] {
        const std::pair<uint32_t, const char*> managers[] = {{EGL::kGoodsIDManagerKey, "G_Wood"},
                                                             {EGL::kLogicSoundsIDManagerKey, "SND_Hammer"},
                                                             {EGL::kEffectTypesIDManagerKey, "FX_Smoke"}};
        for (const auto& [key, name] : managers) {
            if (Tw::FindIDManagerIndex(key) == 0) {
                auto* manager = new Tw::CIDManager(key, "WorkerBehaviorFuzz");
                manager->RegisterID(name);
            }
        }
        return true;
    }();
    (void)registered;
}

std::string WorkerFuzzWrite(EGL::CWorkerBehavior& worker, uint32_t mode, uint32_t version) {
    return std::string(1, static_cast<char>(version)) +
           TwFuzz::WriteSerializedBlock("Worker", mode,
                                        [&](Tw::ISerializationWriter* writer) { worker.Serialize(writer, version); });
}

// Seeds: a fresh worker and one in a work step carrying goods.
void WorkerFuzzWriteSeeds(const char* folder) {
    EGL::CWorkerBehavior fresh;
    EGL::CWorkerBehavior busy;
    busy.WorkWaitUntilRestTime = 3000;
    busy.MissingGoodType = 1;
    busy.Hands[1].Current = EGL::CGoodAmount(1, 2);
    busy.Hands[1].Stack.push_back(EGL::CGoodAmount(1, 1));
    busy.BuildingConstructionMaterial.Amounts.push_back(EGL::CGoodAmount(1, 5));
    busy.WorkWaitUntilEvents.push_back(std::make_unique<EGL::CWorkWaitUntilEventSound>(1, 7, 500, 127));
    busy.WorkWaitUntilEvents.push_back(std::make_unique<EGL::CWorkWaitUntilEventEffect>(0, 2, 0, 1999, 1));
    busy.GeologistPositionAtObject = EGL::C2DVector(100, 200);
    int number = 0;
    for (EGL::CWorkerBehavior* worker : {&fresh, &busy}) {
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            for (uint32_t version : {1u, 2u}) {
                TwFuzz::WriteSeed(folder, "worker" + std::to_string(number++), WorkerFuzzWrite(*worker, mode, version));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WorkerFuzzIDManagers();
    if (const char* folder = TwFuzz::SeedFolder()) {
        WorkerFuzzWriteSeeds(folder);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data + 1, size - 1);
        EGL::CWorkerBehavior worker;
        reader->BeginOfBlock("Worker", 1, 1, 0);
        worker.Serialize(reader.get(), data[0] & 3u);
        reader->EndOfBlock();
        for (const auto& event : worker.GetWorkWaitUntilEvents()) event->Update(1000, 2000);
        (void)worker.GetCarriedStackCount(1);
    } catch (const Tw::CException&) {
    }
    return 0;
}
