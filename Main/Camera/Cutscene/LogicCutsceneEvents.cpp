/*
 * Carries out the cutscene events that act on the game logic. Each event's Execute checks that
 * what it needs is there, then issues one command: a direct call on an entity, an event through
 * the entity's HandleEvent, a sound posted to the sound service, or a create request to the game
 * logic. Events that act on an entity look it up by script name at the moment they run, so no
 * entity pointer is kept between turns. Saving and loading come from one macro that writes the
 * base values first and the class's own members after them.
 */
#include "Camera/Cutscene/LogicCutsceneEvents.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/AnimSets/AnimationSets.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Animation/BehaviorAnimationEx.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/AnimationEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// Keys of the game's ID managers the events name their values in.
constexpr uint32_t kTaskListsKey = 0x044356DDu;
constexpr uint32_t kAnimCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kAnimationsKey = 0xA0773D5Du;
constexpr uint32_t kSoundsKey = 0xDBC9684Du;
constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
constexpr uint32_t kIDFlags = Tw::SerializationFlagIDMustExist;
constexpr uint32_t kEventAnimation = 0x20021;
constexpr uint32_t kEventGoToPathing = 0x20003;
constexpr uint32_t kEventGoToDirect = 0x20004;
constexpr uint32_t kQueuedEventMove = 0x30007;
// One emitter ID shared by the 2D and the 3D sound event; the voice event passes a position
// instead.
constexpr uint32_t kSoundEmitter = 0xFEED;
constexpr uint32_t kDefaultCreateType = 85;
constexpr uint32_t kCategoryMilitary = 18;  // "Military", a built-in category

// Can be null, so the three sound events test the result before they build anything.
Tw::IPostEvent* SoundReceiver() { return GetEntityServices().Sound; }

// Walks the behaviors in index order and takes the first that is a CBehaviorAnimation or derives
// from it. The set-animation event needs it as a presence test and does not use the behavior
// itself.
CBehaviorAnimation* FindAnimationBehavior(CEntity& entity) {
    for (uint32_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (auto* animation = dynamic_cast<CBehaviorAnimation*>(entity.GetBehavior(i))) return animation;
    }
    return nullptr;
}


}  // namespace

// Resolves in two steps, script name to ID and ID to entity, and each step may fail. Callers
// therefore need one null test to cover a missing manager, an unknown name and an entity that is
// gone.
CEntity* FindCutsceneEntity(const Tw::CStr& scriptName) {
    CEntityManager* manager = GetEntityManager();
    if (manager == nullptr) return nullptr;
    const uint32_t id = manager->GetEntityIDByScriptName(scriptName.c_str());
    // ID 0 stands for "no entity has this name".
    if (id == 0) return nullptr;
    CEntity* entity = CBehavior::GetEntityIfValid(id);
    // An entity already marked as removed counts as missing, so a later event of the same cutscene
    // does not command it.
    return entity != nullptr && !entity->IsRemoved() ? entity : nullptr;
}

// The fallback of 2000 applies without a game logic and also when the logic has no landscape
// service. The logic is tested first, before the entity services are asked for anything.
float GetCutsceneTerrainHeight(float x, float y) {
    if (GetGameLogic() == nullptr) return 2000.0f;
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(C2DVector(x, y))) : 2000.0f;
}

// Defines the member table, the class registration and Serialize of one event class. The variable
// arguments are pasted into the body of a lambda whose parameter is named b, so several members
// are separated by semicolons, and a class without members of its own passes (void)b. The table is
// a function-local static, built on the first call and shared by all events of the class. The
// order of the b.Next() calls is the order of the members in the table. Use it directly in
// namespace EGL, since it opens an unnamed namespace.
#define EGL_CUTSCENE_MEMBERS(Class, ...)                                                        \
    namespace {                                                                                \
    Tw::CMemberTable& Class##Members() {                                                       \
        static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) { __VA_ARGS__; });     \
        return table;                                                                          \
    }                                                                                          \
    }                                                                                          \
    TW_REGISTER_CLASS(Class, Class::kClassId);                                                 \
    void Class::Serialize(Tw::ISerializer* serializer, uint32_t) {                             \
        SerializeBase(serializer);                                                             \
        Class##Members().Serialize(serializer, this);                                          \
    }

