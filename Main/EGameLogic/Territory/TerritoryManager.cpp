// The territory manager: records, the grid, creating and deleting
// territories, their boxes and region covers, and the presence of players'
// entities.

#include "EGameLogic/Territory/TerritoryManager.h"

#include <algorithm>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/LogicProperties.h"

namespace EGL {
namespace {

// Guards each use of a player number as an index into the per-player arrays of a record.
bool IsTerritoryPlayer(int32_t player) { return player >= 0 && player < static_cast<int32_t>(kTerritoryPlayerCount); }

}  // namespace

// Stands in for a missing record wherever a reference has to be returned. It is built on first use
// and shared, so callers of GetTerritory can't tell a miss by null.
const STerritoryRecord& GetDefaultTerritoryRecord() {
    static const STerritoryRecord s_Record = [] {
        STerritoryRecord record;
        record.Name = "The Twilight Zone";
        return record;
    }();
    return s_Record;
}

uint32_t GetTerritoryPriceOfCategory(const CLogicProperties& rules, int32_t category) {
    switch (category) {
        case 0: return rules.GetTerritoryPriceLow();
        case 1: return rules.GetTerritoryPriceNormal();
        case 2: return rules.GetTerritoryPriceHigh();
        case 3: return rules.GetTerritoryPriceExpensive();
        case 4: return rules.GetTerritoryPriceVeryExpensive();
        // A category outside 0 to 4 costs nothing. SetTerritoryPriceCategory stores any number, so
        // this case can be reached.
        default: return 0;
    }
}

CTerritoryManager::CTerritoryManager() {
    m_IDIndex.fill(-1);
    // Even an empty grid gets a record for territory 0, so a new manager already has one
    // territory.
    Reset(0, 0);
    // The construction's reset is no change anyone has seen.
    m_ChangeCounter = 42;
}

// --- lookups --------------------------------------------------------------------------

STerritoryRecord* CTerritoryManager::FindRecord(uint32_t id) {
    // The lookup takes two steps, from the ID to a position in m_Records and from there to the
    // record. Don't keep the pointer across DeleteTerritory or Reset: a deletion may move another
    // record into the same place.
    if (id >= kTerritoryIDCount) return nullptr;
    const int32_t index = m_IDIndex[id];
    return index >= 0 && static_cast<size_t>(index) < m_Records.size() ? &m_Records[static_cast<size_t>(index)]
                                                                       : nullptr;
}

const STerritoryRecord* CTerritoryManager::FindRecord(uint32_t id) const {
    return const_cast<CTerritoryManager*>(this)->FindRecord(id);
}

STerritoryRecord* CTerritoryManager::FindRecordToChange(uint32_t id, bool allowZero) {
    // Territory 0 holds the cells no other territory owns, so most setters refuse it. Only the two
    // building setters pass allowZero.
    return id == 0 && !allowZero ? nullptr : FindRecord(id);
}

// Must run after each change to the positions of records, or FindRecord returns the wrong one. If
// two records share an ID the later one takes the slot, and the earlier can no longer be reached
// by its ID.
void CTerritoryManager::RebuildIDIndex() {
    m_IDIndex.fill(-1);
    for (size_t i = 0; i < m_Records.size(); ++i) {
        if (m_Records[i].m_ID < kTerritoryIDCount) m_IDIndex[m_Records[i].m_ID] = static_cast<int32_t>(i);
    }
}

uint32_t CTerritoryManager::CellIndex(int32_t column, int32_t row) const {
    // The column needs its own check: in a grid 10 wide, column 10 of row 2 would otherwise become
    // index 30, the first cell of row 3.
    if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= m_X || static_cast<uint32_t>(row) >= m_Y) {
        return UINT32_MAX;
    }
    // The product is formed in 64 bits so that it can't wrap. Column 3 of row 2 in a grid 10 wide
    // gives 23. The comparison with the grid's size covers a grid holding fewer cells than its
    // sides promise.
    const uint64_t index = static_cast<uint64_t>(row) * m_X + static_cast<uint32_t>(column);
    return index < m_Grid.size() ? static_cast<uint32_t>(index) : UINT32_MAX;
}

