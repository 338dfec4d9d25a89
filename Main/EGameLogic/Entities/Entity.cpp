/*
 * Carries a game entity through its life: the constructor takes an ID slot from the entity
 * manager, initialization enters the entity into the player, region, FoW and explorer lists, and
 * removal takes it out again. InitFromCreator comes before InitEntityFromProperties, which builds
 * on the type, player and position it sets; a loaded entity goes through Serialize and then
 * InitEntityAfterLoad. Member flags such as m_InPlayerLists record which lists hold the entity, so
 * that entering and leaving stay paired. The services are fetched at each use and may be absent.
 * The blocked area follows from Position and Orientation, so a change of either unblocks first and
 * blocks again afterwards.
 */
#include "EGameLogic/Entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "EGameLogic/Core/AngleSerializer.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/GlobalScriptState.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Entities/Services/LogicForEntities.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"
#include "EGameLogic/Entities/Services/RegionListsForEntities.h"
#include "EGameLogic/Entities/Services/TerritoryForEntities.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/System/Fpu.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {
namespace {

constexpr uint32_t kEntityTypesKey = 0x68D5322Du;
// Script global that holds the new entity's ID while its ScriptCommandLine runs and is set to 0
// afterwards.
constexpr const char* kEntityCurrentIdGlobal = "__LOGIC_CREATE_CURRENT_ENTITY_ID";

// The shared props of types that have none: every query answers the
// defaults of a new props object.
const CEntityProps& EntityDefaultProps() {
    // Allocated at the first use and not deleted, so references to it stay valid even while static
    // objects are destroyed at exit.
    static const CEntityProps* props = new CEntityProps();
    return *props;
}

// Splits the value by shifts, lowest byte first, so the checksum does not depend on the machine's
// byte order: 0x01020304 goes in as 04 03 02 01.
void EntityCrcAdd(uint32_t& crc, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
}

// Gives the exact bit pattern for the checksum, so two positions that differ in the last bit, or
// 0.0 and -0.0, count as different. The copy through memcpy avoids the undefined read of a float
// through an integer pointer.
uint32_t EntityFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The table is built on the first call and shared afterwards. Its offsets count from the start of
// CEntityDisplayPart, so Serialize has to be given a pointer to that part and not to the whole
// entity.
Tw::CMemberTable& EntityDisplayPartMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityDisplayPart, EntityType), kEntityTypesKey,
                                   "EntityType", Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityDisplayPart, ModelID), "ModelID",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityDisplayPart, PlayerID), "PlayerID",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityDisplayPart, SlaveModelID), "SlaveModelID",
                                Tw::SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityDisplayPart, VisibleInFoW), "VisibleInFoW",
                               Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& EntityPlayerSectorMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(IPlayerSectorTypeModifier, PlayerSectorType),
                                "PlayerSectorType", Tw::SerializationFlagOptional);
    });
    return table;
}

// The three base parts come first, then the entity's own fields. The task-list stack, behaviors,
// scripting values and DecorationalEffectID are not in the table; CEntity::Serialize handles them
// after it. The list flags such as m_InPlayerLists are left out too, because InitEntityAfterLoad
// enters the lists anew.
Tw::CMemberTable& EntityMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CEntity, CEntityDisplayPart>(b.Next(), "EntityDisplay", o);
        Tw::InitMemberDescBaseClass<CEntity, CEntityAttachments>(b.Next(), "Attachable", o);
        Tw::InitMemberDescBaseClass<CEntity, IPlayerSectorTypeModifier>(b.Next(), "PlayerSectorTypeModifier", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, EntityFlags), "EntityFlags", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntity, Orientation), "Orientation", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntity, Scale), "Scale", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, CurrentEntityState), "CurrentEntityState", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, CurrentTaskState), "CurrentTaskState", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, CurrentTaskPriority), "CurrentTaskPriority", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, Health), "Health", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, ShieldFactor), "ShieldFactor", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntity, Name), "Name", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntity, ScriptCommandLine), "ScriptCommandLine", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntity, HeightOffset), "HeightOffset", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntity, FixedHeight), "FixedHeight", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntity, ExplorationRange), "ExplorationRange", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, TaskListStart), "TaskListStart", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, TaskListToSet), "TaskListToSet", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, LastRandomTaskListFallback),
                                "LastRandomTaskListFallback", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, StateChangeCounter), "StateChangeCounter", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, TaskListChangeCounter), "TaskListChangeCounter",
                                 o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, TurnCreated), "TurnCreated", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntity, DefaultModelID), kModelsIDManagerKey,
                                   "DefaultModelID", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntity, OnScreenInformation), "OnScreenInformation", o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEntity, Position), "Position", o);
    });
    return table;
}

}  // namespace

// Lets the class factory make a plain entity from its class ID, which NewEntityOfClass relies on
// when it is given class 0.
TW_REGISTER_CLASS(EGL::CEntity, CEntity::kClassId);

void CEntityDisplayPart::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EntityDisplayPartMemberTable().Serialize(serializer, this);
}

void IPlayerSectorTypeModifier::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EntityPlayerSectorMemberTable().Serialize(serializer, this);
}

float CEntity::WrapOrientation(float a) {
    if (!(a == a)) return 0.0f;
    if (a < 0.0f) {
        // Reduced to less than one turn below zero first, so that a single added turn is enough:
        // -10 becomes about -3.717 and then about 2.566.
        if (a <= -kTwoPi) a = std::fmod(a, kTwoPi);
        a = std::fmod(a + kTwoPi, kTwoPi);
    } else if (a >= kTwoPi) {
        a = std::fmod(a, kTwoPi);
    }
    // Rounding can land exactly on 2 pi.
    return a < kTwoPi ? a : 0.0f;
}

// Takes the ID before type, position or player are known; those come later from a creator or from
// a save. Code that makes entities must therefore check for ID 0, as NewEntityOfClass does.
CEntity::CEntity() {
    TurnCreated = GetLogicTurn();
    UpdateSquare();
    if (CEntityManager* manager = GetEntityManager()) {
        m_EntityID = manager->AllocateItemSlot(this);
        // A full table hands out 0: such an entity never counts as
        // registered and its creation fails.
        if (m_EntityID != 0) m_Registration |= kRegisteredBit;
    }
    // Called once the ID is allocated, so the hook can already read it. The handle it returns is
    // passed to the later hook calls for this entity.
    if (GetEntityHooks().Create != nullptr) m_ExtensionHandle = GetEntityHooks().Create(*this);
    RegisterBuiltInHandlers();
}

