#pragma once
// EToolsManager::CInputHandler: offers every input event to its receivers
// from the last added to the first.  A receiver that handles the event is
// passed on as handledBy to the ones after it; the handler itself always
// answers false.  Receivers are not owned.

#include <vector>

#include "Tools/Input/InputDriven.h"
#include "TwLib/Core/Object.h"

namespace EToolsManager {

class CInputHandler final : public Tw::IObject, public IInputHandler {
public:
    static constexpr uint32_t kClassId = 0x84FCE32A;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;
    bool AddInputDriven(Tw::IObject* object) override;
    bool RemoveInputDriven(Tw::IObject* object) override;

    size_t GetReceiverCount() const { return m_Receivers.size(); }

private:
    std::vector<Tw::IObject*> m_Receivers;
};

}  // namespace EToolsManager
