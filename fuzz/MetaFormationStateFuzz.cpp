// Feeds arbitrary saved meta-formation tables (the meta-formation manager's
// part of a saved logic state, any serialized form) to a fresh manager.
// What reads is ticked, has its places computed, is written in the XML and
// the binary form and must read back the same.  Bad input must end in
// Tw::CException, never in a crash, a hang, unbounded memory or a formation
// left in a wrong slot.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

EGL::CMilMetaFormationManager* MetaFormationFuzzManager() {
    static std::unique_ptr<EGL::CMilMetaFormationManager> manager = EGL::CMilMetaFormationManager::Create();
    return manager.get();
}

std::string MetaFormationFuzzWrite(EGL::CMilMetaFormationManager* manager, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("root", mode, [manager](Tw::ISerializer* s) { manager->SerializeState(s); });
}

bool MetaFormationFuzzRead(EGL::CMilMetaFormationManager* manager, const uint8_t* data, size_t size) {
    if (TwFuzz::ReadRootBlockWith(data, size, [manager](Tw::ISerializer* s) { manager->SerializeState(s); })) return true;
    if (manager->GetNumberOfItems() != 0) abort();  // a failed read leaves the table empty
    return false;
}

// Two formations with a free slot before them: one with members of every
// kind, one empty.
void MetaFormationFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    EGL::CMilMetaFormationManager* manager = MetaFormationFuzzManager();
    manager->DestroyMetaFormation(manager->CreateMetaFormation());
    EGL::CMilMetaFormation* formation = manager->GetMilMetaFormationByID(manager->CreateMetaFormation());
    manager->CreateMetaFormation();
    formation->PlayerID = 2;
    formation->PlayerSectorType = 2;
    for (int32_t id : {0x10005, 0x10009, 0x2000C}) {
        EGL::CMilMetaFormation::SMember member;
        member.EntityID = id;
        member.TargetPos = EGL::C2DVector(1000.0f, static_cast<float>(id & 0xFFFF) * 100.0f);
        formation->Members.push_back(member);
    }
    formation->TargetPos = EGL::C2DVector(1000.0f, 2000.0f);
    formation->TargetOrientation = 1.5f;
    formation->DefaultMemberCount = 1;
    formation->CartMemberCount = 1;
    formation->EngineMemberCount = 1;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        TwFuzz::WriteSeed(folder, "formations-" + std::to_string(mode), MetaFormationFuzzWrite(manager, mode));
    }
    formation->Members.clear();
    manager->RemoveAll();
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MetaFormationFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    EGL::CMilMetaFormationManager* manager = MetaFormationFuzzManager();
    if (!MetaFormationFuzzRead(manager, data, size)) return 0;
    // Every item stands in the slot its ID names.
    for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
        const auto& slot = manager->GetSlot(i);
        if (slot.Item != nullptr && (slot.Item->GetID() & EGL::kItemSlotMask) != static_cast<uint32_t>(i)) abort();
    }
    const int32_t items = manager->GetNumberOfItems();
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = MetaFormationFuzzWrite(manager, mode);
        manager->RemoveAll();
        if (!MetaFormationFuzzRead(manager, reinterpret_cast<const uint8_t*>(written.data()), written.size()) ||
            manager->GetNumberOfItems() != items) {
            abort();
        }
    }
    manager->ExecuteTurn();
    for (int32_t i = 1; i <= manager->GetHighestUsedSlot(); ++i) {
        if (EGL::CMilMetaFormation* formation = manager->GetSlot(i).Item) formation->ComputeMemberPlaces();
    }
    manager->RemoveAll();
    return 0;
}