// --- the display's view ----------------------------------------------------------------

int32_t CTerritoryManager::GetTerritoryPlayerID(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    // An unknown territory reports player 0, which is also a valid player, so the result alone
    // doesn't show that the ID was found.
    return record != nullptr ? record->PlayerID : 0;
}

const STerritoryRecord& CTerritoryManager::GetTerritory(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr ? *record : GetDefaultTerritoryRecord();
}

uint32_t CTerritoryManager::GetTerritoryColor(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr ? record->GetColorValue() : 0xFFFFFFFFu;
}

uint32_t CTerritoryManager::GetTerritoryIDAt(int32_t column, int32_t row) const {
    const uint32_t index = CellIndex(column, row);
    return index != UINT32_MAX ? m_Grid[index] : kNoTerritory;
}

const std::vector<C2DVector>& CTerritoryManager::GetBorderPins(uint32_t id) const { return GetTerritory(id).BorderPins; }

const STerritoryRegionCover& CTerritoryManager::GetRegionCover(uint32_t id) const {
    return GetTerritory(id).RegionCover;
}

// Reset stores territory 0 first and DeleteTerritory refuses to remove it, so a walk over the
// territories can start at 0.
uint32_t CTerritoryManager::GetFirstTerritoryID() const { return m_Records.empty() ? kNoTerritory : 0; }

// Follows the order of storage, not of the numbers. With records 0, 1, 2, 3, deleting 1 moves 3
// into its place, and the walk then gives 0, 3, 2. An unknown ID ends the walk.
uint32_t CTerritoryManager::GetNextTerritoryID(uint32_t id) const {
    if (id >= kTerritoryIDCount) return kNoTerritory;
    const int32_t index = m_IDIndex[id];
    if (index < 0 || static_cast<size_t>(index) + 1 >= m_Records.size()) return kNoTerritory;
    return m_Records[static_cast<size_t>(index) + 1].m_ID;
}

void CTerritoryManager::GetTerritoryBoundingBox(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX,
                                                int32_t& maxY) const {
    const STerritoryRecord* record = FindRecord(id);
    // The four outputs keep their old values for an unknown ID, so the caller has to set them
    // beforehand. A territory without cells gives a reversed box, with its minimum at the grid's
    // size and its maximum at 0.
    if (record == nullptr) return;
    minX = static_cast<int32_t>(record->MinX);
    minY = static_cast<int32_t>(record->MinY);
    maxX = static_cast<int32_t>(record->MaxX);
    maxY = static_cast<int32_t>(record->MaxY);
}

// --- setters ---------------------------------------------------------------------------

// Stores the value in the record's field when it differs and counts the
// change.
#define EGL_TERRITORY_SET(field, value)      \
    do {                                     \
        if (record->field == (value)) return; \
        record->field = (value);             \
        ++m_ChangeCounter;                   \
    } while (false)

void CTerritoryManager::SetTerritoryPlayerID(uint32_t id, int32_t player) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    if (record == nullptr || !IsTerritoryPlayer(player)) return;
    // The macro works on the local named `record` and returns from this function when the value is
    // unchanged, so nothing placed after it would run in that case.
    EGL_TERRITORY_SET(PlayerID, player);
}

bool CTerritoryManager::IsTerritoryClaimable(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr && record->IsClaimable;
}

void CTerritoryManager::SetTerritoryClaimable(uint32_t id, bool claimable) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    if (record == nullptr) return;
    EGL_TERRITORY_SET(IsClaimable, claimable);
}

bool CTerritoryManager::IsTerrainBlocking(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr && record->IsTerrainBlocking;
}

void CTerritoryManager::SetTerrainBlocking(uint32_t id, bool blocking) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    if (record == nullptr) return;
    EGL_TERRITORY_SET(IsTerrainBlocking, blocking);
}

