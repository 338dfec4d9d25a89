/*
 * Sound sources on the map take their names and tags from the props of their entity type. A sound
 * point pushes: it posts an event when it is initialised, loaded or deleted. Music locations and
 * ambient sounds post nothing here and answer through their getters instead. Tag and play list are
 * not kept in the entity but looked up in the type props at each request. The entities serialize
 * their CEntity part alone, so a loaded sound point has to announce itself again.
 */
#include "EGameLogic/Entities/SoundEntities.h"

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/Event.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

template <class TEntity>
void SerializeEntityPart(Tw::ISerializer* serializer, TEntity* entity) {
    // Built on the first call and reused afterwards; as a static in a template, each entity class
    // gets its own table.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<TEntity, CEntity>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, entity);
}

// The props of the entity's type, of the class wanted (null otherwise).
template <class TProps>
const TProps* TypePropsOf(const CEntity& entity) {
    const CEntityProps* props = entity.GetTypeProps();
    if (props == nullptr) {
        // When the entity has no props pointer, its type number is looked up in the shared props
        // table; without that table the result stays null.
        const CEntitiesProps* all = GetEntityServices().EntitiesProps;
        props = all != nullptr ? all->GetProps(entity.EntityType) : nullptr;
    }
    // A dynamic_cast of null gives null, so callers need one test for both missing props and props
    // of another class.
    return dynamic_cast<const TProps*>(props);
}

}  // namespace

TW_REGISTER_CLASS(EGL::CSoundPointEntityProperties, CSoundPointEntityProperties::kClassId);
TW_REGISTER_CLASS(EGL::CSoundLocationMusicEntityProperties, CSoundLocationMusicEntityProperties::kClassId);
TW_REGISTER_CLASS(EGL::CSoundPointEntity, CSoundPointEntity::kClassId);
TW_REGISTER_CLASS(EGL::CSoundLocationMusicEntity, CSoundLocationMusicEntity::kClassId);
TW_REGISTER_CLASS(EGL::CAmbientSoundEntity, CAmbientSoundEntity::kClassId);

void CSoundPointEntityProperties::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The base props go first, through a direct call with the version; the table below holds only
    // the field added here.
    CEntityProps::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CSoundPointEntityProperties, Tag), "Tag",
                                    Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CSoundLocationMusicEntityProperties::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    CEntityProps::Serialize(serializer, version);
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CSoundLocationMusicEntityProperties, Playlist),
                                    "Playlist", Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

// ---- sound points ----------------------------------------------------------

void CSoundPointEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeEntityPart(serializer, this);
}

void CSoundPointEntity::InitEntityFromProperties() {
    CEntity::InitEntityFromProperties();
    // Comes after the base call because the event reads the entity's type and position.
    PostSoundPointEvent(true);
}

void CSoundPointEntity::InitEntityAfterLoad() {
    CEntity::InitEntityAfterLoad();
    PostSoundPointEvent(true);
}

void CSoundPointEntity::Delete(bool /*keepEffect*/) {
    // The caller's keepEffect is ignored. The stop event reads ID, type and position after this
    // call, so the base Delete must leave the object and these values usable.
    CEntity::Delete(false);
    PostSoundPointEvent(false);
}

Tw::CStr CSoundPointEntity::GetTag() {
    const auto* props = TypePropsOf<CSoundPointEntityProperties>(*this);
    return props != nullptr ? props->Tag : Tw::CStr();
}

void CSoundPointEntity::PostSoundPointEvent(bool on) {
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    if (sound == nullptr) return;
    // Looked up at each event: a new type data set registers a new manager.
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    // Without a manager, a valid type or a landscape, name or height keeps the event's default,
    // and the event is still posted.
    CEventSoundPoint event;
    event.On = on;
    // Start and stop carry the same entity ID, which ties the two events together.
    event.SoundPointID = static_cast<int32_t>(GetID());
    if (types != nullptr && types->IsValidID(EntityType)) event.SoundName = types->GetName(EntityType);
    event.Tag = GetTag();
    const C2DVector position = GetPosition();
    event.X = position.X;
    event.Y = position.Y;
    if (const ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        event.Z = static_cast<float>(landscape->GetHeightAtPosition(position));
    }
    sound->PostEvent(event);
}

// ---- music locations ------------------------------------------------------

void CSoundLocationMusicEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeEntityPart(serializer, this);
}

void CSoundLocationMusicEntity::Delete(bool /*keepEffect*/) { CEntity::Delete(false); }

std::string CSoundLocationMusicEntity::GetMusicName() const {
    const auto* props = TypePropsOf<CSoundLocationMusicEntityProperties>(*this);
    return props != nullptr ? std::string(props->Playlist.c_str()) : std::string();
}

// ---- ambient sounds -------------------------------------------------------

void CAmbientSoundEntity::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeEntityPart(serializer, this);
}

void CAmbientSoundEntity::InitFromCreator(const CEntityCreator& creator) {
    CEntity::InitFromCreator(creator);
    // Set after the base call so that it replaces whatever player the creator brought.
    PlayerID = 1;
}

void CAmbientSoundEntity::FillEntityCreator(CEntityCreator& creator) const {
    creator.EntityType = EntityType;
    creator.Name = Name;
    creator.PlayerID = PlayerID;
    creator.Position = GetPosition();
    creator.Orientation = 0.0f;
    creator.Scale = Scale;
    creator.Health = Health;
}

void CAmbientSoundEntity::GetSoundData(SEntitySoundData& data) const {
    data.EntityID = static_cast<int32_t>(GetID());
    const C2DVector position = GetPosition();
    data.X = position.X;
    data.Y = position.Y;
    // A Scale of 1.5 gives a size of 150; Health below is passed on unscaled.
    data.Size = Scale * 100.0f;
    data.Level = Health;
}

}  // namespace EGL
