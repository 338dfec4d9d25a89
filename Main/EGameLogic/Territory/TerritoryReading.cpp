// The saved form of the territory manager: written in version 3, read in
// versions 1 to 3 (with a grid stored at a coarser resolution scaled up).
// A file is read into a manager of its own and checked before it replaces
// anything.

#include <algorithm>
#include <array>
#include <cmath>

#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

// Write fills this by position, so the order of the fields must match its initialiser.
struct STerritoryGridHeader {
    uint32_t X = 0;
    uint32_t Y = 0;
    uint32_t GridX = 0;
    uint32_t GridY = 0;
    uint32_t NextID = 1;
};

// The table is built on the first call and then shared by reading and writing, so both use the
// same names in the same order.
Tw::CMemberTable& TerritoryGridHeaderTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STerritoryGridHeader, X), "X", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STerritoryGridHeader, Y), "Y", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STerritoryGridHeader, GridX), "GridX", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STerritoryGridHeader, GridY), "GridY", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(STerritoryGridHeader, NextID), "NextID", 0);
    });
    return table;
}

// 2048 * 2048 = 4,194,304 cells; ReadGrid holds a stored count against this before it allocates
// the grid.
constexpr uint64_t kMaxTerritoryCells = uint64_t{CTerritoryManager::kMaxGridSide} * CTerritoryManager::kMaxGridSide;

// Serves both directions: writing walks the existing entries, while reading first replaces the
// list with as many default entries as the file announces and then fills them in the same loop.
void SerializeAnimalTerritories(Tw::ISerializer* serializer, std::vector<SAnimalTerritory>& list,
                                const char* collection, const char* block) {
    const uint32_t count = serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), 0);
    if (serializer->IsReading()) list.assign(count, SAnimalTerritory{});
    for (SAnimalTerritory& territory : list) {
        serializer->BeginOfBlock(block, 1, 1, 0);
        SerializeC2DVector(serializer, territory.Center, "Center");
        serializer->SerializeFloat(territory.Radius, "Radius", 0);
        serializer->EndOfBlock();
        // Only values that were read are tested; NaN and the infinities end the reading with an
        // exception.
        if (serializer->IsReading() && (!std::isfinite(territory.Center.X) || !std::isfinite(territory.Center.Y) ||
                                        !std::isfinite(territory.Radius))) {
            Tw::ThrowFormattedError("Territories: an animal territory's centre or radius is no finite number");
        }
    }
    serializer->EndOfCollection();
}

}  // namespace

// Reads a stored manager into a fresh one and checks it.
class CTerritoryReader {
public:
    // The target is filled step by step and an exception may leave it half done, so it has to be a
    // manager the caller can throw away.
    explicit CTerritoryReader(CTerritoryManager& target) : m_Target(target) {}

