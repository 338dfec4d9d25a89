/*
 * Reports of cell changes become lines of text in m_Events, in call order, builds and player
 * sector updates become counters, and sectors are worked out from the cell index without reading
 * the grid. Each tiling enters itself in the registry it is given and blanks its entry when
 * destroyed. The scope's factory passes its own list as that registry, so the scope must outlive
 * the tilings made through it.
 */
#pragma once
// A tiling that records what the system and the manipulators tell it, and a
// scoped installation of a factory making such tilings (header only, for
// tests).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Pathfinding/Tiling/Tiling.h"

namespace EPathTest {

class CRecordingTiling final : public EPath::ITiling {
public:
    explicit CRecordingTiling(std::vector<CRecordingTiling*>* registry) : m_Registry(registry) {
        if (m_Registry) m_Registry->push_back(this);
    }
    ~CRecordingTiling() override {
        if (!m_Registry) return;
        // The entry is nulled, not erased, so the others keep their positions: after the second of
        // three tilings dies the list reads first, null, third.
        for (auto& entry : *m_Registry) {
            if (entry == this) entry = nullptr;
        }
    }

    void Build() override { ++m_Builds; }
    void SetWorld(const EPath::CGrid* grid, const EPath::CGridMaxUnitSizes* sizes, int32_t unitSize) override {
        m_Grid = grid;
        m_Sizes = sizes;
        m_UnitSize = unitSize;
    }
    void UpdatePlayerSectors() override { ++m_PlayerSectorUpdates; }
    void OnCellBlocked(int32_t x, int32_t y) override { Record("blocked", x, y); }
    void OnCellFreed(int32_t x, int32_t y) override { Record("freed", x, y); }
    void OnTerritoryChanged(int32_t x, int32_t y, uint32_t newOwner, uint32_t oldOwner) override {
        // The old owner comes first, against the parameter order: cell (5, 7) going from owner 0
        // to 2 gives "territory 0>2 5,7".
        Record("territory " + std::to_string(oldOwner) + ">" + std::to_string(newOwner), x, y);
    }
    void OnAttributeBChanged(int32_t x, int32_t y, bool value) override { Record(value ? "B+" : "B-", x, y); }
    void OnAttributeAChanged(int32_t x, int32_t y, bool value) override { Record(value ? "A+" : "A-", x, y); }
    void SetPlayerSectorsEnabled(bool enabled) override {
        // Only a switch from off to on counts as an update, as CTiling recomputes only then;
        // enabling a fresh tiling adds nothing because the flag starts true.
        if (enabled && !m_PlayerSectorsEnabled) ++m_PlayerSectorUpdates;
        m_PlayerSectorsEnabled = enabled;
    }
    bool ArePlayerSectorsEnabled() const override { return m_PlayerSectorsEnabled; }
    // The flag is only stored: events are still recorded while updates are off.
    void SetUpdatesEnabled(bool enabled) override { m_UpdatesEnabled = enabled; }
    bool AreUpdatesEnabled() const override { return m_UpdatesEnabled; }
    // Answers: tile = cell index + 1, sector = cell index / 16 + 1, player
    // sector = sector + player * 1000 for kind 1.
    uint32_t GetTileAt(int32_t cellIndex) const override { return static_cast<uint32_t>(cellIndex) + 1; }
    uint32_t GetSectorAt(int32_t cellIndex) const override { return static_cast<uint32_t>(cellIndex) / 16 + 1; }
    uint32_t GetPlayerSectorAt(uint32_t player, uint32_t kind, int32_t cellIndex) const override {
        // For player 2, kind 1 and cell 40 the sector is 40 / 16 + 1 = 3 and the answer 2003.
        return GetPlayerSector(player, kind, GetSectorAt(cellIndex));
    }
    uint32_t GetPlayerSector(uint32_t player, uint32_t kind, uint32_t sector) const override {
        return kind == 1 ? sector + player * 1000 : 0;
    }
    bool AreTilesLinked(uint32_t a, uint32_t b) const override { return a + 1 == b || b + 1 == a; }
    uint32_t GetFirstTileOfBlock(int32_t, int32_t) const override { return 0; }
    uint32_t GetFirstTileOfBlockAtCell(int32_t, int32_t) const override { return 0; }
    const EPath::STile* GetTile(uint32_t) const override { return nullptr; }
    bool IsSamePlayerSector(uint32_t player, uint32_t kind, int32_t a, int32_t b) const override {
        const uint32_t sector = GetPlayerSectorAt(player, kind, a);
        // Zero means no player sector, so any kind but 1 answers false, even for a cell compared
        // with itself.
        return sector != 0 && sector == GetPlayerSectorAt(player, kind, b);
    }
    // Handed out by reference, so it has to be a member that lives as long as the tiling; nothing
    // here fills it.
    const std::vector<uint16_t>& GetCellMap() const override { return m_NoCells; }
    const std::vector<uint16_t>& GetLinks(uint32_t) const override { return m_NoCells; }
    bool AreBlocksLinked(uint32_t, uint32_t) const override { return false; }
    int32_t GetSectorCellCount(uint32_t) const override { return 0; }
    int32_t GetCellCount() const override { return 1; }
    int32_t GetLandCellCount() const override { return 1; }
    int32_t GetWaterCellCount() const override { return 0; }
    int32_t Check() override { return 0; }
    void Rebuild() override { ++m_Builds; }
    // No method raises this flag; a caller sets the public m_Pending to get a true answer, and
    // processing lowers it again.
    bool HasPendingChanges() const override { return m_Pending; }
    void ProcessPendingChanges() override {
        ++m_Processed;
        m_Pending = false;
    }

    void Record(const std::string& what, int32_t x, int32_t y) {
        m_Events.push_back(what + " " + std::to_string(x) + "," + std::to_string(y));
    }

    std::vector<CRecordingTiling*>* m_Registry;
    const EPath::CGrid* m_Grid = nullptr;
    const EPath::CGridMaxUnitSizes* m_Sizes = nullptr;
    int32_t m_UnitSize = 0;
    int m_Builds = 0;
    int m_PlayerSectorUpdates = 0;
    int m_Processed = 0;
    bool m_PlayerSectorsEnabled = true;
    bool m_UpdatesEnabled = true;
    bool m_Pending = false;
    std::vector<uint16_t> m_NoCells;
    std::vector<std::string> m_Events;
};

// Installs a factory of recording tilings for its lifetime; Tilings() lists
// the tilings made (null once deleted).
class CRecordingTilingScope {
public:
    CRecordingTilingScope() {
        // The factory captures this and writes to m_Made, so it must not be called once the scope
        // is gone. The factory it replaces is kept for the destructor.
        m_Previous = EPath::SetTilingFactory([this] { return std::make_unique<CRecordingTiling>(&m_Made); });
    }
    // Puts back what was installed before, so nested scopes must end in reverse order.
    ~CRecordingTilingScope() { EPath::SetTilingFactory(std::move(m_Previous)); }
    CRecordingTilingScope(const CRecordingTilingScope&) = delete;
    CRecordingTilingScope& operator=(const CRecordingTilingScope&) = delete;

    std::vector<CRecordingTiling*>& Tilings() { return m_Made; }

private:
    std::vector<CRecordingTiling*> m_Made;
    EPath::TilingFactory m_Previous;
};

}  // namespace EPathTest
