#pragma once
// EGL::CBehaviorProps: the base of every logic behavior props class.  An
// entity type file lists behaviors; the logic half of an entry names the
// class of the behavior that entities of the type receive (0: none).
//
// Derived props classes serialize this part as a nameless base-class block
// (Tw::InitMemberDescBaseClass<Derived, EGL::CBehaviorProps>), so that
// `Class` is a child of the derived class's element.

#include <cstdint>

#include "EGameLogic/Diagnostics/CheckData.h"
#include "TwLib/Core/Object.h"

namespace EGL {

struct SPreloadResourceIDs;

class CBehaviorProps : public Tw::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t kClassId = 0x29B5CF4Du;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    // Adds the models, effects and sounds the behavior uses; nothing here.
    virtual void CollectResourceIDs(SPreloadResourceIDs& /*lists*/) {}

    bool CheckData(const char* /*context*/) override { return true; }

    // Position of the entry in the type file's behavior list (entries
    // without a logic half count too); set by the loader, never serialized.
    int32_t BehaviorIndex = 0;
    uint32_t Class = 0;
};

}  // namespace EGL
