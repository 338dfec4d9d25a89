#pragma once
// EGL::CLogicExplorationQueries: the service objects' view of the players'
// exploration handlers, read from the logic's player manager at each call.

#include "EGameLogic/Services/GUIInterface.h"

namespace EGL {

class CGameLogic;
class CPlayerExplorationHandler;

class CLogicExplorationQueries final : public IExplorationQueries {
public:
    explicit CLogicExplorationQueries(const CGameLogic& logic) : m_Logic(logic) {}

    bool HasExplorationHandler(int32_t player) override;
    int32_t GetFoWState(int32_t player, int32_t column, int32_t row) override;
    bool IsPositionVisible(int32_t player, int32_t column, int32_t row) override;

private:
    CPlayerExplorationHandler* Handler(int32_t player) const;

    const CGameLogic& m_Logic;
};

}  // namespace EGL
