#pragma once
// EGL::CGameLogicLandscape: the landscape a map gives the game logic.  It
// owns the EGL::CLandscape, answers the landscape's questions about the
// logic (type data, entities, roads) as its host, and is the logic's
// ILogicLandscape.  While it exists it is the landscape the script
// functions reach.

#include <cstdint>
#include <memory>

#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeHost.h"

namespace EGL {

class CGameLogic;

class CGameLogicLandscape final : public ILogicLandscape, public ILandscapeHost {
public:
    // An empty landscape (before a map or a saved game is read).
    explicit CGameLogicLandscape(CGameLogic& logic);
    // A new map of x by y nodes.
    CGameLogicLandscape(CGameLogic& logic, int32_t sizeX, int32_t sizeY);
    CGameLogicLandscape(const CGameLogicLandscape&) = delete;
    CGameLogicLandscape& operator=(const CGameLogicLandscape&) = delete;
    ~CGameLogicLandscape() override;

    CLandscape& Get() { return *m_Landscape; }

    // --- ILogicLandscape ---------------------------------------------------------------
    // Lets the tilings take their pending changes.
    void RefreshPathfindingLayers() override;
    CLandscapeBase* GetLandscapeBase() override { return m_Landscape.get(); }
    CLandscape* GetTerrainLandscape() override { return m_Landscape.get(); }

    // --- ILandscapeHost -------------------------------------------------------------------
    const CTerrainProps* GetTerrainProps() const override;
    const CWaterProps* GetWaterProps() const override;
    const CLogicProperties* GetLogicProperties() const override;
    const CEntityProps* GetEntityProps(uint32_t entityType) const override;
    void ForEachEntity(const EntityVisitor& visit) override;
    void ForEachEntityInRegion(int32_t regionX, int32_t regionY, uint32_t accessMask,
                               const EntityVisitor& visit) override;
    void ForEachEntityNear(const C2DVector& position, float radius, uint32_t accessMask,
                           const EntityVisitor& visit) override;
    // No roads exist in the logic yet.
    void ForEachRoadInRegions(const C2DVector& lower, const C2DVector& upper,
                              const std::function<void(const SRoadArea&)>& visit) override;
    void OnTerrainRegionChanged(int32_t regionX, int32_t regionY) override;

private:
    void Install();

    CGameLogic& m_Logic;
    std::unique_ptr<CLandscape> m_Landscape;
};

}  // namespace EGL
