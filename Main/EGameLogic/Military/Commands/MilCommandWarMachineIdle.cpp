#include "EGameLogic/Military/Commands/MilCommandWarMachineIdle.h"

#include <cmath>

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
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

}  // namespace EGL
