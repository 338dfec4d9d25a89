/*
 * Lets settlers approach a water place as they would a building. The type's approach offset is
 * turned and moved into the world, then passed to the building code, which picks the position for
 * the player and unit size.
 */
#include "EGameLogic/Civil/ShallowWater.h"

#include <cmath>

#include "EGameLogic/Buildings/Building.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

TW_REGISTER_CLASS(EGL::CShallowWaterProps, EGL::CShallowWaterProps::kClassId);
TW_REGISTER_CLASS(EGL::CShallowWater, EGL::CShallowWater::kClassId);

namespace EGL {

void CShallowWater::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CShallowWater, CEntity>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

// Null when the type has props of another class.
void CShallowWater::TakeProps() { m_ShallowProps = dynamic_cast<const CShallowWaterProps*>(GetTypeProps()); }

void CShallowWater::InitEntityFromProperties() {
    CEntity::InitEntityFromProperties();
    TakeProps();
}

void CShallowWater::InitEntityAfterLoad() {
    CEntity::InitEntityAfterLoad();
    // The pointer is not in the member table, so it must be taken again after loading.
    TakeProps();
}

C2DVector CShallowWater::GetWorldApproachPosition() const {
    const C2DVector offset = GetApproachPos();
    const float c = std::cos(Orientation);
    const float s = std::sin(Orientation);
    // Turns the offset counterclockwise by Orientation in radians, then adds the position: offset
    // (2, 0) at a quarter turn becomes (0, 2), so a place at (10, 10) gives (10, 12).
    return Position + C2DVector(offset.X * c - offset.Y * s, offset.X * s + offset.Y * c);
}

C2DVector CShallowWater::GetApproachPositionForPlayer(int32_t player, int32_t playerSectorType,
                                                      int32_t unitSize) const {
    return CBuilding::ApproachPositionAt(GetWorldApproachPosition(), player, playerSectorType, unitSize);
}

}  // namespace EGL