int32_t CTerritoryManager::GetTerritoryPriceCategory(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    // Category 1 is the normal price, so GetTerritoryPrice charges that for an unknown territory.
    return record != nullptr ? record->Price : 1;
}

void CTerritoryManager::SetTerritoryPriceCategory(uint32_t id, int32_t category) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    if (record == nullptr) return;
    EGL_TERRITORY_SET(Price, category);
}

uint32_t CTerritoryManager::GetTerritoryPrice(uint32_t id) const {
    return GetTerritoryPriceOfCategory(GetPlayerServices().GetLogicProperties(), GetTerritoryPriceCategory(id));
}

void CTerritoryManager::SetTerritoryName(uint32_t id, const Tw::CStr& name) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    if (record == nullptr || record->Name == name) return;
    record->Name = name;
    ++m_ChangeCounter;
}

void CTerritoryManager::SetTerritoryColor(uint32_t id, uint32_t argb) {
    STerritoryRecord* record = FindRecordToChange(id, false);
    // The colour is compared and stored through the record's accessors rather than as a field, so
    // the macro can't be used here.
    if (record == nullptr || record->GetColorValue() == argb) return;
    record->SetColorValue(argb);
    ++m_ChangeCounter;
}

int32_t CTerritoryManager::GetTerritoryAcquiringBuildingID(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr ? record->AcquiringBuildingID : 0;
}

void CTerritoryManager::SetTerritoryAcquiringBuildingID(uint32_t id, int32_t building) {
    // Territory 0 is allowed here, unlike in the owner, price and name setters.
    STerritoryRecord* record = FindRecordToChange(id, true);
    if (record == nullptr) return;
    EGL_TERRITORY_SET(AcquiringBuildingID, building);
}

int32_t CTerritoryManager::GetPlayerBuildingInTerritory(uint32_t id, int32_t player) const {
    const STerritoryRecord* record = FindRecord(id);
    // 0 stands for no building, the value ResetClaims writes, and is also the answer for an
    // unknown territory or player.
    if (record == nullptr || !IsTerritoryPlayer(player)) return 0;
    return record->AcquiringBuildingsInConstruction[static_cast<size_t>(player)];
}

void CTerritoryManager::SetPlayerBuildingInTerritory(uint32_t id, int32_t player, int32_t building) {
    STerritoryRecord* record = FindRecordToChange(id, true);
    if (record == nullptr || !IsTerritoryPlayer(player)) return;
    EGL_TERRITORY_SET(AcquiringBuildingsInConstruction[static_cast<size_t>(player)], building);
}

#undef EGL_TERRITORY_SET

uint32_t CTerritoryManager::GetTerritorySize(uint32_t id) const {
    const STerritoryRecord* record = FindRecord(id);
    // The size is that of the last recomputation. SetTerritoryIDAt only marks records dirty, so
    // call RecomputeTerritories first when cells have changed.
    return record != nullptr ? record->SizeInGridPoints : 0;
}

// --- the grid and the records -------------------------------------------------------------

void CTerritoryManager::SetTerritoryIDAt(uint32_t id, int32_t column, int32_t row) {
    STerritoryRecord* record = FindRecord(id);
    const uint32_t index = CellIndex(column, row);
    if (record == nullptr || index == UINT32_MAX || m_Grid[index] == id) return;
    // The former owner has to be looked up before its number in the cell is overwritten.
    STerritoryRecord* old = FindRecord(m_Grid[index]);
    m_Grid[index] = static_cast<uint8_t>(id);
    ++m_ChangeCounter;
    // Both territories need a new scan: the loser's box may shrink, which can't be worked out from
    // the one cell that left. Until then their boxes and sizes are out of date.
    if (old != nullptr) old->Dirty = true;
    record->Dirty = true;
}

