/*
 * Reads soil fertility from the landscape's blocking words, for one square, for the ground under a
 * building, or as the test of a land search. Squares outside the grid count as barren when asked
 * for singly, but are left out of a building's vote.
 */
#include "EGameLogic/Civil/SoilFertility.h"

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Props/EntityProps.h"
#include "Pathfinding/Grid/CellTests.h"

namespace EGL {

ESoilFertility GetSoilFertilityOfWord(uint32_t word) {
    // Fertile is tested first, so it wins when both bits are set.
    if ((word & EPath::CellFertile) != 0) return SoilFertile;
    if ((word & EPath::CellSemiFertile) != 0) return SoilSemiFertile;
    return SoilBarren;
}

ESoilFertility GetSoilFertilityAt(const ILandscapeForEntities& landscape, int32_t column, int32_t row) {
    uint32_t word = 0;
    return landscape.GetBlockingWord(column, row, word) ? GetSoilFertilityOfWord(word) : SoilBarren;
}

ESoilFertility GetBuildingGroundFertility(const ILandscapeForEntities& landscape, const CEntity& building) {
    const CEntityProps* props = building.GetTypeProps();
    if (props == nullptr) return SoilBarren;
    C2DVector lower;
    C2DVector upper;
    props->GetBlockingAreaBounds(lower, upper);
    int32_t fertile = 0;
    int32_t barren = 0;
    ForEachCellOfAreaWalk(building.Position, lower, upper, building.Orientation, [&](int32_t x, int32_t y) {
        uint32_t word = 0;
        if (!landscape.GetBlockingWord(x, y, word)) return;  // only squares inside the grid vote
        const ESoilFertility soil = GetSoilFertilityOfWord(word);
        if (soil == SoilFertile) ++fertile;
        if (soil == SoilBarren) ++barren;
    });
    // Semi-fertile squares do not vote, and a tie is barren: 5 fertile against 4 barren gives
    // fertile, 4 against 4 barren, and so does ground that is all semi-fertile.
    return barren < fertile ? SoilFertile : SoilBarren;
}

bool CLocateNonBarrenLand::Test(int32_t column, int32_t row) {
    if (m_Landscape.IsSquareBlocked(column, row)) return false;
    const ESoilFertility soil = GetSoilFertilityAt(m_Landscape, column, row);
    // Semi-fertile land passes unless the search is meant to leave it.
    return soil == SoilFertile || (soil == SoilSemiFertile && !m_LeavingSemiFertile);
}

}  // namespace EGL
