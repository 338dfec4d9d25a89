/*
 * Puts the fake services and the player hook in place around each test. SetUp installs both before
 * it builds the manager, and TearDown destroys the manager while both still stand, then restores
 * the earlier hooks and clears the services. AddEntity fills the fake world and the player's index
 * together.
 */
#include "EGameLogic/Players/tests/PlayersTestSupport.h"

namespace PlayersTest {
namespace {

void MakeStatusOfNewPlayer(EGL::CPlayerManager& manager, int32_t player) { manager.CreatePlayerStatus(player); }

}  // namespace

void CPlayersTest::SetUp() {
    EGL::SetPlayerServices(&m_Services);
    EGL::SPlayerHooks hooks;
    hooks.PlayerAdded = &MakeStatusOfNewPlayer;
    m_PreviousHooks = EGL::SetPlayerHooks(hooks);
    m_Manager = std::make_unique<EGL::CPlayerManager>();
    m_Services.Manager = m_Manager.get();
}

void CPlayersTest::TearDown() {
    m_Manager.reset();
    m_Services.Manager = nullptr;
    EGL::SetPlayerHooks(m_PreviousHooks);
    EGL::SetPlayerServices(nullptr);
}

void CPlayersTest::AddEntity(int32_t player, uint32_t id, uint32_t type, const EGL::C2DVector& position) {
    SFakeEntity& entity = m_Services.Entities[id];
    entity.Type = type;
    entity.Position = position;
    // A player without an entity map still gets the entity in the fake world, just no index entry.
    if (EGL::CEntityVectorMap* entities = m_Manager->GetEntityVectorMap(player)) entities->AddEntity(type, id);
}

}  // namespace PlayersTest