// Takes the entity out of the world if nobody has done so yet, then deletes the behaviors and
// handlers it owns.
CEntity::~CEntity() {
    if (GetEntityHooks().Destruction != nullptr) GetEntityHooks().Destruction(m_ExtensionHandle);
    // With the handle at 0, the RemoveFromWorld call below skips the Removal hook, which would
    // otherwise be called for a handle whose Destruction hook has already run.
    m_ExtensionHandle = 0;
    // Names this class's version outright, since the derived parts of the object are already
    // destroyed here. The behaviors must still exist, because the call reports the removal to
    // them.
    if (!IsRemoved() && IsRegistered()) CEntity::RemoveFromWorld(false);
    // An entity read with its removed flag set still holds its slot.
    if (IsRegistered()) {
        if (CEntityManager* manager = GetEntityManager()) manager->FreeItemSlot(m_EntityID);
        m_Registration &= ~kRegisteredBit;
    }
    for (CBehavior* behavior : m_Behaviors) delete behavior;
    m_Behaviors.clear();
    for (IStateHandler* handler : m_StateHandlers) delete handler;
    for (IEventHandler* handler : m_EverySecondHandlers) delete handler;
}

// Squares are 100 units wide and centred on multiples of 100, so halves round up: 149 gives square
// 1, 150 gives 2, -50 gives 0 and -51 gives -1. No-number input gives 0.
int32_t EntityWorldToSquare(float worldUnits) {
    const double square = std::floor(static_cast<double>(worldUnits) / 100.0 + 0.5);
    if (!(square == square)) return 0;
    // Converting a double outside the int32 range is undefined, so values beyond it are held at
    // the nearest limit.
    if (square <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (square >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(square);
}

// Makes an entity through the class factory, with class 0 standing for a plain CEntity. The result
// is null when the factory makes nothing, when the class is no entity, or when the ID table had no
// slot left.
CEntity* NewEntityOfClass(uint32_t classId) {
    Tw::IObject* object = Tw::GetClassFactory()->CreateObject(classId != 0 ? classId : CEntity::kClassId);
    CEntity* entity = dynamic_cast<CEntity*>(object);
    // A null object also ends up here: the cast of null gives null, and deleting null does
    // nothing.
    if (entity == nullptr || entity->GetID() == 0) {
        delete object;
        return nullptr;
    }
    return entity;
}

// Looks the props up by EntityType and keeps the pointer. A failed lookup is not remembered, so
// the next call asks again. Whoever changes EntityType has to set m_TypeProps to null, or the old
// type's props stay in use. The const queries further down read m_TypeProps without resolving it
// and give defaults while it is null.
const CEntityProps* CEntity::ResolveTypeProps() {
    if (m_TypeProps == nullptr) {
        const CEntitiesProps* all = GetEntityServices().EntitiesProps;
        m_TypeProps = all != nullptr ? all->GetProps(EntityType) : nullptr;
    }
    return m_TypeProps;
}

// The squares are derived from Position and must be refreshed after each write to it, because
// blocking checks, sector queries and list moves read them.
void CEntity::UpdateSquare() {
    m_SquareX = EntityWorldToSquare(Position.X);
    m_SquareY = EntityWorldToSquare(Position.Y);
}

// ---- creation ----------------------------------------------------------

void CEntity::InitFromCreator(const CEntityCreator& creator) {
    EntityType = creator.EntityType;
    m_TypeProps = nullptr;
    Position = creator.Position;
    UpdateSquare();
    Scale = creator.Scale;
    PlayerID = creator.PlayerID;
    // A value of -1 stays here until InitEntityFromProperties replaces it with the type's maximum
    // health.
    Health = creator.Health;
    ScriptCommandLine = creator.ScriptCommandLine;
    Orientation = WrapOrientation(creator.Orientation);
    // Takes away the region-list flag ahead of time, so that EnterWorldLists later leaves this
    // entity out of the region grid.
    if ((creator.Flags & CEntityCreator::kFlagNotInRegionLists) != 0) RemoveFromRegionLists();
    Name = creator.Name;
    if (!Name.IsEmpty()) {
        if (CEntityManager* manager = GetEntityManager()) manager->RegisterScriptName(Name, m_EntityID);
    }
    if (creator.FB) {
        EntityFlags |= kFlagFB;
    } else {
        EntityFlags &= ~kFlagFB;
    }
    if (GetEntityHooks().CreatorApplied != nullptr) GetEntityHooks().CreatorApplied(m_ExtensionHandle, creator);
}

// The reverse of InitFromCreator for the values they share; the creator's Flags and FB stay as
// they were.
void CEntity::FillEntityCreator(CEntityCreator& creator) const {
    creator.EntityType = EntityType;
    creator.Name = Name;
    creator.PlayerID = PlayerID;
    creator.Position = Position;
    creator.Orientation = Orientation;
    creator.Scale = Scale;
    creator.Health = Health;
    creator.ScriptCommandLine = ScriptCommandLine;
}

// May be called repeatedly: a list is entered when its flag is still clear, and RemoveFromWorld
// later leaves just the lists whose flags are set.
void CEntity::EnterWorldLists() {
    if (IsRemoved()) return;
    const SEntityServices& services = GetEntityServices();
    if (services.Players != nullptr && !m_InPlayerLists) {
        services.Players->AddEntity(*this);
        m_InPlayerLists = true;
    }
    if (IsInRegionLists() && services.RegionLists != nullptr && !m_InRegionGrid) {
        services.RegionLists->Insert(*this);
        m_InRegionGrid = true;
    }
}

// Territory and explorer registration, as at creation and after loading.
void CEntity::EnterRegistrationState() {
    const SEntityServices& services = GetEntityServices();
    // A hidden entity is left out here; SetVisible adds it when it is shown.
    if (IsVisible() && VisibleInFoW && services.Territory != nullptr && !m_InFoWLists) {
        services.Territory->AddToFoWLists(*this);
        m_InFoWLists = true;
    }
    const CEntityProps& props = m_TypeProps != nullptr ? *m_TypeProps : EntityDefaultProps();
    // An explorer needs a type with a positive Exploration and a player that exists.
    // SetExplorationOff applies the same conditions when exploration is switched on again.
    if ((EntityFlags & kFlagExplorationOff) == 0 && props.Exploration > 0.0f && services.Players != nullptr &&
        services.Players->PlayerExists(PlayerID) && !m_IsExplorer) {
        services.Players->AddExplorer(PlayerID, *this);
        m_IsExplorer = true;
    }
    // Sizes the slot table for the type and empties it. This has to come before the behaviors are
    // added or attached: SetTypeSlotValue ignores an index outside the table, and slots registered
    // earlier would be wiped.
    m_TypeSlotValues.assign(props.TypeSlotCount, nullptr);
}

// Sets up a new entity from its type's props: player, model and final position first, then the
// lists, flags and blocking that depend on them, then the behaviors, and last the notices that it
// is complete. A type without props is set up from the defaults.
void CEntity::InitEntityFromProperties() {
    const SEntityServices& services = GetEntityServices();
    m_TypeProps = nullptr;
    ResolveTypeProps();
    const CEntityProps& props = m_TypeProps != nullptr ? *m_TypeProps : EntityDefaultProps();
    // Settled before any list is entered, since explorers are registered under PlayerID. If a type
    // has both flags, ForceNoPlayer wins: player 0 becomes 1 and then 0 again.
    if (props.NeedsPlayer && PlayerID == 0) PlayerID = 1;
    if (props.ForceNoPlayer) PlayerID = 0;

    const uint32_t zone = services.Logic != nullptr ? services.Logic->GetClimateZone() : 0;
    if (props.HasModelsForClimateZone(zone)) {
        const uint32_t model = props.ChooseModelForClimateZone(zone);
        EntityFlags |= kFlagClimateZoneModel;
        DefaultModelID = model;
        SetModel(model);
    }
    if (props.NumBlockedPoints > 0 && services.Landscape != nullptr) {
        // Snapped before the lists are entered and the area is blocked, so both use the final
        // place and nothing has to be moved afterwards.
        Position = services.Landscape->SnapPosition(Position, props.NumBlockedPoints, props.SnapTolerance);
        UpdateSquare();
    }
    EnterWorldLists();

    if (IsRegistered()) {
        // The same condition as in IsDoNotExecute: a type without props is not executed either.
        if (props.DoNotExecute || m_TypeProps == nullptr) {
            if (CEntityManager* manager = GetEntityManager()) manager->SetNotExecuted(m_EntityID, true);
        }
        ExplorationRange = props.Exploration;
        // -1 means that no health was given; other values, including 0, are kept.
        if (Health == -1) Health = props.MaxHealth;
        EntityFlags = props.IsAttackable ? EntityFlags | kFlagAttackable : EntityFlags & ~kFlagAttackable;
        PlayerSectorType = static_cast<int32_t>(props.PlayerSectorType);
        ApplyBlocking();
        EntityFlags = props.CanFloat ? EntityFlags | kFlagCanFloat : EntityFlags & ~kFlagCanFloat;
        OnRegionListsEntered();
        // Written directly and not through SetVisible, because EnterRegistrationState below does
        // the entry into the FoW lists. It reads both this flag and VisibleInFoW, so the two must
        // be set before it runs.
        EntityFlags = props.Visible ? EntityFlags | kFlagVisible : EntityFlags & ~kFlagVisible;
        VisibleInFoW = props.AffectsFoW;
        EnterRegistrationState();
    }

    for (CBehaviorProps* entry : props.Behaviors) {
        // Adding or initializing a behavior can remove the entity from the world. Registration is
        // therefore checked around these steps, so that no further behaviors are set up on an
        // entity whose ID slot has been given back.
        if (!IsRegistered()) break;
        if (entry == nullptr || entry->Class == 0) continue;
        CBehavior* behavior = dynamic_cast<CBehavior*>(Tw::GetClassFactory()->CreateObject(entry->Class));
        if (behavior == nullptr) continue;
        behavior->SlotIndex = entry->BehaviorIndex;
        // Comparing the count before and after is how this loop learns whether AddBehavior took
        // the behavior.
        const uint32_t countBefore = GetBehaviorCount();
        AddBehavior(behavior);
        if (GetBehaviorCount() == countBefore) continue;  // a second behavior of a class is refused
        if (!IsRegistered()) break;
        behavior->InitFromProperties(entry);
        if (!IsRegistered()) break;
    }

    if (GetEntityHooks().InitializationComplete != nullptr) GetEntityHooks().InitializationComplete(m_ExtensionHandle);
    SendInitializationComplete(false);
    // Starts the type's sound loop; Delete posts the matching stop for the same sound and entity.
    if (props.SoundLoopID != 0 && services.Sound != nullptr) {
        PostSound(props.SoundLoopID, true, Position.X, Position.Y,
                  services.Landscape != nullptr ? services.Landscape->GetHeightAtPosition(Position) : 0, true, 0);
    }
    CreateAttachedEffect();
    // The AI hears of the entity last, when its behaviors and effect are in place, and not at all
    // if it left the world during its own setup.
    if (services.AI != nullptr && IsRegistered()) services.AI->OnEntityCreated(m_EntityID);
}

void CEntity::SendInitializationComplete(bool loaded) {
    CEventInitializationComplete event(loaded);
    HandleEvent(event);
}

// Pairs the loaded behaviors with the type's props by position, not by class: with entries null, A
// and B, the first behavior gets A, the second B, and a third would get null. This counts on the
// behaviors having kept the order in which InitEntityFromProperties made them.
void CEntity::AttachBehaviorsAfterLoad() {
    const CEntityProps* props = m_TypeProps;
    uint32_t entryIndex = 0;
    for (CBehavior* behavior : m_Behaviors) {
        if (!IsRegistered()) return;
        CBehaviorProps* entry = nullptr;
        if (props != nullptr) {
            while (entryIndex < props->Behaviors.size()) {
                CBehaviorProps* candidate = props->Behaviors[entryIndex++];
                // Passes over the same entries as InitEntityFromProperties does. The two
                // conditions must stay alike, or each later behavior would get its neighbour's
                // props.
                if (candidate != nullptr && candidate->Class != 0) {
                    entry = candidate;
                    break;
                }
            }
        }
        behavior->AttachToEntity(m_EntityID);
        if (!IsRegistered()) return;
        behavior->InitAfterLoad(entry);
    }
}

// Brings a loaded entity back into the lists. Saved health, model, flags and position stand as
// read, so the type's starting values are not applied again as they are for a new entity.
void CEntity::InitEntityAfterLoad() {
    m_TypeProps = nullptr;
    ResolveTypeProps();
    EnterWorldLists();
    OnRegionListsEntered();
    // Must precede the attaching of the behaviors, because it empties the slot table in which they
    // register.
    EnterRegistrationState();
    AttachBehaviorsAfterLoad();
    if (GetEntityHooks().InitializationComplete != nullptr) GetEntityHooks().InitializationComplete(m_ExtensionHandle);
    SendInitializationComplete(true);
}

// Runs the entity's own script line, if it has one, and then tells the script triggers that the
// entity was created. The triggers are told even when there is no script line.
void CEntity::RunScriptCommandLine() {
    const SEntityServices& services = GetEntityServices();
    if (!ScriptCommandLine.IsEmpty() && services.GlobalScript != nullptr) {
        char assignment[96];
        std::snprintf(assignment, sizeof assignment, "%s = %d", kEntityCurrentIdGlobal, static_cast<int>(m_EntityID));
        // The script line has no argument for its entity, so the ID is handed over in a global. It
        // is set back to 0 afterwards, so that later scripts do not take this entity for the
        // current one.
        services.GlobalScript->DoString(assignment, assignment);
        services.GlobalScript->DoString(ScriptCommandLine.c_str(), "ScriptCommandLine");
        std::snprintf(assignment, sizeof assignment, "%s = 0", kEntityCurrentIdGlobal);
        services.GlobalScript->DoString(assignment, assignment);
        // Script code may have changed the floating-point mode. Single precision is set again,
        // because another precision could change the results of later calculations.
        Tw::SetFpuSinglePrecision();
    }
    if (services.ScriptTriggers != nullptr) {
        CEvent1Entity event(EVENT_ENTITY_CREATED, static_cast<int32_t>(m_EntityID));
        services.ScriptTriggers->PostEvent(event);
    }
}

// ---- leaving the world -----------------------------------------------

void CEntity::RemoveFromTerritoryLists() {
    const SEntityServices& services = GetEntityServices();
    if (m_InFoWLists && services.Territory != nullptr) services.Territory->RemoveFromFoWLists(*this);
    m_InFoWLists = false;
}

// Takes the entity out of the lists, gives back its ID and tells the AI, behaviors, hook and
// script triggers. The object itself stays alive. With keepEffect the attached effect, the
// attachments and the blocked area are left in place.
void CEntity::RemoveFromWorld(bool keepEffect) {
    const SEntityServices& services = GetEntityServices();
    if (keepEffect) {
        // Forgets the effect without removing it, so it goes on in the world and no later call on
        // this entity can end it.
        DecorationalEffectID = 0;
    } else {
        DestroyAttachedEffect();
    }
    if (IsRemoved()) return;
    // Set before anyone is told, so that a behavior or hook that calls RemoveFromWorld again
    // returns at the check above and nothing is taken out twice.
    EntityFlags |= kFlagRemoved;
    if (services.CommandQueue != nullptr) {
        CNetEventEntityID event(EVENT_ENTITY_LEFT_WORLD, PlayerID, static_cast<int32_t>(m_EntityID));
        services.CommandQueue->PostEvent(event);
    }
    if (services.AI != nullptr) services.AI->OnEntityRemoved(m_EntityID);
    // Walks by index, because a behavior that changes the list during this call would invalidate
    // an iterator.
    for (size_t i = 0; i < m_Behaviors.size(); ++i) m_Behaviors[i]->OnEntityRemoved(keepEffect);
    if (m_ExtensionHandle != 0 && GetEntityHooks().Removal != nullptr) GetEntityHooks().Removal(m_ExtensionHandle);

    if (m_InPlayerLists && services.Players != nullptr) services.Players->RemoveEntity(*this);
    m_InPlayerLists = false;
    if (m_InRegionGrid && services.RegionLists != nullptr) services.RegionLists->Remove(*this);
    m_InRegionGrid = false;
    OnRegionListsLeft();
    RemoveFromTerritoryLists();
    // The explorer is taken off under the current PlayerID, so that must still be the player it
    // was registered for.
    if (m_IsExplorer && services.Players != nullptr) services.Players->RemoveExplorer(PlayerID, *this);
    m_IsExplorer = false;
    if (!keepEffect) DetachAll();

    m_TaskHandlers.SetAccepting(false);
    m_EventHandlers.SetAccepting(false);
    m_AbortHandlers.SetAccepting(false);

    if (!keepEffect) RemoveBlocking();
    if (services.ScriptTriggers != nullptr) {
        CEvent1Entity event(EVENT_ENTITY_DESTROYED, static_cast<int32_t>(m_EntityID));
        services.ScriptTriggers->PostEvent(event);
    }
    CEntityManager* manager = GetEntityManager();
    // Comes after the notices above, whose receivers may still look the entity up by its ID. The
    // number stays in m_EntityID, and the name is unregistered with it below.
    if (manager != nullptr && IsRegistered()) manager->FreeItemSlot(m_EntityID);
    // Keeps the destructor from giving back a slot that may by then belong to another entity.
    m_Registration &= ~kRegisteredBit;
    if (!Name.IsEmpty() && manager != nullptr) manager->UnregisterScriptName(Name, m_EntityID);
}

// Ends the entity for good: stops its sound loop, resets its task state, takes it out of the world
// and queues the object for deletion.
void CEntity::Delete(bool keepEffect) {
    const SEntityServices& services = GetEntityServices();
    const CEntityProps* props = ResolveTypeProps();
    // The stop is posted while the entity is still in the world; one that was removed before is
    // passed over.
    if (props != nullptr && props->SoundLoopID != 0 && services.Sound != nullptr && !IsRemoved()) {
        PostSound(props->SoundLoopID, false, 0.0f, 0.0f, 0, false, 0);
    }
    SetCurrentTaskState(0);
    RemoveFromWorld(keepEffect);
    // Queued once: a second Delete of the same entity must not free it twice.
    if (!m_QueuedForDeletion && services.Logic != nullptr) {
        m_QueuedForDeletion = true;
        // The object is queued and not deleted on the spot, since the caller may be one of its own
        // behaviors or handlers that is still running.
        services.Logic->QueueEntityForDeletion(this);
    }
}

// ---- placement -------------------------------------------------------

void CEntity::ApplyBlocking() {
    // The flag means that the entity's area is unblocked and is to stay so. Code that wants to
    // block again has to clear it first.
    if ((EntityFlags & kFlagBlockingRemoved) != 0) return;
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->BlockEntityTypeArea(EntityType, Position, Orientation);
    }
}

void CEntity::RemoveBlocking() {
    // Unblocking twice would free squares that other entities block.
    if ((EntityFlags & kFlagBlockingRemoved) != 0) return;
    // Position and Orientation must still be those the area was blocked with, or other squares
    // would be freed. Callers therefore unblock before they change either.
    if (ILandscapeForEntities* landscape = GetEntityServices().Landscape) {
        landscape->UnblockEntityTypeArea(EntityType, Position, Orientation);
    }
    EntityFlags |= kFlagBlockingRemoved;
}

// Unblocks the area but leaves the flag as it is for a blocked one. An ApplyBlocking has to follow
// before the next RemoveBlocking, which would otherwise free squares this entity no longer holds.
void CEntity::ResetBlocking() {
    RemoveBlocking();
    EntityFlags &= ~kFlagBlockingRemoved;
}

// Moves the entity and brings blocking, lists and effect along. From (100, 100) to (370, 100) the
// square goes from 1, 1 to 4, 1, and the player lists are given 1, 1 as the place to move it from.
void CEntity::SetPosition(const C2DVector& position) {
    WakeUp();
    const SEntityServices& services = GetEntityServices();
    // Has to run while Position still holds the old place, because the area to free is worked out
    // from it.
    RemoveBlocking();
    const C2DVector oldPosition = Position;
    const int32_t oldX = m_SquareX;
    const int32_t oldY = m_SquareY;
    Position = position;
    UpdateSquare();
    // RemoveBlocking has just set this flag, and ApplyBlocking does nothing while it is set.
    EntityFlags &= ~kFlagBlockingRemoved;
    ApplyBlocking();
    if (m_InPlayerLists && services.Players != nullptr) services.Players->MoveEntity(*this, oldX, oldY);
    if (m_InRegionGrid && services.RegionLists != nullptr && !services.RegionLists->Move(*this, oldPosition)) {
        // Outside the map: the move is refused and the entity stays where it
        // was, blocking and listed as before.
        RemoveBlocking();
        // The player lists have already moved the entity to the refused squares, so these are now
        // the old squares for the move back.
        const int32_t newX = m_SquareX;
        const int32_t newY = m_SquareY;
        Position = oldPosition;
        UpdateSquare();
        if (m_InPlayerLists && services.Players != nullptr) services.Players->MoveEntity(*this, newX, newY);
        EntityFlags &= ~kFlagBlockingRemoved;
        ApplyBlocking();
        return;
    }
    // The FoW lists and the effect follow once the region lists have accepted the move, so a
    // refusal has nothing to undo in them.
    if (m_InFoWLists && services.Territory != nullptr) services.Territory->MoveInFoWLists(*this, oldX, oldY);
    PlaceAttachedEffect();
}

// The blocked area depends on the angle, so it is freed with the old one and blocked with the new.
// The lists go by position and need no change.
void CEntity::SetOrientation(float radians) {
    WakeUp();
    RemoveBlocking();
    Orientation = WrapOrientation(radians);
    EntityFlags &= ~kFlagBlockingRemoved;
    ApplyBlocking();
    PlaceAttachedEffect();
}

void CEntity::AddToRegionLists() {
    if (IsRemoved()) return;
    // Set even when the service is absent, so that the wish is kept and EnterWorldLists can do the
    // insertion later.
    EntityFlags |= kFlagInRegionLists;
    IRegionListsForEntities* lists = GetEntityServices().RegionLists;
    if (lists != nullptr && !m_InRegionGrid) {
        lists->Insert(*this);
        m_InRegionGrid = true;
    }
    OnRegionListsEntered();
}

void CEntity::RemoveFromRegionLists() {
    EntityFlags &= ~kFlagInRegionLists;
    IRegionListsForEntities* lists = GetEntityServices().RegionLists;
    if (lists != nullptr && m_InRegionGrid) lists->Remove(*this);
    m_InRegionGrid = false;
    OnRegionListsLeft();
}

// Gives 0 when there is no landscape, as the player sector queries below do.
int32_t CEntity::GetSectorForSize(int32_t unitSize) const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? landscape->GetSectorAtPositionForSize(Position, unitSize) : 0;
}

