/*
 * Fires are ordinary logic effects whose sound follows the burning and not the effect's creation.
 * OnCreated, or InitAfterLoad for a loaded fire, caches the type's props in m_FireProps;
 * BindToBurningEntity then posts a start event and the destructor posts the stop. Both events go
 * through PostFireSound and carry the same handle, which is how the stop names the sound that was
 * started. Creation or loading has to come before the binding, or the start event carries sound 0.
 */
#include "EGameLogic/Effects/EffectFire.h"

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {

TW_REGISTER_CLASS(EGL::CEffectFireProps, CEffectFireProps::kClassId);
TW_REGISTER_CLASS(EGL::CEffectFire, CEffectFire::kClassId);

void CEffectFireProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function-local static, so the lambda runs on the first call and later calls
    // for other objects reuse it; it may hold member offsets but nothing that belongs to one
    // instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CEffectFireProps, CEffectProps>(b.Next(), nullptr, o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffectFireProps, SpreadTime), "SpreadTime", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffectFireProps, SpreadDelay), "SpreadDelay", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEffectFireProps, SpreadRadius), "SpreadRadius", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectFireProps, SoundID), kLogicSoundsIDManagerKey,
                                   "SoundID", o);
    });
    table.Serialize(serializer, this);
}

CEffectFire::CEffectFire() {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    // Without the effect type manager the type stays 0.
    EffectType = types != nullptr ? types->GetIDByName(kTypeName) : 0;
}

// The base part is still alive here, so PostFireSound can read the ID and the position.
CEffectFire::~CEffectFire() { PostFireSound(false); }

void CEffectFire::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CEffectFire, CEffect>(b.Next(), nullptr, o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffectFire, LastSpreadTime), "LastSpreadTime", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEffectFire, HasSpread), "HasSpread", o);
    });
    table.Serialize(serializer, this);
}

void CEffectFire::OnCreated() {
    // The type's sound is the fire's: it starts when the fire is bound to
    // what burns, not when the fire is made.
    ReadTypeLifetime();
    // The cast gives null for props of another class; PostFireSound then sends sound 0.
    m_FireProps = dynamic_cast<const CEffectFireProps*>(GetTypeProps());
}

void CEffectFire::InitAfterLoad() {
    CEffect::InitAfterLoad();
    m_FireProps = dynamic_cast<const CEffectFireProps*>(GetTypeProps());
}

void CEffectFire::BindToBurningEntity(uint32_t entityId) {
    const CEntityManager* entities = GetEntityManager();
    // The entity is only checked for existence. Its ID is not kept, and the sound plays at the
    // effect's own position.
    if (entities == nullptr || entities->LookupEntityByID(entityId) == nullptr) return;
    PostFireSound(true);
}

void CEffectFire::PostFireSound(bool start) const {
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    if (sound == nullptr) return;
    CEventSound3d event;
    event.Start = start;
    // Props of another class (or none bound yet) give no sound to name;
    // the stop goes out with its handle all the same.
    event.SoundID = m_FireProps != nullptr ? m_FireProps->SoundID : 0;
    // The top bit sets the handle apart from the plain effect ID: effect 5 gives 0x80000005.
    event.EmitterID = GetFireSoundHandle();
    event.X = Position.X;
    event.Y = Position.Y;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    event.Z = landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(Position)) : 0.0f;
    event.Flag = true;
    event.Value = 0;
    sound->PostEvent(event);
}

}  // namespace EGL