    // The members are read in the order in which Write stores them, so a change to one needs the
    // same change in the other. Checks run as soon as their data is there: sizes before the grid
    // is allocated, IDs once both the records and the free list are known.
    void Read(Tw::ISerializer* serializer, uint32_t version) {
        if (version < 1 || version > CTerritoryManager::kSerializationVersion) {
            Tw::ThrowFormattedError("Territories: version %u cannot be read", version);
        }
        STerritoryGridHeader header;
        TerritoryGridHeaderTable().Serialize(serializer, &header);
        // Starts at 1, the value Write stores, for which the grid is taken as it stands.
        uint32_t resolution = 1;
        serializer->SerializeUInt32(resolution, "Resolution", Tw::SerializationFlagOptional);
        CheckSizes(header, resolution);

        ReadRecords(serializer, version);
        ReadGrid(serializer, version);

        const uint32_t freeCount = serializer->BeginOfCollection("FreeIDs", 0, 0);
        std::vector<uint32_t> freeIDs(freeCount);
        for (uint32_t& id : freeIDs) serializer->SerializeUInt32(id, "ID", 0);
        serializer->EndOfCollection();
        SerializeAnimalTerritories(serializer, m_Target.m_HerbivoreTerritories, "HerbivoreTerritories",
                                   "HerbivoreTerritory");
        SerializeAnimalTerritories(serializer, m_Target.m_CarnivoreTerritories, "CarnivoreTerritories",
                                   "CarnivoreTerritory");
        // Needs the records from ReadRecords, and comes before the free IDs and the next ID are
        // taken over.
        CheckIDs(header.NextID, freeIDs);
        m_Target.m_FreeIDs = std::move(freeIDs);
        m_Target.m_NextID = header.NextID;

        // The grid as stored, cut or filled to X x Y cells, then scaled up to
        // the area the territories cover.
        m_Target.m_X = header.X;
        m_Target.m_Y = header.Y;
        // The stored cell count need not match X * Y. Missing cells become territory 0 and surplus
        // ones are dropped, so the grid always has the size its sides promise.
        m_Target.m_Grid.resize(static_cast<size_t>(header.X) * header.Y, 0);
        // The covered area is worked out from the sides and the resolution, and the stored GridX
        // and GridY are not used: X = 100 at resolution 4 gives 400. CheckSizes has already
        // bounded these products.
        m_Target.m_GridX = header.X * resolution;
        m_Target.m_GridY = header.Y * resolution;
        m_Target.RebuildIDIndex();
        if (resolution != 1) {
            const uint32_t gridX = m_Target.m_GridX;
            const uint32_t gridY = m_Target.m_GridY;
            std::vector<uint8_t> scaled(static_cast<size_t>(gridX) * gridY);
            for (uint32_t row = 0; row < gridY; ++row) {
                for (uint32_t column = 0; column < gridX; ++column) {
                    // Each stored cell becomes a square of resolution x resolution cells. At
                    // resolution 4, column 10 takes its ID from stored column 10 / 4 = 2, and
                    // gridX / resolution gives back the stored row width.
                    scaled[static_cast<size_t>(row) * gridX + column] =
                        m_Target.m_Grid[static_cast<size_t>(row / resolution) * (gridX / resolution) +
                                        column / resolution];
                }
            }
            // The grid and its sides change together, because every cell index is computed from
            // m_X.
            m_Target.m_Grid = std::move(scaled);
            m_Target.m_X = gridX;
            m_Target.m_Y = gridY;
            // Boxes, sizes and border pins read from the file do not fit the enlarged grid, so
            // they are computed anew. At resolution 1 the stored ones are kept.
            m_Target.Rebuild();
        }
        m_Target.RebuildIDIndex();
    }

private:
    // Runs before any memory is sized by the header. A side of 0 is accepted and gives an empty
    // grid.
    static void CheckSizes(const STerritoryGridHeader& header, uint32_t resolution) {
        if (resolution == 0) Tw::ThrowFormattedError("Territories: a Resolution of 0 is no resolution");
        // Multiplied in 64 bits because the product could wrap: 65536 * 65536 is 0 in 32 bits and
        // would pass the limit. As the resolution is at least 1, X and Y themselves are bounded
        // too.
        const uint64_t gridX = uint64_t{header.X} * resolution;
        const uint64_t gridY = uint64_t{header.Y} * resolution;
        if (gridX > CTerritoryManager::kMaxGridSide || gridY > CTerritoryManager::kMaxGridSide) {
            Tw::ThrowFormattedError("Territories: a grid of %u x %u cells at resolution %u exceeds %u x %u cells",
                                    header.X, header.Y, resolution, CTerritoryManager::kMaxGridSide,
                                    CTerritoryManager::kMaxGridSide);
        }
        if (header.NextID == 0) {
            Tw::ThrowFormattedError("Territories: the next ID 0 would hand out territory 0 again");
        }
        // A next ID of exactly 256 is allowed and means that all IDs from 0 to 255 have been
        // handed out.
        if (header.NextID > kTerritoryIDCount) {
            Tw::ThrowFormattedError("Territories: the next ID %u lies beyond the IDs 0 to 255", header.NextID);
        }
    }