int32_t CEntity::GetSector() const { return GetSectorForSize(GetBlockSize()); }

int32_t CEntity::GetPlayerSector(int32_t sectorType, int32_t unitSize) const {
    return GetPlayerSectorFor(PlayerID, sectorType, unitSize);
}

int32_t CEntity::GetPlayerSectorFor(int32_t player, int32_t sectorType, int32_t unitSize) const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? landscape->GetPlayerSectorAt(player, sectorType, m_SquareX, m_SquareY, unitSize)
                                : 0;
}

// A fixed height is absolute and wins over everything else. Otherwise the height is that of the
// wall walk, or of the ground when the wall walk answers with a negative value, plus HeightOffset:
// ground 200 and offset 30 give 230, on a wall walk at 500 they give 530.
float CEntity::GetHeight() const {
    if (FixedHeight != kFixedHeightUnset) return FixedHeight;
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    if (landscape == nullptr) return HeightOffset;
    float height = landscape->GetWallWalkHeight(m_EntityID);
    if (height < 0.0f) height = static_cast<float>(landscape->GetHeightAtPosition(Position));
    return height + HeightOffset;
}

// Takes the ground height once, at the current place. With ground at 200 and a height of 50,
// FixedHeight becomes 250 and stays 250 when the entity moves over higher or lower ground.
void CEntity::SetHeightAboveGround(float height) {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const float ground = landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(Position)) : 0.0f;
    FixedHeight = ground + height;
}

