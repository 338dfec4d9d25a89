#include "EGameLogic/Walls/WallGatePlan.h"

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CWallGatePlan::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    if (types == nullptr) Tw::ThrowFormattedError("The entity types are not loaded!");
    serializer->SerializeInt32(PlayerId, "PlayerId", 0);
    serializer->SerializeID(GateType, types, "GateType", Tw::SerializationFlagIDMustExist);
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", 0);
    serializer->SerializeBool(BuildImmediately, "BuildImmediately", 0);
    SerializeC2DVector(serializer, Pivot, "Pivot");
}

}  // namespace EGL