// ---- start task list ---------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntityStartTL,
                     Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventEntityStartTL, TaskListID),
                                                kTaskListsKey, "TaskListID", kIDFlags))

void CCutsceneEventEntityStartTL::Execute() {
    // The task list is set by a direct call on the entity, whereas the animation and move events
    // go through HandleEvent.
    if (CEntity* entity = FindCutsceneEntity(m_Name)) entity->SetTaskList(TaskListID, true, true);
}

// The list goes to IsPropertyOf without a count, so the closing nullptr marks its end. The names
// are those the event dialog offers, and a new editable member needs an entry here as well as in
// the member table.
bool CCutsceneEventEntityStartTL::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Name", "TaskListID", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- set category --------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntitySetCategory,
                     Tw::InitIDMemberDescriptor(b.Next(),
                                                TW_MEMBER_OFFSET(CCutsceneEventEntitySetCategory, CategoryID),
                                                kAnimCategoriesKey, "CategoryID", kIDFlags))

// The category (else the set's first) of the set the entity's animation
// behavior plays from; nothing for an entity without one or a set without
// categories.
void CCutsceneEventEntitySetCategory::Execute() {
    CEntity* entity = FindCutsceneEntity(m_Name);
    // Needs the CBehaviorAnimationEx type in particular, because its AnimSet selects the set
    // below.
    const auto* animation = entity != nullptr ? entity->GetBehavior<CBehaviorAnimationEx>() : nullptr;
    if (animation == nullptr) return;
    // A dynamic_cast of a null pointer gives null, so a missing AnimationSets pointer and one of
    // another type both end in the same return below.
    const auto* sets = dynamic_cast<const CAnimationSets*>(GetLogicPointers().AnimationSets);
    const SAnimSet* set = sets != nullptr ? sets->GetAnimSet(animation->AnimSet) : nullptr;
    if (set == nullptr) return;
    const CAnimCategory* category = CAnimationSets::FindCategory(*set, CategoryID);
    // A CategoryID that this set does not contain, such as one meant for another entity type,
    // falls back to the set's first category; null here means that the set has no categories.
    if (category == nullptr) category = CAnimationSets::GetFirstCategory(*set);
    if (category == nullptr) return;
    // The category holds the choice of animations, so one is picked for this entity and sent as
    // the same kind of event that the set-animation event sends with a fixed ID.
    CEventAnimation event(kEventAnimation, ChooseCategoryAnimation("CCutsceneEventEntitySetCategory::Execute",
                                                                   *category, *entity),
                          0, false);
    entity->HandleEvent(event);
}

bool CCutsceneEventEntitySetCategory::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Name", "CategoryID", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- set animation -------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntitySetAnimation,
                     Tw::InitIDMemberDescriptor(b.Next(),
                                                TW_MEMBER_OFFSET(CCutsceneEventEntitySetAnimation, AnimationID),
                                                kAnimationsKey, "AnimationID", kIDFlags))

void CCutsceneEventEntitySetAnimation::Execute() {
    CEntity* entity = FindCutsceneEntity(m_Name);
    // An entity without an animation behavior is left alone, and no event is sent to it.
    if (entity == nullptr || FindAnimationBehavior(*entity) == nullptr) return;
    CEventAnimation event(kEventAnimation, AnimationID, 0, false);
    entity->HandleEvent(event);
}

bool CCutsceneEventEntitySetAnimation::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Name", "AnimationID", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- sounds ----------------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventPlayVoice,
                     Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventPlayVoice, SoundID),
                                                kSoundsKey, "SoundID", kIDFlags))

