/*
 * Runs a tree entity through a short timed life, either growing or collapsing, and then deletes
 * it. Initialization checks the props and notes the starting turn; each executed turn derives the
 * elapsed time from that turn and sets scale and height offset anew. Since the starting turn is
 * saved, a loaded tree carries on where it was.
 */
#include "EGameLogic/Resources/TreeGrowBehavior.h"

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CTreeGrowBehaviorProps, EGL::CTreeGrowBehaviorProps::kClassId);
TW_REGISTER_CLASS(EGL::CTreeGrowBehavior, EGL::CTreeGrowBehavior::kClassId);

namespace EGL {

void CTreeGrowBehaviorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using P = CTreeGrowBehaviorProps;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<P, CBehaviorProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, Collapse), "Collapse", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, TimeSeconds), "TimeSeconds", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, Offset), "Offset", o);
    });
    table.Serialize(serializer, this);
}

void CTreeGrowBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CTreeGrowBehavior, CBehavior>(b.Next(), nullptr, 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTreeGrowBehavior, StartTurn), "StartTurn", o);
    });
    table.Serialize(serializer, this);
}

// The props are stored before they are checked, which is why ExecuteTurn casts them again. Null
// props fail the cast as well and delete the entity.
const CTreeGrowBehaviorProps* CTreeGrowBehavior::CheckProps(CBehaviorProps* props) {
    m_Props = props;
    CEntity* entity = GetEntity();
    if (entity == nullptr) return nullptr;
    const auto* own = dynamic_cast<const CTreeGrowBehaviorProps*>(props);
    if (own == nullptr) entity->Delete(false);
    return own;
}

void CTreeGrowBehavior::InitFromProperties(CBehaviorProps* props) {
    const CTreeGrowBehaviorProps* own = CheckProps(props);
    if (own == nullptr) return;
    // A growing tree starts at nothing, so it is not at full size before its first turn. GetEntity
    // needs no check here, as CheckProps returns props only when the entity exists.
    if (!own->Collapse) GetEntity()->Scale = 0.0f;
    StartTurn = GetLogicTurn();
}

// Scale and StartTurn are left alone; resetting them would start the growth over.
void CTreeGrowBehavior::InitAfterLoad(CBehaviorProps* props) { CheckProps(props); }

void CTreeGrowBehavior::ExecuteTurn(int32_t turn) {
    CEntity* entity = GetEntity();
    const auto* props = dynamic_cast<const CTreeGrowBehaviorProps*>(m_Props);
    if (entity == nullptr || props == nullptr || entity->IsRemoved()) return;
    // Ten turns make a second. With StartTurn 100 and TimeSeconds 2, turn 110 gives 1 second and a
    // scale of 0.5, and turn 120 deletes the entity.
    const float elapsed = static_cast<float>(turn - StartTurn) / 10.0f;
    // TimeSeconds has no effect on a collapsing tree.
    const float duration = props->Collapse ? kCollapseSeconds : props->TimeSeconds;
    // A time of 0 also ends here from StartTurn on, before the division by the duration below.
    if (!(elapsed < duration)) {  // also a time that is no number
        entity->Delete(false);
        return;
    }
    entity->Scale = props->Collapse ? 1.0f : elapsed / duration;
    // A falling tree tells the display when its fall began (in seconds);
    // a growing one stands on the ground.
    entity->HeightOffset = props->Collapse ? static_cast<float>(StartTurn) * 0.1f : 0.0f;
}

}  // namespace EGL