uint32_t CTerritoryManager::CreateTerritory(int32_t player, const Tw::CStr& name, uint32_t argb) {
    if (m_Records.size() > kTerritoryIDCount - 1 || !IsTerritoryPlayer(player)) return kNoTerritory;
    uint32_t id;
    if (!m_FreeIDs.empty()) {
        // The number deleted last is reused first: after deleting 4 and then 7, the next two
        // territories get 7 and 4.
        id = m_FreeIDs.back();
    } else if (m_NextID < kTerritoryIDCount) {
        id = m_NextID;
    } else {
        return kNoTerritory;  // every number the 8-bit grid can hold is in use
    }
    ++m_ChangeCounter;
    if (!m_FreeIDs.empty()) {
        m_FreeIDs.pop_back();
    } else {
        ++m_NextID;
    }
    STerritoryRecord record;
    record.m_ID = id;
    record.PlayerID = player;
    record.Name = name;
    record.SetColorValue(argb);
    // An empty box is reversed, with the minimum past the grid and the maximum at 0, so the first
    // cell found sets all four sides. Dirty makes the next recomputation visit the record.
    record.MinX = m_X;
    record.MinY = m_Y;
    record.MaxX = 0;
    record.MaxY = 0;
    record.Dirty = true;
    m_Records.push_back(std::move(record));
    RebuildIDIndex();
    return id;
}

void CTerritoryManager::DeleteTerritory(uint32_t id) {
    if (id == 0 || FindRecord(id) == nullptr) return;
    ++m_ChangeCounter;
    // Territory 0 inherits the deleted territory's cells below, so its box and size have to be
    // computed again.
    if (STerritoryRecord* zero = FindRecord(0)) zero->Dirty = true;
    const size_t index = static_cast<size_t>(m_IDIndex[id]);
    // The last record fills the gap, which saves shifting the others but changes their order. The
    // check keeps a record from being moved onto itself.
    if (index + 1 != m_Records.size()) m_Records[index] = std::move(m_Records.back());
    m_Records.pop_back();
    RebuildIDIndex();
    m_FreeIDs.push_back(id);
    // The cells must be cleared before the number is used again, or a new territory with that ID
    // would start out owning them.
    std::replace(m_Grid.begin(), m_Grid.end(), static_cast<uint8_t>(id), static_cast<uint8_t>(0));
}

void CTerritoryManager::Reset(uint32_t width, uint32_t height) {
    width = std::min(width, kMaxGridSide);
    height = std::min(height, kMaxGridSide);
    // The sides are set before the records because RebuildRegionCover clamps to m_X and m_Y.
    m_X = m_GridX = width;
    m_Y = m_GridY = height;
    m_Records.clear();
    STerritoryRecord zero;
    zero.m_ID = 0;
    zero.MinX = 0;
    zero.MinY = 0;
    // The maxima lie one past the last cell here, while a scan stores the last cell itself: 100
    // against 99 for a width of 100. RebuildRegionCover clamps both to the same region.
    zero.MaxX = width;
    zero.MaxY = height;
    zero.SizeInGridPoints = width * height;
    // No scan is needed, since every cell of the new grid belongs to territory 0 and its size is
    // already known.
    zero.Dirty = false;
    RebuildRegionCover(zero);
    m_Records.push_back(std::move(zero));
    RebuildIDIndex();
    m_Grid.assign(static_cast<size_t>(width) * height, 0);
    m_FreeIDs.clear();
    ++m_ChangeCounter;
    m_NextID = 1;
}

