#include "EDisplay/Services/Display/GameLogicDisplay.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"

namespace ED {

void CGameLogicDisplay::GetTerrainNodeSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    EGL::ILogicLandscape* landscape = m_Logic != nullptr ? m_Logic->GetLandscape() : nullptr;
    EGL::CLandscape* terrain = landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
    const EGL::CTerrainHiRes* hiRes = terrain != nullptr ? terrain->GetTerrainHiRes() : nullptr;
    if (hiRes == nullptr || hiRes->GetSizeX() <= 0 || hiRes->GetSizeY() <= 0) return;
    width = hiRes->GetSizeX();
    height = hiRes->GetSizeY();
}

}  // namespace ED