    // Leaves the records with IDs below 256, no ID repeated, owners from 0 to 8 and territory 0 in
    // front. CheckIDs relies on this when it uses the IDs as array indices.
    void ReadRecords(Tw::ISerializer* serializer, uint32_t version) {
        const uint32_t count = serializer->BeginOfCollection("Territories", 0, 0);
        if (count > kTerritoryIDCount) {
            Tw::ThrowFormattedError("Territories: %u territories, at most %u are possible", count, kTerritoryIDCount);
        }
        std::vector<STerritoryRecord>& records = m_Target.m_Records;
        records.assign(count, STerritoryRecord{});
        for (STerritoryRecord& record : records) {
            serializer->BeginOfBlock("Territory", 1, 1, 0);
            // Version 3 keeps a record's members directly in its block. Older versions store the
            // ID first and the rest in an inner block, whose own version number tells the record
            // how to read itself.
            if (version > 2) {
                record.Serialize(serializer, version);
            } else {
                uint32_t id = 0;
                serializer->SerializeUInt32(id, "ID", 0);
                const uint32_t description = serializer->BeginOfBlock("Description", 1, 1, 0);
                record.Serialize(serializer, description);
                serializer->EndOfBlock();
                // Set after the description is read, so that the outer ID is the one that counts.
                record.m_ID = id;
            }
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        if (version <= 2) {
            // Older files may list their territories in any order; sorting by ID brings territory
            // 0 to the front, as the check below demands. Version 3 keeps the stored order, which
            // GetNextTerritoryID follows.
            std::stable_sort(records.begin(), records.end(),
                             [](const STerritoryRecord& a, const STerritoryRecord& b) { return a.m_ID < b.m_ID; });
        }
        std::array<bool, kTerritoryIDCount> seen{};
        for (const STerritoryRecord& record : records) {
            // Must come before the lookup in seen, which has room for the IDs 0 to 255 only.
            if (record.m_ID >= kTerritoryIDCount) {
                Tw::ThrowFormattedError("Territories: the ID %u lies beyond the IDs 0 to 255", record.m_ID);
            }
            if (seen[record.m_ID]) Tw::ThrowFormattedError("Territories: the ID %u is used twice", record.m_ID);
            seen[record.m_ID] = true;
            if (record.PlayerID < 0 || record.PlayerID > 8) {
                Tw::ThrowFormattedError("Territories: territory %u belongs to player %d, who cannot exist",
                                        record.m_ID, record.PlayerID);
            }
        }
        // Has to precede the call of front(), which is undefined on an empty vector.
        if (records.empty()) Tw::ThrowFormattedError("Territories: the file holds no territory 0");
        if (records.front().m_ID != 0) {
            Tw::ThrowFormattedError("Territories: the first territory is %u, not the territory 0 of every map",
                                    records.front().m_ID);
        }
    }

    // Version 1 stores each cell as an element of a collection, later versions store one block of
    // bytes. Either way the number of cells is only limited here; Read fits it to X * Y.
    void ReadGrid(Tw::ISerializer* serializer, uint32_t version) {
        std::vector<uint8_t>& grid = m_Target.m_Grid;
        if (version == 1) {
            const uint32_t count = serializer->BeginOfCollection("TerritoryIDs", 0, 0);
            if (count > kMaxTerritoryCells) {
                Tw::ThrowFormattedError("Territories: %u grid cells exceed the largest grid", count);
            }
            grid.assign(count, 0);
            for (uint8_t& id : grid) serializer->SerializeUInt8(id, "ID", 0);
            serializer->EndOfCollection();
            return;
        }
        uint32_t size = 0;
        serializer->SerializeUInt32(size, "TerritoryIDsSize", 0);
        // Each cell takes one byte, so a size above the bytes left in the input cannot be genuine
        // and is refused before the grid is allocated.
        if (size > kMaxTerritoryCells || size > serializer->GetInputBytesLeft()) {
            Tw::ThrowFormattedError("Territories: %u grid cells exceed the largest grid or the file", size);
        }
        grid.assign(size, 0);
        serializer->SerializeBytes(grid.data(), size, "ID", 0);
    }

    // Ensures that an ID handed out later cannot collide with an existing territory. With next ID
    // 5 and territories 0, 1 and 3, the free IDs may be 2 and 4; 3, 5 or a second 2 is refused. A
    // gap missing from the free list is accepted.
    void CheckIDs(uint32_t nextID, const std::vector<uint32_t>& freeIDs) const {
        std::array<bool, kTerritoryIDCount> used{};
        for (const STerritoryRecord& record : m_Target.m_Records) {
            if (record.m_ID >= nextID && record.m_ID != 0) {
                Tw::ThrowFormattedError("Territories: territory %u was never handed out (the next ID is %u)",
                                        record.m_ID, nextID);
            }
            used[record.m_ID] = true;
        }
        for (uint32_t id : freeIDs) {
            // The range tests stand first so that used is never read beyond its end.
            if (id == 0 || id >= nextID || id >= kTerritoryIDCount || used[id]) {
                Tw::ThrowFormattedError("Territories: %u cannot be a free ID", id);
            }
            // Marking a free ID as used makes a repetition of it fail as well.
            used[id] = true;
        }
    }

    CTerritoryManager& m_Target;
};

// Reading goes into a separate manager, and nothing here changes until all checks have passed, so
// an exception leaves the old territories whole. Writing ignores the version passed in.
void CTerritoryManager::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    if (!serializer->IsReading()) {
        Write(serializer);
        return;
    }
    CTerritoryManager read;
    CTerritoryReader(read).Read(serializer, version);
    // m_RebuildBeforeWriting is not taken over, since it is a setting of this manager and not part
    // of the saved form.
    m_Records = std::move(read.m_Records);
    m_Grid = std::move(read.m_Grid);
    m_FreeIDs = std::move(read.m_FreeIDs);
    m_X = read.m_X;
    m_Y = read.m_Y;
    m_GridX = read.m_GridX;
    m_GridY = read.m_GridY;
    m_NextID = read.m_NextID;
    // Belongs to the records moved above and is only valid together with them.
    m_IDIndex = read.m_IDIndex;
    m_HerbivoreTerritories = std::move(read.m_HerbivoreTerritories);
    m_CarnivoreTerritories = std::move(read.m_CarnivoreTerritories);
    // Counted on from this manager's own value. The fresh manager starts at 42 again, and copying
    // its counter could hide the change from a display that compares the two.
    ++m_ChangeCounter;
}

