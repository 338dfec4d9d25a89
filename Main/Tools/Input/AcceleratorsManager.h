#pragma once
// EToolsManager::CAcceleratorsManager: a receiver of the input chain that
// fires key accelerators on key down and key up.  One per process (the
// runtime class keeps it); accelerators are not owned.

#include <unordered_set>

#include "Tools/Input/InputDriven.h"
#include "TwLib/Core/Object.h"

namespace EToolsManager {

class CAcceleratorsManager final : public Tw::IObject, public IAcceleratorsManager {
public:
    static constexpr uint32_t kClassId = 0xE7E49DA9;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    // True at the first accelerator whose key is the event's and one of
    // whose modifiers is held, when its Trigger answers true.
    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;
    bool AddAccelerator(IAccelerator* accelerator) override;
    bool RemoveAccelerator(IAccelerator* accelerator) override;

private:
    std::unordered_set<IAccelerator*> m_Accelerators;
};

}  // namespace EToolsManager
