/*
 * Moves a captured cart to the capturing player, then sends its load as a goods event to the
 * entity that now stands for the cart. The event's Result carries that entity's ID between the two
 * steps.
 */
#include "EGameLogic/Military/CartCapture.h"

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Events/GoodsEvents.h"
#include "EGameLogic/Events/MilitaryEvents.h"

namespace EGL {

void CaptureCart(CEntity& cart, CEventCapture& capture, uint32_t goodType, uint32_t amount, uint32_t handOverEvent) {
    if (capture.Result == 0) {
        ILogicForEntities* logic = GetEntityServices().Logic;
        capture.Result = logic != nullptr
                             ? static_cast<int32_t>(logic->ReassignEntityToPlayer(cart.GetID(), capture.AttackerPlayerID))
                             : 0;
    }
    // Looked up by ID because the reassignment may have replaced the object; without a valid
    // entity the load goes nowhere.
    CEntity* captured = CBehavior::GetEntityIfValid(static_cast<uint32_t>(capture.Result));
    if (captured == nullptr || goodType == 0) return;
    CEventGoodAmount handOver(handOverEvent, CGoodAmount(goodType, amount));
    captured->HandleEvent(handOver);
}

}  // namespace EGL
