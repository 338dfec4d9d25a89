/*
 * Answers the manager's questions from plain public containers that a test fills before a call and
 * reads after it. Cells are keyed by column and row, a position becomes a cell by division by 100,
 * and Side bounds the grid and the landscape alike. Some changes are carried out on the containers
 * and some are only written to Log, so a check has to look at the right one of the two. The
 * fixture owns the world and the services and installs them through global setters for the length
 * of one test.
 */
#pragma once
// A small world for the territory manager: a square landscape with blocked
// and water cells, entities standing in territories (shallow-water
// resources, farm animals, buildings, wall turrets) and roads, recording
// what the manager does to them; and the fixture that installs it with the
// players' fake services.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Players/tests/PlayersTestSupport.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "EGameLogic/Territory/TerritoryWorld.h"

namespace TerritoryTest {

using TCell = std::pair<int32_t, int32_t>;

class CFakeTerritoryWorld final : public EGL::ITerritoryWorld {
public:
    struct SEntity {
        // Set by the test and not worked out from a position, so it needn't agree with the
        // manager's grid.
        uint32_t Territory = 0;
        uint32_t AccessMask = 0;
        uint32_t Type = 0;
        int32_t Player = 0;
        bool FarmAnimal = false;
        bool Inert = false;
        // Left empty, the entity counts as no turret.
        std::vector<uint32_t> WallSegments;  // a turret's
    };

    bool IsInsideBlockingGrid(int32_t column, int32_t row) const override {
        return column >= 0 && row >= 0 && column < Side && row < Side;
    }
    bool IsBlockingCell(int32_t column, int32_t row) const override { return Blocked.count({column, row}) != 0; }
    bool IsPositionOutsideLandscape(const EGL::C2DVector& position) const override {
        // With Side 8, an X of 750 gives column 7, still inside, and 800 gives column 8, outside.
        return !IsInsideBlockingGrid(static_cast<int32_t>(position.X / 100.0f), static_cast<int32_t>(position.Y / 100.0f));
    }
    bool IsWaterAt(const EGL::C2DVector& position) const override {
        return Water.count({static_cast<int32_t>(position.X / 100.0f), static_cast<int32_t>(position.Y / 100.0f)}) != 0;
    }
    void BlockTerrainCell(int32_t column, int32_t row) override { TerrainBlocked.insert({column, row}); }
    void BlockTerrainCells(std::span<const std::pair<int32_t, int32_t>> cells) override {
        // Counts calls, not cells; the base then brings the cells to BlockTerrainCell, which fills
        // the set. A ring of 48 cells blocked at once gives one batch.
        ++TerrainBlockingBatches;
        ITerritoryWorld::BlockTerrainCells(cells);
    }

