/*
 * Builds and clears away the small world that each entity test runs in. SetUp registers the type
 * names, fills the type properties and task categories, makes an entity manager and installs the
 * fakes with SetEntityServices, keeping the former services. Create then makes entities against
 * that world. TearDown deletes the entities while manager and services are still in place, and
 * only then puts the former services back.
 */
#include "EGameLogic/Entities/tests/EntityTestWorld.h"

#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace EntityTest {

void CEntityWorld::SetUp() {
    // A manager already present under a key is reused; those made here belong to m_IDManagers and
    // go with the fixture.
    for (uint32_t key : {0x68D5322Du, kModelsIDManagerKey, 0x044356DDu}) {
        if (IDManager(key) == nullptr) m_IDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "EntityTest"));
    }
    m_TaskLists.Create();
    Tw::CIDManager* types = IDManager(0x68D5322Du);
    // Must stay in the order of ETestType, because the type number is the index; entry 0 only
    // fills the unused place.
    const char* names[] = {"", "U_Plain", "U_DoNotExecute", "U_NeedsPlayer", "U_NeedsAndForceNoPlayer",
                           "XS_SoundLoop"};
    m_Props.resize(TypeCount);
    for (uint32_t type = 1; type < TypeCount; ++type) {
        if (types->GetIDByName(names[type]) == 0) types->RegisterID(names[type], type);
        m_Props[type] = std::make_unique<CEntityProps>();
        m_Props[type]->ForceNoPlayer = false;
        m_EntitiesProps.SetProps(type, m_Props[type].get());
    }
    m_Props[TypeDoNotExecute]->DoNotExecute = true;
    m_Props[TypeNeedsPlayer]->NeedsPlayer = true;
    m_Props[TypeNeedsAndForceNoPlayer]->NeedsPlayer = true;
    m_Props[TypeNeedsAndForceNoPlayer]->ForceNoPlayer = true;
    m_Props[TypeSoundLoop]->SoundLoopID = 77;
    m_Props[TypePlain]->Exploration = 800.0f;
    m_Props[TypePlain]->TypeSlotCount = 2;

    // Task categories 1, 2, 3 with priorities 3, 5, 7.
    for (int32_t priority : {0, 3, 5, 7}) {
        // Priority 0 takes index 0, so that a category's number is also its index in the list.
        m_Categories.push_back(std::make_unique<CTaskCategoryProps>());
        m_Categories.back()->Priority = priority;
        m_TaskCategories.GetTaskCategories().push_back(m_Categories.back().get());
    }

    m_Manager = CreateEntityManager();
    ASSERT_NE(m_Manager, nullptr);
    SEntityServices services;
    services.Logic = &m_Logic;
    services.Landscape = &m_Landscape;
    services.Players = &m_Players;
    services.RegionLists = &m_Regions;
    services.Territory = &m_Territory;
    services.AI = &m_AI;
    services.TaskLists = m_TaskLists.Get();
    services.GlobalScript = &m_Script;
    services.Sound = &m_Sound;
    services.ScriptTriggers = &m_Triggers;
    services.CommandQueue = &m_Commands;
    services.EntitiesProps = &m_EntitiesProps;
    services.TaskCategories = &m_TaskCategories;
    m_Previous = SetEntityServices(services);
}

void CEntityWorld::TearDown() {
    // Entities that have left the world are no longer found by identifier, so they are freed from
    // the queue, not by the slot loop.
    m_Logic.DeleteQueued();
    if (m_Manager != nullptr) {
        // Each entity gives its slot back when it dies.
        while (m_Manager->GetHighestUsedSlot() > 0) delete m_Manager->GetSlot(m_Manager->GetHighestUsedSlot()).Item;
        m_Logic.DeleteQueued();
        delete m_Manager;
    }
    SetEntityServices(m_Previous);
    m_TaskLists.Destroy();
}

// InitFromCreator must run first: it stores the type whose properties InitEntityFromProperties
// then reads. The caller does not own the result, which is null when no entity could be made;
// TearDown deletes whatever still stands.
CEntity* CEntityWorld::Create(uint32_t type, C2DVector position, int32_t player, uint32_t creatorFlags,
                              int32_t health, uint32_t classId) {
    CEntity* entity = NewEntityOfClass(classId);
    if (entity == nullptr) return nullptr;
    CEntityCreator creator;
    creator.EntityType = type;
    creator.Position = position;
    creator.PlayerID = player;
    creator.Flags = creatorFlags;
    creator.Health = health;
    entity->InitFromCreator(creator);
    entity->InitEntityFromProperties();
    return entity;
}

}  // namespace EntityTest
