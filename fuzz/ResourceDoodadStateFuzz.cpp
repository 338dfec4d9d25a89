// Feeds arbitrary serialized resource doodads (as a saved game holds them:
// the entity, the good, the capacity, the amount left and the geologist's
// refills) through their reader, in any serialized form.  Whatever reads is
// written again and must read back the same.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

// Each input is read into a doodad by DoodadFuzzRead. If that works, DoodadFuzzWrite writes it as
// XML and then as binary, and each result is read into a second doodad and compared by
// DoodadFuzzSame; a refused or different copy aborts, which the fuzzer reports. The ID managers
// and the entity manager outlive the inputs and must exist before the first doodad is made. With a
// seed folder set, the process writes its seeds and exits before any fuzzing.
constexpr uint32_t kDoodadFuzzKeys[] = {EGL::kEntityTypesIDManagerKey, EGL::kModelsIDManagerKey,
                                        EGL::kTaskListsIDManagerKey, EGL::kGoodsIDManagerKey,
                                        EGL::kEffectTypesIDManagerKey, EGL::kEntityCategoriesIDManagerKey};

// The static's initialiser does the work on the first call, so calling this for each input costs
// no more than a check.
void DoodadFuzzSetUp() {
    static const bool done = [] {
        for (uint32_t key : kDoodadFuzzKeys) {
            // A zero index counts as "no manager for this key yet", so a manager that already
            // exists is kept and not made twice.
            if (Tw::FindIDManagerIndex(key) == 0) {
                auto* ids = new Tw::CIDManager(key, "ResourceDoodadStateFuzz");
                ids->RegisterID("First");
                ids->RegisterID("Second");
            }
        }
        return EGL::CreateEntityManager() != nullptr;
    }();
    (void)done;
}

std::string DoodadFuzzWrite(EGL::CResourceDoodad& doodad, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("root", mode, [&](Tw::ISerializer* writer) { doodad.Serialize(writer, 2); });
}

bool DoodadFuzzRead(const uint8_t* data, size_t size, EGL::CResourceDoodad& doodad) {
    // Opening the input is inside the try as well, since choosing the form already depends on the
    // bytes. After false the doodad may be half filled and must not be compared.
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        reader->BeginOfBlock("root", 1, 2, 0);
        doodad.Serialize(reader.get(), 2);
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

bool DoodadFuzzSame(const EGL::CResourceDoodad& a, const EGL::CResourceDoodad& b) {
    return a.GoodType == b.GoodType && a.Capacity == b.Capacity && a.Amount == b.Amount &&
           a.Geologist_Refills == b.Geologist_Refills && a.EntityType == b.EntityType && a.Position == b.Position;
}

// Null when no entity was made or when it is of another class, so callers check before use.
EGL::CResourceDoodad* NewDoodad() {
    return dynamic_cast<EGL::CResourceDoodad*>(EGL::NewEntityOfClass(EGL::CResourceDoodad::kClassId));
}

// Takes null, so callers can pass both doodads without checking which were made.
void DeleteDoodad(EGL::CEntity* entity) {
    if (entity == nullptr) return;
    entity->DetachAll();
    delete entity;
}

void WriteDoodadFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    // Needed here because seeds are written from LLVMFuzzerInitialize, before any input has run
    // the set-up.
    DoodadFuzzSetUp();
    EGL::CResourceDoodad* doodad = NewDoodad();
    if (doodad != nullptr) {
        doodad->GoodType = 2;
        doodad->Capacity = 300;
        doodad->Amount = 120;
        doodad->Geologist_Refills = 3;
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            TwFuzz::WriteSeed(folder, "doodad-" + std::to_string(mode), DoodadFuzzWrite(*doodad, mode));
        }
    }
    DeleteDoodad(doodad);
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteDoodadFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 1,048,576 bytes are skipped to bound the time and memory of one run.
    if (size > (1u << 20)) return 0;
    DoodadFuzzSetUp();
    EGL::CResourceDoodad* doodad = NewDoodad();
    EGL::CResourceDoodad* again = NewDoodad();
    if (doodad != nullptr && again != nullptr && DoodadFuzzRead(data, size, *doodad)) {
        for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
            const std::string written = DoodadFuzzWrite(*doodad, mode);
            if (!DoodadFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), *again) ||
                !DoodadFuzzSame(*doodad, *again)) {
                abort();
            }
        }
    }
    DeleteDoodad(doodad);
    DeleteDoodad(again);
    return 0;
}