    void CollectEntitiesInTerritory(const EGL::CTerritoryManager&, uint32_t territory, uint32_t mask,
                                    std::vector<uint32_t>& entities) const override {
        // The map is walked in ascending ID order, which fixes the order of the log lines tests
        // compare. The IDs are copied out, so the manager may destroy entities while it goes
        // through them.
        for (const auto& [id, entity] : Entities) {
            if (entity.Territory == territory && (entity.AccessMask & mask) != 0) entities.push_back(id);
        }
    }
    bool IsLiveEntity(uint32_t id) const override { return Entities.count(id) != 0; }
    uint32_t GetEntityType(uint32_t id) const override { return Find(id).Type; }
    int32_t GetEntityPlayer(uint32_t id) const override { return Find(id).Player; }
    void RecreateEntityForPlayer(uint32_t id, int32_t player) override {
        // Only logged: the entity keeps its ID and its player.
        Log.push_back("recreate " + std::to_string(id) + " for " + std::to_string(player));
    }
    uint32_t ChangeFarmAnimalPlayer(uint32_t id, int32_t player) override {
        SEntity& entity = Entities.at(id);
        // 0 tells the manager that nothing moved, either because this is no farm animal or because
        // the player has it already.
        if (!entity.FarmAnimal || entity.Player == player) return 0;
        // Copied before the erase, which ends the life of the element that the reference names.
        SEntity moved = entity;
        moved.Player = player;
        Entities.erase(id);
        // The animal comes back under another ID, as a newly made entity would; tests have to keep
        // ID + 1000 free.
        const uint32_t newId = id + 1000;
        Entities[newId] = moved;
        return newId;
    }
    bool IsInertToTerritoryOwnerChange(uint32_t id) const override { return Find(id).Inert; }
    bool GetWallSegmentsOfTurret(uint32_t id, std::vector<uint32_t>& segments) const override {
        const SEntity& entity = Find(id);
        // On false the output list is left as it was.
        if (entity.WallSegments.empty()) return false;
        segments = entity.WallSegments;
        return true;
    }
    void DestroyBuilding(uint32_t id) override {
        Log.push_back("destroy " + std::to_string(id));
        // Gone at once, so IsLiveEntity answers false for it during the rest of the same call.
        Entities.erase(id);
    }
    void CollectRoadsInRect(const EGL::C2DVector& min, const EGL::C2DVector& max,
                            std::vector<EGL::STerritoryRoad>& roads) const override {
        for (const EGL::STerritoryRoad& road : Roads) {
            // A road may run in either direction, so its two ends are first sorted into a low and
            // a high corner.
            const EGL::C2DVector low = EGL::C2DVector::ComponentMin(road.Start, road.End);
            const EGL::C2DVector high = EGL::C2DVector::ComponentMax(road.Start, road.End);
            // Takes roads whose box touches or overlaps the rectangle, which is more than those
            // with their middle in it; the manager has to narrow the result.
            if (high.X >= min.X && low.X <= max.X && high.Y >= min.Y && low.Y <= max.Y) roads.push_back(road);
        }
    }
    // Roads keeps the entry, so a deletion shows in Log alone.
    void DeleteRoad(uint32_t id) override { Log.push_back("delete road " + std::to_string(id)); }

    // Cells along each edge of the square; at 0 no cell is inside.
    int32_t Side = 0;
    std::set<TCell> Blocked;
    std::set<TCell> Water;
    std::set<TCell> TerrainBlocked;
    int TerrainBlockingBatches = 0;
    std::map<uint32_t, SEntity> Entities;
    std::vector<EGL::STerritoryRoad> Roads;
    std::vector<std::string> Log;

private:
    const SEntity& Find(uint32_t id) const {
        // Stands for unknown IDs: type 0, player 0, not inert and without segments, so a lookup
        // needs no check first.
        static const SEntity s_None;
        const auto found = Entities.find(id);
        return found != Entities.end() ? found->second : s_None;
    }
};

class CTerritoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setters get addresses of fixture members, which is why TearDown takes them out again
        // before the members are destroyed.
        EGL::SetPlayerServices(&m_Services);
        EGL::SetTerritoryWorld(&m_World);
    }
    void TearDown() override {
        EGL::SetTerritoryWorld(nullptr);
        EGL::SetPlayerServices(nullptr);
    }
    // Paints the cells of the rectangle (inclusive) with the territory.
    void Paint(EGL::CTerritoryManager& manager, uint32_t id, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
        // Goes through the manager cell by cell, so an unknown ID or a cell outside changes
        // nothing, and each cell that does change raises the counter.
        for (int32_t row = minY; row <= maxY; ++row) {
            for (int32_t column = minX; column <= maxX; ++column) manager.SetTerritoryIDAt(id, column, row);
        }
    }
    // The grid as rows of digits (IDs below 10).
    static std::vector<std::string> Rows(const EGL::CTerritoryManager& manager) {
        std::vector<std::string> rows;
        for (uint32_t row = 0; row < manager.GetY(); ++row) {
            std::string text;
            for (uint32_t column = 0; column < manager.GetX(); ++column) {
                // ID 3 becomes the character 3, and the first text is row 0.
                text += static_cast<char>('0' + manager.GetTerritoryIDAt(static_cast<int32_t>(column),
                                                                         static_cast<int32_t>(row)));
            }
            rows.push_back(text);
        }
        return rows;
    }

    // Declared ahead of the services, so it is made before them and destroyed after them.
    PlayersTest::CRulesIDManagers m_IDManagers;
    PlayersTest::CFakePlayerServices m_Services;
    CFakeTerritoryWorld m_World;
};

}  // namespace TerritoryTest