void CCutsceneEventPlayVoice::Execute() {
    Tw::IPostEvent* sound = SoundReceiver();
    // SoundID 0 is the member's default, so an event whose sound was not chosen posts nothing.
    if (sound == nullptr || SoundID == 0) return;
    CEntity* entity = FindCutsceneEntity(m_Name);
    if (entity == nullptr) return;
    // The voice is placed where the entity stands at this moment; the event's own m_Position plays
    // no part.
    const C2DVector position = entity->GetPosition();
    CEventSoundVoice event(position.X, position.Y, SoundID);
    sound->PostEvent(event);
}

bool CCutsceneEventPlayVoice::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Name", "SoundID", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

EGL_CUTSCENE_MEMBERS(CCutsceneEventPlaySound3d,
                     Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventPlaySound3d, SoundID),
                                                kSoundsKey, "SoundID", kIDFlags))

void CCutsceneEventPlaySound3d::Execute() {
    Tw::IPostEvent* sound = SoundReceiver();
    if (sound == nullptr || SoundID == 0) return;
    // Unlike the voice, this sound comes from the event's own position and needs no entity.
    CEventSound3d event;
    event.Start = true;
    event.SoundID = SoundID;
    event.EmitterID = kSoundEmitter;
    event.X = m_Position.x;
    event.Y = m_Position.y;
    event.Z = m_Position.z;
    event.Flag = false;
    event.Value = 0;
    sound->PostEvent(event);
}

bool CCutsceneEventPlaySound3d::HasProperty(const char* name) const {
    static const char* const kNames[] = {"PositionX", "PositionY", "PositionZ", "SoundID", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// Two members, separated by a semicolon because the macro pastes them as statements; SoundID comes
// before Pan in the table.
EGL_CUTSCENE_MEMBERS(CCutsceneEventPlaySound2d,
                     Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventPlaySound2d, SoundID),
                                                kSoundsKey, "SoundID", kIDFlags);
                     Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventPlaySound2d, Pan), "Pan", 0))

void CCutsceneEventPlaySound2d::Execute() {
    Tw::IPostEvent* sound = SoundReceiver();
    if (sound == nullptr || SoundID == 0) return;
    CEventSound2d event(SoundID, kSoundEmitter, true, Pan, false);
    sound->PostEvent(event);
}

bool CCutsceneEventPlaySound2d::HasProperty(const char* name) const {
    static const char* const kNames[] = {"PositionX", "PositionY", "PositionZ", "SoundID", "Pan", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- go to position --------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntityGoToPos,
                     Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventEntityGoToPos, UsePathing),
                                            "UsePathing", 0))

void CCutsceneEventEntityGoToPos::SetPosition(const ECam::Vec3& v) {
    // The z passed in is dropped. Unlike the create event, x and y are not held to the map's
    // bounds.
    m_Position = {v.x, v.y, GetCutsceneTerrainHeight(v.x, v.y)};
}

// Chooses one of three commands. With UsePathing, a military entity gets a queued move and other
// entities get the pathing go-to event; without it, the direct go-to event is sent whatever the
// category.
void CCutsceneEventEntityGoToPos::Execute() {
    CEntity* entity = FindCutsceneEntity(m_Name);
    // An entity that cannot move, such as one whose AsMovingEntity is null, is skipped.
    if (entity == nullptr || entity->AsMovingEntity() == nullptr) return;
    const C2DVector target(m_Position.x, m_Position.y);
    if (UsePathing) {
        if (entity->IsInCategory(kCategoryMilitary)) {
            CQueuedEventMove event(kQueuedEventMove, 0, target, 0.0f, false, true);
            entity->HandleEvent(event);
            return;
        }
        CEventPosition event(kEventGoToPathing, target);
        entity->HandleEvent(event);
        return;
    }
    CEventPosition event(kEventGoToDirect, target);
    entity->HandleEvent(event);
}