bool CEntity::IsOnBlockedSquare() const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    // Without a landscape the square counts as blocked, and IsPositionFreeForBlockSize likewise
    // answers that nothing is free.
    return landscape == nullptr || landscape->IsSquareBlocked(m_SquareX, m_SquareY);
}

bool CEntity::IsPositionFreeForBlockSize() const {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr && !landscape->IsPositionBlockedForSize(Position, GetBlockSize());
}

// Gives 0 when the logic has no water flag for the entity, 1 when the flag is set and the
// landscape has a water entry at its position, and 2 in the remaining cases.
int32_t CEntity::GetWaterState() const {
    const SEntityServices& services = GetEntityServices();
    const int32_t flag = services.Logic != nullptr ? services.Logic->GetResourceWaterFlag(*this) : -1;
    if (flag < 0) return 0;
    if (flag != 0 && services.Landscape != nullptr && services.Landscape->HasWaterTypeEntryAt(Position)) return 1;
    return 2;
}

// ---- type queries ----------------------------------------------------

bool CEntity::IsSelectable() const { return m_TypeProps != nullptr && m_TypeProps->IsSelectable; }

C2DVector CEntity::GetApproachPos() const {
    return m_TypeProps != nullptr ? m_TypeProps->ApproachPos : C2DVector();
}

