#include "EGameLogic/Military/Commands/MilCommandWarMachineIdle.h"

#include <climits>
#include <cmath>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "TwLib/Core/ClassFactory.h"

TW_REGISTER_CLASS(EGL::CMilCommandWarMachineIdle, EGL::CMilCommandWarMachineIdle::kClassId);

namespace EGL {

void CMilCommandWarMachineIdle::Start() {
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(m_Owner);
    const CStationaryFightBehaviorProps* props = fight != nullptr ? fight->GetStationaryProps() : nullptr;
    if (props != nullptr) StartTaskListOnUnit(props->DefendTL);
}

int32_t CMilCommandWarMachineIdle::Execute(int32_t budget) {
    auto* fight = dynamic_cast<CStationaryFightBehavior*>(m_Owner);
    CMovingEntity* entity = GetEntity();
    if (fight == nullptr || entity == nullptr) return budget;
    if (fight->HasEnoughWarMachineCrew() && !fight->IsDefended) {
        State = StateFinished;
        return 0;
    }
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    if (landscape != nullptr && landscape->IsSquareRepelling(column, row)) {
        const C2DVector stand = fight->FindStandPositionNearby();
        if (std::fabs(static_cast<double>(stand.X) - entity->Position.X) >= 1e-10 ||
            std::fabs(static_cast<double>(stand.Y) - entity->Position.Y) >= 1e-10) {
            entity->SetPosition(stand);
            State = StateFinished;
            return 0;
        }
    }
    return budget;
}

int32_t CMilCommandWarMachineIdle::GetIdleUntil(int32_t turn) const {
    const auto* fight = dynamic_cast<const CStationaryFightBehavior*>(m_Owner);
    CMovingEntity* entity = GetEntity();
    if (State != StateRunning || fight == nullptr || entity == nullptr) return turn + 1;
    // A leader that takes the machine wakes it (a new observer); the
    // strength of one already there changes without telling the machine,
    // so it is looked at every turn, as is defending, which ends the wait
    // only with a crew.
    if (entity->ObserverEntities.Count(ATTACHMENT_LEADER_ATTACHED_TO_WAR_MACHINE) != 0 ||
        fight->HasEnoughWarMachineCrew()) {
        return turn + 1;
    }
    // Repelling ground: where it may step depends on its neighbours too.
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    if (landscape == nullptr || landscape->IsSquareRepelling(column, row)) return turn + 1;
    return INT32_MAX;
}

}  // namespace EGL
