#pragma once
// The AI's view of the map's territories: per territory a node with the
// resources found in it and where outposts stand or stood, and a 256-by-256
// neighbour matrix.  One process-wide manager, saved in the AI's save file.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"

namespace EGL {
class CTerritoryManager;
class ITerritoryManagerDisplay;
}

namespace Tw {
class ISerializer;
}

namespace EAI {

class COutpostInformation {
public:
    EGL::C2DVector Pos;
    float Ori = 0.0f;  // radians
    int32_t PlayerID = 0;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    bool operator==(const COutpostInformation&) const = default;
};

class CTerritory final : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xC474B735;
    static constexpr uint32_t kNoTerritory = 256;

    uint32_t TerritoryID = kNoTerritory;
    std::map<uint32_t, uint32_t> GoodsMap;  // good to amount
    bool HasFoundValidOutpost = false;
    COutpostInformation DefaultOutpostCreator;
    std::map<int32_t, COutpostInformation> PlayerOutpostPos;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t GetGoodAmount(uint32_t good) const;
    // False unless an outpost was found; else the player's own placement,
    // or the default one.
    bool GetOutpostPlacement(int32_t player, EGL::C2DVector& position, float& orientation) const;
    bool operator==(const CTerritory& other) const;
};

class CTerritoryManager {
public:
    static constexpr size_t kMatrixSide = 256;
    static constexpr size_t kMatrixSize = kMatrixSide * kMatrixSide;

    CTerritoryManager() { m_Matrix.fill(0); }
    CTerritoryManager(const CTerritoryManager&) = delete;
    CTerritoryManager& operator=(const CTerritoryManager&) = delete;

    // Null when the territory has no node.
    CTerritory* GetTerritory(int32_t id) const;
    // The node of the territory, made when there is none.
    CTerritory& GetOrCreateTerritory(int32_t id);
    const std::map<int32_t, CTerritory>& GetNodes() const { return m_Nodes; }
    void Clear();
    void Swap(CTerritoryManager& other) {
        m_Nodes.swap(other.m_Nodes);
        m_Matrix.swap(other.m_Matrix);
    }

    // Whether the territories touch; false for numbers outside 0 to 255.
    bool IsNeighbor(int32_t a, int32_t b) const;
    void SetNeighbor(int32_t a, int32_t b, uint8_t value);
    // Some node owned by the player (owner read from the logic) touches the
    // territory; false for numbers outside 0 to 255.
    bool IsNeighborOfPlayer(int32_t player, int32_t territory) const;
    // The nodes whose row has a 1 in the territory's column, in ID order.
    void GetNeighbors(int32_t territory, std::vector<int32_t>& out) const;
    // The nodes whose territory the player owns (owner read from the logic),
    // in ID order.
    std::vector<int32_t> GetTerritoriesOfPlayer(int32_t player) const;
    // The logic's territory at a world position; 256 outside every
    // territory, without a logic, or for a position off any grid.
    static uint32_t GetTerritoryAt(const EGL::C2DVector& position);
    // The territory at the home of the player's computer player; 0 when the
    // player has none.
    static uint32_t GetHomeTerritory(int32_t player);
    const std::array<uint8_t, kMatrixSize>& GetMatrix() const { return m_Matrix; }

    // The neighbour scan over a grid of territory numbers (row by row, then
    // column by column over the rectangle [minX, maxX) x [minY, maxY)); the
    // previous cell carries over from one row (column) to the next.
    template <class TerritoryAt>
    void UpdateNeighbors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, TerritoryAt&& territoryAt) {
        m_Matrix.fill(0);
        uint32_t previous = 0;
        const auto mark = [&](uint32_t current) {
            if (current != previous) {
                SetNeighbor(static_cast<int32_t>(previous), static_cast<int32_t>(current), 1);
                SetNeighbor(static_cast<int32_t>(current), static_cast<int32_t>(previous), 1);
            }
            previous = current;
        };
        for (int32_t y = minY; y < maxY; ++y) {
            for (int32_t x = minX; x < maxX; ++x) mark(territoryAt(x, y));
        }
        for (int32_t x = minX; x < maxX; ++x) {
            for (int32_t y = minY; y < maxY; ++y) mark(territoryAt(x, y));
        }
    }

    // A node for every territory of the logic (first to next, until the end
    // marker 256), each scanned when the logic's territories are given, then
    // the neighbour scan over the grid cells of the territories' bounding
    // boxes.
    void BuildTerritoryMap(const EGL::ITerritoryManagerDisplay& territories);
    // The node's goods (what the resources, game and spawners standing in
    // the territory yield) and its outpost placements (every outpost
    // standing there; those the map maker left for the AI to build, with an
    // AI building order, are taken off the map).
    static void ScanTerritory(const EGL::CTerritoryManager& territories, CTerritory& node);

    // An empty member table, the nodes, then the matrix as raw bytes.
    void Serialize(Tw::ISerializer* serializer);

private:
    std::map<int32_t, CTerritory> m_Nodes;
    std::array<uint8_t, kMatrixSize> m_Matrix;
};

// The process-wide manager.
CTerritoryManager& GetAITerritoryManager();

}  // namespace EAI