float CEntity::GetApproachR() const { return m_TypeProps != nullptr ? m_TypeProps->ApproachR : 0.0f; }

// Appends to the caller's list without clearing it. At least one point is added: a type without
// attack points gives (0, 0).
void CEntity::GetAttackPoints(std::vector<C2DVector>& points) const {
    if (m_TypeProps != nullptr && !m_TypeProps->AttackPoints.empty()) {
        points.insert(points.end(), m_TypeProps->AttackPoints.begin(), m_TypeProps->AttackPoints.end());
    } else {
        points.push_back(C2DVector(0.0f, 0.0f));
    }
}

bool CEntity::IsInCategory(uint32_t category) const {
    return m_TypeProps != nullptr && m_TypeProps->HasCategory(category);
}

int32_t CEntity::GetMaxHealth() const {
    return m_TypeProps != nullptr ? m_TypeProps->MaxHealth : EntityDefaultProps().MaxHealth;
}

int32_t CEntity::GetBlockSize() const { return m_TypeProps != nullptr ? m_TypeProps->BlockSize : 1; }

// The type's own radius is used unless it is 0. Otherwise it follows from the block size: sizes
// below 2 give 50, and size 3 gives 2 * 1.4142135 * 100, about 283.
float CEntity::GetBlockRadius() const {
    if (m_TypeProps != nullptr && m_TypeProps->BlockRadius != 0.0f) return m_TypeProps->BlockRadius;
    const int32_t size = GetBlockSize();
    return size < 2 ? 50.0f : static_cast<float>(size - 1) * 1.4142135f * 100.0f;
}

