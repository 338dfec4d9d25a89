// The game logic's side of applying a game setup.

#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicCommands.h"
#include "EGameLogic/GameLogic/ScriptState.h"

namespace EGL {

// The local class is an adapter through which the setup code reaches the private members of the
// game logic. It holds a reference and lives on the stack, so it serves for the duration of Apply.
void CGameLogic::ApplyGameSetup(const CGameSetup& setup) {
    class CLogicSetupTarget final : public IGameSetupTarget {
    public:
        explicit CLogicSetupTarget(CGameLogic& logic) : m_Logic(logic) {}

        // Setup draws step the same generator that GetRandom16 hands out, but without its trace
        // record.
        Tw::CRandom16& GetSetupRandomSource() override { return m_Logic.m_RNG; }
        void CallSetupScript(const char* name, int32_t a, int32_t b) override {
            if (IScriptState* global = m_Logic.GetGlobalScript()) global->CallGlobalFuncPassingIntInt(name, a, b);
        }
        void PostTraitorType(int32_t player, const Tw::CStr& typeName) override {
            CNetEventScriptCommand event(COMMAND_SET_TRAITOR_TYPE, player, typeName.c_str(), true);
            m_Logic.PostEvent(event);
        }
        IGameSetupPlayers* GetSetupPlayers() override {
            return m_Logic.m_PlayerManager != nullptr ? m_Logic.m_PlayerManager->GetGameSetupPlayers() : nullptr;
        }

    private:
        CGameLogic& m_Logic;
    };
    CLogicSetupTarget target(*this);
    m_GameSetup.Apply(setup, target);
    // Read back from the stored setup, so this must follow Apply.
    m_IsNetworkGame = m_GameSetup.Get().IsNetworkGame;
}

}  // namespace EGL