bool CCutsceneEventEntityGoToPos::HasProperty(const char* name) const {
    static const char* const kNames[] = {"PositionX", "PositionY", "Name", "UsePathing", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- delete ------------------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntityDelete, (void)b)

void CCutsceneEventEntityDelete::Execute() {
    // Once the entity counts as removed, a second delete event with the same name finds nothing
    // and does nothing.
    if (CEntity* entity = FindCutsceneEntity(m_Name)) entity->Delete(false);
}

bool CCutsceneEventEntityDelete::HasProperty(const char* name) const {
    static const char* const kNames[] = {"Name", nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

// ---- create ------------------------------------------------------------------------

EGL_CUTSCENE_MEMBERS(CCutsceneEventEntityCreate,
                     Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventEntityCreate, PlayerID),
                                             "PlayerID", 0);
                     Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventEntityCreate, TypeID),
                                                kEntityTypesKey, "TypeID", kIDFlags);
                     Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CCutsceneEventEntityCreate, Health),
                                             "Health", 0))

CCutsceneEventEntityCreate::CCutsceneEventEntityCreate() : CCutsceneLogicEvent("Entity") {
    // Replaces the header's initial 0, so a new create event already names a type before the user
    // picks one.
    TypeID = kDefaultCreateType;
}

namespace {

// (x, y) held on the map, or as given without a game logic; z on the ground.
ECam::Vec3 OnTheMap(const ECam::Vec3& v) {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return {v.x, v.y, 2000.0f};
    // NaN is replaced before the clamp, because each comparison with NaN is false and std::clamp
    // would hand it back unchanged.
    float x = std::isnan(v.x) ? 1.0f : v.x, y = std::isnan(v.y) ? 1.0f : v.y;
    ILogicLandscape* landscape = logic->GetLandscape();
    CLandscape* terrain = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    if (terrain != nullptr) {
        // The map's squares, 100 units each.
        const C2DVector world = terrain->GetWorldSize();
        // std::clamp requires the lower bound not to exceed the upper one; the std::max keeps that
        // true for a world size below 1. With world.X at 50000, an x of -50 becomes 1, 90000
        // becomes 50000 and 600 stays.
        x = std::clamp(x, 1.0f, std::max(1.0f, world.X));
        y = std::clamp(y, 1.0f, std::max(1.0f, world.Y));
    }
    // The height is read after the clamp, so z belongs to the point that is returned.
    return {x, y, GetCutsceneTerrainHeight(x, y)};
}

}  // namespace

void CCutsceneEventEntityCreate::SetPosition(const ECam::Vec3& v) { m_Position = OnTheMap(v); }

// The look-at is not held to the map, since it serves to give a direction and may lie outside.
void CCutsceneEventEntityCreate::SetLookAt(const ECam::Vec3& v) {
    m_LookAt = {v.x, v.y, GetCutsceneTerrainHeight(v.x, v.y)};
}

void CCutsceneEventEntityCreate::Execute() {
    CGameLogic* logic = GetGameLogic();
    if (logic == nullptr) return;
    // Held on the map here too: a position read from a file was never set.
    const ECam::Vec3 position = OnTheMap(m_Position);
    CEntityCreator creator;
    creator.EntityType = TypeID;
    creator.Position = C2DVector(position.x, position.y);
    // A look-at on the position itself leaves the entity facing east.
    const float dx = m_LookAt.x - position.x, dy = m_LookAt.y - position.y;
    // The angle is in radians from the x axis towards y. From position (100, 100) a look-at of
    // (100, 300) gives dx 0 and dy 200, so atan2 returns pi/2.
    creator.Orientation = dx == 0.0f && dy == 0.0f ? 0.0f : std::atan2(dy, dx);
    creator.PlayerID = PlayerID;
    creator.Health = Health;
    creator.Name = m_Name;
    creator.Scale = 1.0f;
    logic->CreateEntity(creator, true);
}

bool CCutsceneEventEntityCreate::HasProperty(const char* name) const {
    // PositionZ and LookAtZ are left out because both come from the terrain. Health is stored in
    // the file but is not offered here.
    static const char* const kNames[] = {"PositionX", "PositionY", "LookAtX", "LookAtY", "Name",
                                         "PlayerID",  "TypeID",    nullptr};
    return ECam::IsPropertyOf(name, kNames);
}

}  // namespace EGL