float CEntity::GetBlockingReach() const {
    return m_TypeProps != nullptr ? std::max(m_TypeProps->BlockingRadius, 0.0f) : 0.0f;
}

uint32_t CEntity::GetAccessCategory() const { return m_TypeProps != nullptr ? m_TypeProps->AccessCategory : 0; }

uint32_t CEntity::GetMilMetaFormationMemberType() const {
    return m_TypeProps != nullptr ? m_TypeProps->MilMetaFormationMemberType
                                  : static_cast<uint32_t>(MilMetaFormationMemberTypeNone);
}

// ---- display ---------------------------------------------------------

ISlot* CEntity::GetTypeSlotValue(uint32_t index) const {
    return index < m_TypeSlotValues.size() ? m_TypeSlotValues[index] : nullptr;
}

// An index beyond the type's slot count is ignored. The table just borrows the pointers: the
// entity does not delete them through it, so a slot must outlive its entry.
void CEntity::SetTypeSlotValue(ISlot* slot, uint32_t index) {
    if (index < m_TypeSlotValues.size()) m_TypeSlotValues[index] = slot;
}

void CEntity::GetIDs(uint32_t& id, uint32_t& entityType, uint32_t& model, float& x, float& y) const {
    id = m_EntityID;
    entityType = EntityType;
    model = ModelID;
    x = Position.X;
    y = Position.Y;
}

void CEntity::GetIdentity(uint32_t& entityType, uint32_t& id, int32_t& player, uint32_t& model) const {
    entityType = EntityType;
    id = m_EntityID;
    player = PlayerID;
    model = ModelID;
}

// Gives the height relative to the ground, where GetHeight gives it absolute: a fixed height of
// 250 over ground at 200 comes out as 50. The result is also stored in m_CachedRelativeHeight,
// which is why the method is not const.
void CEntity::GetPlacement(float& x, float& y, float& relativeHeight, float& orientation, float& scale,
                           uint8_t& flags) {
    ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    const float ground = landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(Position)) : 0.0f;
    float height;
    if (FixedHeight != kFixedHeightUnset) {
        height = FixedHeight - ground;
    } else {
        height = HeightOffset;
        // The wall walk is asked just for an entity that observes a wall segment. The ground is
        // subtracted because the walk's height is absolute: a walk at 500 over ground at 200 adds
        // 300 to the offset.
        if (landscape != nullptr && ObservesEntityOfType(kEntityOnWallSegment)) {
            height += landscape->GetWallWalkHeight(m_EntityID) - ground;
        }
    }
    m_CachedRelativeHeight = height;
    x = Position.X;
    y = Position.Y;
    relativeHeight = height;
    orientation = Orientation;
    scale = Scale;
    // Hands out the lowest eight flag bits; flags above them do not reach the caller.
    flags = static_cast<uint8_t>(EntityFlags & 0xFF);
}

bool CEntity::IsDoNotExecute() const { return m_TypeProps == nullptr || m_TypeProps->DoNotExecute; }

// The remainder keeps the shift below 32, beyond which it would be undefined. Categories 32 apart
// share a bit: 1 and 33 both give bit 1.
uint32_t CEntity::GetAccessCategoryMask() const { return 1u << (GetAccessCategory() % 32); }

// ---- health and state ------------------------------------------------

void CEntity::SetHealth(int32_t value) {
    WakeUp();
    const int32_t maximum = GetMaxHealth();
    Health = value < 0 ? 0 : (value > maximum ? maximum : value);
}

bool CEntity::Heal(int32_t amount) {
    WakeUp();
    const int32_t maximum = GetMaxHealth();
    // Added in 64 bits, so a large amount cannot overflow. With 90 of 100 health and an amount of
    // 20 the health becomes 100, the AI is told 20, and the result is true because the maximum is
    // reached.
    const int64_t healed = static_cast<int64_t>(Health) + amount;
    Health = healed > maximum ? maximum : static_cast<int32_t>(healed);
    if (IAIInterface* ai = GetEntityServices().AI) ai->OnEntityHealed(m_EntityID, amount);
    return Health >= maximum;
}