// Turns the box from cells into regions of kRegionSide cells by integer division. If a region were
// 16 cells wide, columns 10 to 40 would cover regions 0 to 2. A territory without cells gets the
// default cover.
void CTerritoryManager::RebuildRegionCover(STerritoryRecord& record) const {
    STerritoryRegionCover cover;
    if (record.SizeInGridPoints != 0 && m_X != 0 && m_Y != 0) {
        // The maxima are clamped first and the minima then clamped to them, so a reversed or
        // oversized box still gives a minimum no greater than its maximum. The test for zero sides
        // above keeps m_X - 1 from wrapping.
        const uint32_t maxX = std::min(record.MaxX, m_X - 1);
        const uint32_t maxY = std::min(record.MaxY, m_Y - 1);
        const uint32_t minX = std::min(record.MinX, maxX);
        const uint32_t minY = std::min(record.MinY, maxY);
        cover.MinColumn = static_cast<int32_t>(minX / kRegionSide);
        cover.MinRow = static_cast<int32_t>(minY / kRegionSide);
        cover.MaxColumn = static_cast<int32_t>(maxX / kRegionSide);
        cover.MaxRow = static_cast<int32_t>(maxY / kRegionSide);
    }
    record.RegionCover = cover;
}

// Scans the whole grid for one territory and returns true only if it did so. The change counter
// stays as it is. For several territories RecomputeTerritories is cheaper, as it needs a single
// scan.
bool CTerritoryManager::RecomputeTerritory(uint32_t id, bool force) {
    STerritoryRecord* record = FindRecord(id);
    if (record == nullptr || (!record->Dirty && !force)) return false;
    record->MinX = m_GridX;
    record->MinY = m_GridY;
    record->MaxX = 0;
    record->MaxY = 0;
    record->SizeInGridPoints = 0;
    for (uint32_t row = 0; row < m_Y; ++row) {
        const uint8_t* cells = m_Grid.data() + static_cast<size_t>(row) * m_X;
        for (uint32_t column = 0; column < m_X; ++column) {
            if (cells[column] != id) continue;
            // Each cell widens the box as needed. Cells (3, 2) and (5, 4) give columns 3 to 5,
            // rows 2 to 4 and a size of 2, since the size counts cells and not the area of the
            // box.
            record->MinX = std::min(record->MinX, column);
            record->MinY = std::min(record->MinY, row);
            record->MaxX = std::max(record->MaxX, column);
            record->MaxY = std::max(record->MaxY, row);
            ++record->SizeInGridPoints;
        }
    }
    RebuildRegionCover(*record);
    record->Dirty = false;
    return true;
}

bool CTerritoryManager::RecomputeTerritories(bool force) {
    // Maps a territory number to the record being recomputed, so that one walk over the grid
    // serves all of them. A null entry means the territory is up to date and its cells are passed
    // over.
    std::array<STerritoryRecord*, kTerritoryIDCount> pending{};
    bool any = false;
    for (STerritoryRecord& record : m_Records) {
        if (!force && !record.Dirty) continue;
        // Also protects the write to `pending` below: FindRecord returns null for an ID beyond the
        // table, so such a record is skipped before its ID is used as an index.
        if (FindRecord(record.m_ID) != &record) continue;  // not reached by its ID
        record.MinX = m_GridX;
        record.MinY = m_GridY;
        record.MaxX = 0;
        record.MaxY = 0;
        record.SizeInGridPoints = 0;
        pending[record.m_ID] = &record;
        any = true;
    }
    // With nothing dirty the grid isn't scanned, which makes repeated calls cheap.
    if (!any) return false;
    for (uint32_t row = 0; row < m_Y; ++row) {
        const uint8_t* cells = m_Grid.data() + static_cast<size_t>(row) * m_X;
        for (uint32_t column = 0; column < m_X; ++column) {
            STerritoryRecord* record = pending[cells[column]];
            if (record == nullptr) continue;
            record->MinX = std::min(record->MinX, column);
            record->MinY = std::min(record->MinY, row);
            record->MaxX = std::max(record->MaxX, column);
            record->MaxY = std::max(record->MaxY, row);
            ++record->SizeInGridPoints;
        }
    }
    for (STerritoryRecord* record : pending) {
        if (record == nullptr) continue;
        RebuildRegionCover(*record);
        record->Dirty = false;
    }
    return true;
}