// Stores the members in the order Read expects.
void CTerritoryManager::Write(Tw::ISerializer* serializer) {
    // With the flag set, writing also changes the manager: territories and border pins are
    // recomputed first, so the records go out matching the grid.
    if (m_RebuildBeforeWriting) Rebuild();
    STerritoryGridHeader header{m_X, m_Y, m_GridX, m_GridY, m_NextID};
    TerritoryGridHeaderTable().Serialize(serializer, &header);
    // The grid in memory is already at full scale, because Read enlarges coarser ones, so 1 is the
    // only value written.
    uint32_t resolution = 1;
    serializer->SerializeUInt32(resolution, "Resolution", 0);
    serializer->BeginOfCollection("Territories", static_cast<uint32_t>(m_Records.size()), 0);
    for (STerritoryRecord& record : m_Records) {
        serializer->BeginOfBlock("Territory", 1, 1, 0);
        record.Serialize(serializer, kSerializationVersion);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    // The size goes ahead of the bytes because ReadGrid needs it to allocate the grid and to check
    // it against the input.
    uint32_t size = static_cast<uint32_t>(m_Grid.size());
    serializer->SerializeUInt32(size, "TerritoryIDsSize", 0);
    serializer->SerializeBytes(m_Grid.data(), size, "ID", 0);
    serializer->BeginOfCollection("FreeIDs", static_cast<uint32_t>(m_FreeIDs.size()), 0);
    for (uint32_t& id : m_FreeIDs) serializer->SerializeUInt32(id, "ID", 0);
    serializer->EndOfCollection();
    SerializeAnimalTerritories(serializer, m_HerbivoreTerritories, "HerbivoreTerritories", "HerbivoreTerritory");
    SerializeAnimalTerritories(serializer, m_CarnivoreTerritories, "CarnivoreTerritories", "CarnivoreTerritory");
}

}  // namespace EGL