// A percentage of the damage that gets through: at 100 all of it counts, at 0 none.
void CEntity::SetShieldFactor(int32_t value) { ShieldFactor = value < 0 ? 0 : (value > 100 ? 100 : value); }

// Takes damage off the health and returns true just for the blow that kills. Invulnerable or
// removed entities and damage below 1 are left alone.
bool CEntity::Hurt(int32_t damage) {
    WakeUp();
    if ((EntityFlags & (kFlagInvulnerable | kFlagRemoved)) != 0 || damage < 1) return false;
    // Multiplied in 64 bits and cut toward zero: damage 7 at a factor of 50 takes 3.
    const int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(damage) * ShieldFactor / 100);
    IAIInterface* ai = GetEntityServices().AI;
    if (static_cast<int64_t>(Health) - scaled > 0) {
        SetHealth(Health - scaled);
        // The AI is told the damage before the shield was applied, not the amount taken off.
        if (ai != nullptr) ai->OnEntityHurt(m_EntityID, damage);
        return false;
    }
    // An entity already at 0 does not die again, so the AI notice and the two events below are not
    // repeated.
    if (Health <= 0) return false;
    // Told while the entity still has health and before its handlers run, since those may take it
    // out of the world.
    if (ai != nullptr) ai->OnEntityDestroyed(m_EntityID);
    SetHealth(0);
    Tw::CEvent dying(EVENT_ENTITY_DYING);
    HandleEvent(dying);
    Tw::CEvent killed(EVENT_ENTITY_KILLED);
    HandleEvent(killed);
    return true;
}

// Writes the saved values back as they are, without the limits of SetHealth. A null snapshot
// changes nothing.
void CEntity::RestoreStateSnapshot(const SEntityStateSnapshot* snapshot) {
    if (snapshot == nullptr) return;
    WakeUp();
    Health = snapshot->Health;
    HeightOffset = snapshot->HeightOffset;
}

void CEntity::SetName(const Tw::CStr& name) {
    CEntityManager* manager = GetEntityManager();
    // The old name must be taken off before Name is overwritten, because the manager is asked by
    // name. Empty names are not registered.
    if (manager != nullptr && !Name.IsEmpty()) manager->UnregisterScriptName(Name, m_EntityID);
    Name = name;
    if (manager != nullptr && !Name.IsEmpty()) manager->RegisterScriptName(Name, m_EntityID);
}

void CEntity::SetModel(uint32_t model) {
    if (ModelID == model) return;
    // Stored before the animation task goes out, so that its handlers see the new model. An
    // unchanged model sends no task.
    ModelID = model;
    CTaskArgsAnimation animation(TASK_SET_ANIM, 0, false, 0, true);
    HandleTask(animation);
}

void CEntity::SetSlaveModel(uint32_t model, bool reissue) {
    if (SlaveModelID == model) return;
    SlaveModelID = model;
    // Without reissue the new slave model is stored but the animation task is not sent.
    if (!reissue) return;
    CTaskArgsAnimation animation(TASK_SET_ANIM, 0, false, 0, true);
    HandleTask(animation);
}

void CEntity::SetVisible(bool visible) {
    if (IsVisible() == visible) return;
    // Flipping the bit is enough, because the check above has shown that it differs from the
    // wanted state.
    EntityFlags ^= kFlagVisible;
    ITerritoryForEntities* territory = GetEntityServices().Territory;
    if (visible) {
        if (VisibleInFoW && territory != nullptr && !m_InFoWLists && !IsRemoved()) {
            territory->AddToFoWLists(*this);
            m_InFoWLists = true;
        }
    } else {
        RemoveFromTerritoryLists();
    }
}

// Switches the entity's exploration and keeps the explorer registration in step. The flag is
// changed even when no registration is possible, and EnterRegistrationState respects it later.
void CEntity::SetExplorationOff(bool off) {
    if (((EntityFlags & kFlagExplorationOff) != 0) == off) return;
    IPlayersForEntities* players = GetEntityServices().Players;
    if (off) {
        EntityFlags |= kFlagExplorationOff;
        if (m_IsExplorer && players != nullptr) players->RemoveExplorer(PlayerID, *this);
        m_IsExplorer = false;
        return;
    }
    EntityFlags &= ~kFlagExplorationOff;
    const CEntityProps* props = m_TypeProps;
    if (players != nullptr && !m_IsExplorer && !IsRemoved() && players->PlayerExists(PlayerID) &&
        props != nullptr && props->Exploration > 0.0f) {
        players->AddExplorer(PlayerID, *this);
        m_IsExplorer = true;
    }
}

// Spreads the entities over the turns by their ID, so that they are not all due at once. With a
// period of 10, entity 23 would be due on turns 3, 13, 23 and so on.
bool CEntity::IsScheduledTurn(int32_t turn) const {
    return static_cast<uint32_t>(turn) % kTurnsPerEverySecondEvent == m_EntityID % kTurnsPerEverySecondEvent;
}

void CEntity::PostFeedbackEvent(int32_t type, int32_t reason) {
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        CFeedbackEventSimple event(EVENT_FEEDBACK_SIMPLE, PlayerID, static_cast<int32_t>(m_EntityID), type, reason);
        queue->PostEvent(event);
    }
}

void CEntity::PostSound(uint32_t sound, bool start, float x, float y, int32_t z, bool flag, int32_t value) {
    Tw::IPostEvent* receiver = GetEntityServices().Sound;
    if (receiver == nullptr) return;
    CEventSound3d event;
    event.SoundID = sound;
    // Marks the number as that of an entity. The start and stop of a sound loop carry the same
    // sound and emitter because both go through here.
    event.EmitterID = m_EntityID | CEventSound3d::kEmitterOfEntity;
    event.Start = start;
    event.X = x;
    event.Y = y;
    event.Z = static_cast<float>(z);
    event.Flag = flag;
    event.Value = value;
    receiver->PostEvent(event);
}

// ---- attached effect -------------------------------------------------

void CEntity::PlaceAttachedEffect() {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (DecorationalEffectID == 0 || logic == nullptr || m_TypeProps == nullptr) return;
    const SDecorationalEffect& effect = m_TypeProps->DecorationalEffect;
    logic->SetEffectPlacement(static_cast<uint32_t>(DecorationalEffectID),
                              Position + effect.Position.GetRotated(Orientation), effect.Orientation);
}