void CTerritoryManager::Rebuild() {
    // The order matters: the recomputation finds records through the index, and the border pins
    // are placed by the boxes it produces.
    RebuildIDIndex();
    RecomputeTerritories(true);
    RebuildBorderPins();
}

// Trusts the loaded boxes and sizes and derives only the index and the region covers from them.
// The grid isn't scanned and the border pins stay as they are.
void CTerritoryManager::RebuildAfterStateLoad() {
    RebuildIDIndex();
    for (STerritoryRecord& record : m_Records) RebuildRegionCover(record);
}

// --- presence --------------------------------------------------------------------------------

void CTerritoryManager::AddEntityPresence(int32_t player, int32_t column, int32_t row) {
    STerritoryRecord* record = FindRecord(GetTerritoryIDAt(column, row));
    if (record != nullptr && IsTerritoryPlayer(player)) ++record->Presence[static_cast<size_t>(player)];
}

void CTerritoryManager::RemoveEntityPresence(int32_t player, int32_t column, int32_t row) {
    STerritoryRecord* record = FindRecord(GetTerritoryIDAt(column, row));
    if (record == nullptr || !IsTerritoryPlayer(player)) return;
    int32_t& count = record->Presence[static_cast<size_t>(player)];
    // Counts are kept per territory, and SetTerritoryIDAt doesn't move them when a cell changes
    // hands. The territory found now may not be the one that counted the entity, so the count
    // stops at 0.
    if (count > 0) --count;
}

void CTerritoryManager::MoveEntityPresence(int32_t player, int32_t oldColumn, int32_t oldRow, int32_t column,
                                           int32_t row) {
    if (!IsTerritoryPlayer(player)) return;
    const uint32_t from = GetTerritoryIDAt(oldColumn, oldRow);
    const uint32_t to = GetTerritoryIDAt(column, row);
    STerritoryRecord* old = FindRecord(from);
    // The new territory gains only what the old one can give up, so a move can't raise a player's
    // total. An entity coming from outside the grid has no old record and isn't counted.
    if (from == to || old == nullptr || old->Presence[static_cast<size_t>(player)] < 1) return;
    --old->Presence[static_cast<size_t>(player)];
    // If the new square lies outside the grid, the old count is still reduced and no territory
    // gains one.
    if (STerritoryRecord* record = FindRecord(to)) ++record->Presence[static_cast<size_t>(player)];
}

bool CTerritoryManager::HasPlayerPresence(uint32_t id, int32_t player) const {
    const STerritoryRecord* record = FindRecord(id);
    return record != nullptr && IsTerritoryPlayer(player) && record->Presence[static_cast<size_t>(player)] > 0;
}

// Clears buildings and presence but keeps each territory's owner and leaves the change counter
// alone. Entities still standing in a territory have to be added again to be counted.
void CTerritoryManager::ResetClaims() {
    for (STerritoryRecord& record : m_Records) {
        record.AcquiringBuildingsInConstruction.fill(0);
        record.Presence.fill(0);
        record.AcquiringBuildingID = 0;
    }
}

void CTerritoryManager::AddToFoWLists(CEntity& entity) {
    int32_t column = 0;
    int32_t row = 0;
    entity.GetSquare(column, row);
    AddEntityPresence(entity.PlayerID, column, row);
}

void CTerritoryManager::RemoveFromFoWLists(CEntity& entity) {
    int32_t column = 0;
    int32_t row = 0;
    // The count is taken from the territory of the entity's present square, so call this before
    // the entity's position changes.
    entity.GetSquare(column, row);
    RemoveEntityPresence(entity.PlayerID, column, row);
}

void CTerritoryManager::MoveInFoWLists(CEntity& entity, int32_t oldColumn, int32_t oldRow) {
    int32_t column = 0;
    int32_t row = 0;
    // The entity must already stand on its new square, as only the old one is passed in.
    entity.GetSquare(column, row);
    MoveEntityPresence(entity.PlayerID, oldColumn, oldRow, column, row);
}

}  // namespace EGL