// Creates the type's effect unless one is already attached. It starts at the entity's own
// position, and PlaceAttachedEffect then moves it to its offset.
void CEntity::CreateAttachedEffect() {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (DecorationalEffectID != 0 || logic == nullptr || m_TypeProps == nullptr) return;
    if (m_TypeProps->DecorationalEffect.Type == 0) return;
    DecorationalEffectID =
        static_cast<int32_t>(logic->CreateEffect(m_TypeProps->DecorationalEffect.Type, Position, PlayerID));
    PlaceAttachedEffect();
}

void CEntity::DestroyAttachedEffect() {
    ILogicForEntities* logic = GetEntityServices().Logic;
    if (DecorationalEffectID != 0 && logic != nullptr) logic->RemoveEffect(static_cast<uint32_t>(DecorationalEffectID));
    DecorationalEffectID = 0;
}

// ---- checksum and serialization -------------------------------------

void CEntity::AddToChecksum(uint32_t& crc) {
    for (size_t i = 0; i < m_Behaviors.size() && IsRegistered(); ++i) m_Behaviors[i]->AddToChecksum(crc);
    EntityCrcAdd(crc, EntityFloatBits(Position.X));
    EntityCrcAdd(crc, EntityFloatBits(Position.Y));
    EntityCrcAdd(crc, static_cast<uint32_t>(ObservedEntities.GetTotal()));
    EntityCrcAdd(crc, static_cast<uint32_t>(ObserverEntities.GetTotal()));
    EntityCrcAdd(crc, EntityType);
}

// Reads or writes the table's fields, then the task-list stack, the behaviors, the scripting
// values and the effect's ID. The order is part of the format. After reading, the entity still
// needs InitEntityAfterLoad to enter the lists and attach its behaviors.
void CEntity::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    const bool reading = serializer->IsReading();
    EntityMemberTable().Serialize(serializer, this);
    ITaskListSource* lists = GetEntityServices().TaskLists;

    // The task-list stack, bottom to top.
    uint32_t count = serializer->BeginOfCollection("TaskListStack", static_cast<uint32_t>(m_TaskListStack.size()), 0);
    if (reading) {
        // Checked before anything is read into the stack, so a damaged count cannot make it grow
        // without bound.
        if (count > kMaxTaskListStack) {
            Tw::ThrowFormattedError("%u task lists on an entity's stack, at most %u are allowed", count,
                                    kMaxTaskListStack);
        }
        m_TaskListStack.clear();
        for (uint32_t i = 0; i < count; ++i) {
            STaskListItem item;
            serializer->BeginOfBlock("TaskListItem", 1, 1, 0);
            item.Serialize(serializer, lists);
            serializer->EndOfBlock();
            m_TaskListStack.push_back(std::move(item));
        }
    } else {
        for (STaskListItem& item : m_TaskListStack) {
            serializer->BeginOfBlock("TaskListItem", 1, 1, 0);
            item.Serialize(serializer, lists);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // The behaviors as polymorphic objects.
    count = serializer->BeginOfCollection("Behaviors", static_cast<uint32_t>(m_Behaviors.size()), 0);
    if (reading) {
        if (count > kMaxBehaviors) {
            Tw::ThrowFormattedError("%u behaviors on an entity, at most %u are allowed", count, kMaxBehaviors);
        }
        for (CBehavior* behavior : m_Behaviors) delete behavior;
        m_Behaviors.clear();
        // Cleared together with the behaviors, since its entries would otherwise refer to deleted
        // objects.
        m_BehaviorCache.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::IObject* object = serializer->ReadNewObject("Behavior", 0);
            // An object that could not be made is passed over, so the entity may end up with fewer
            // behaviors than the count says.
            if (object == nullptr) continue;
            CBehavior* behavior = dynamic_cast<CBehavior*>(object);
            if (behavior == nullptr) {
                // Fetched before the object is deleted, because the message below needs it.
                const uint32_t classId = object->GetClassIdentifier();
                delete object;
                Tw::ThrowFormattedError("An entity's behavior of class 0x%08x is no behavior", classId);
            }
            // Stored without being attached; AttachBehaviorsAfterLoad does that once the type's
            // props are known.
            m_Behaviors.push_back(behavior);
        }
    } else {
        for (CBehavior* behavior : m_Behaviors) serializer->WriteObject(behavior, "Behavior", 0);
    }
    serializer->EndOfCollection();

    // Three values scripts may keep; extra stored values are read and
    // dropped.
    count = serializer->BeginOfCollection("ScriptingValues", 3, Tw::SerializationFlagOptional);
    if (reading && count > kMaxBehaviors) {
        Tw::ThrowFormattedError("%u scripting values on an entity", count);
    }
    const uint32_t values = reading ? count : 3;
    for (uint32_t i = 0; i < values; ++i) {
        // With five stored values the first three are kept and the last two go into a throwaway
        // variable, which keeps the stream in step. With fewer than three, the remaining values
        // stay as they were.
        int32_t value = i < 3 ? ScriptingValues[i] : 0;
        serializer->SerializeInt32(value, "ScriptingValue", 0);
        if (i < 3) ScriptingValues[i] = value;
    }
    serializer->EndOfCollection();

    if (reading) {
        // A saved entity at no number would answer every area query.
        const std::pair<const char*, float> placement[] = {
            {"position", Position.X},      {"position", Position.Y},    {"orientation", Orientation},
            {"scale", Scale},              {"height offset", HeightOffset}, {"fixed height", FixedHeight},
            {"exploration range", ExplorationRange}};
        for (const auto& [what, value] : placement) {
            if (!std::isfinite(value)) Tw::ThrowFormattedError("A saved entity's %s is no finite number", what);
        }
        UpdateSquare();
        Orientation = WrapOrientation(Orientation);
        // EntityType may have changed with the read, so the props are looked up anew at the next
        // ResolveTypeProps.
        m_TypeProps = nullptr;
    }
    // Version 1 data in other formats is read without this value, since asking for it there would
    // take bytes that belong to what follows. XML goes by element names, so an optional value may
    // be missing in any version.
    if (version > 1 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->SerializeInt32(DecorationalEffectID, "DecorationalEffectID", Tw::SerializationFlagOptional);
    }
}

}  // namespace EGL
