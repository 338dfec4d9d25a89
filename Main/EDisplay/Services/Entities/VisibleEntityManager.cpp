/*
 * Keeps the display objects of the entities in and around the visible cells in step with the
 * logic. An object lives in the slot given by the low 16 bits of its entity's ID, and slots are
 * chained into lists per cell, each list split into two halves. When a cell is refilled, Flip sets
 * the old objects aside, Fill moves those still wanted into the current half, and Revalidate
 * releases the rest. A cell's LastTurn tells whether this turn's refill is finished; several steps
 * of Update test it before step 11 sets it, so their order matters.
 */
#include "EDisplay/Services/Entities/VisibleEntityManager.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Entities/SingleEntityIterator.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/Services/DisplayServices.h"

namespace ED {

namespace {
// One slot for each value of the low 16 bits, so an ID masked with 0xFFFF is a valid index without
// a further check.
constexpr int32_t kEntitySlots = 65536;
constexpr float kEntitySquareSize = 100.0f;
// Neighbours tried for a cell out of view, in order.
constexpr int32_t kNeighbours[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
IDisplayEntityFactory* g_DisplayEntityFactory = nullptr;
}  // namespace

IDisplayEntityFactory* GetDisplayEntityFactory() { return g_DisplayEntityFactory; }
void SetDisplayEntityFactory(IDisplayEntityFactory* factory) { g_DisplayEntityFactory = factory; }

CVisibleEntityManager::CVisibleEntityManager(SVisibleEntitySources sources)
    : m_Sources(std::move(sources)), m_Slots(kEntitySlots) {
    // The counts come from the map's data; cutting them keeps the cells within the grid. A count
    // of 0 makes every position fail the limit test in Fill.
    m_CountX = std::clamp(m_Sources.RegionCountX, 0, kEntityCells);
    m_CountY = std::clamp(m_Sources.RegionCountY, 0, kEntityCells);
}

CVisibleEntityManager::~CVisibleEntityManager() {
    for (int32_t slot = 0; slot < kEntitySlots; ++slot) {
        if (m_Slots[slot].Object != nullptr) Release(slot);
    }
}

bool CVisibleEntityManager::Flag(uint32_t bit) const {
    return m_Sources.Settings != nullptr && m_Sources.Settings->IsFlagSet(bit);
}

// Null without an entity source, so callers test the result before they use or release it. The
// iterator belongs to the caller, who ends it with Release.
EGL::IEntityDisplayIterator* CVisibleEntityManager::Iterator(int32_t column, int32_t row, uint32_t mask) const {
    if (m_Sources.Entities == nullptr) return nullptr;
    return m_Sources.Entities->CreateEntityRegionIterator(column, row, mask, m_IteratorFlags);
}

// Files a slot at the head of a list, taking it out of its former one first, so a slot is in one
// list at most. The list number packs cell, kind and half: if kLists is 3, cell 5, kind 1, half 0
// is (5 x 3 + 1) x 2 = 32, and 32 / 6 = 5, 16 % 3 = 1 and 32 % 2 = 0 give them back.
void CVisibleEntityManager::Link(int32_t slot, int32_t list) {
    Unlink(slot);
    const int32_t cell = list / (kLists * 2), kind = (list / 2) % kLists, half = list % 2;
    int32_t& head = m_Cells[cell].Heads[kind][half];
    SSlot& s = m_Slots[slot];
    s.List = list;
    s.Prev = -1;
    s.Next = head;
    if (head >= 0) m_Slots[head].Prev = slot;
    head = slot;
}

void CVisibleEntityManager::Unlink(int32_t slot) {
    SSlot& s = m_Slots[slot];
    // A negative list means the slot is filed nowhere, so Link and Release may call this for any
    // slot.
    if (s.List < 0) return;
    const int32_t cell = s.List / (kLists * 2), kind = (s.List / 2) % kLists, half = s.List % 2;
    if (s.Prev >= 0) {
        m_Slots[s.Prev].Next = s.Next;
    } else {
        // A slot without a predecessor is the head, so the cell must be pointed at its successor.
        m_Cells[cell].Heads[kind][half] = s.Next;
    }
    if (s.Next >= 0) m_Slots[s.Next].Prev = s.Prev;
    s.Prev = s.Next = s.List = -1;
}

// Empties a slot whether or not it holds an object or is filed. Unlinking goes with it, which
// keeps the rule that a slot found in a list has an object; the list walks below use the object
// without a null check.
void CVisibleEntityManager::Release(int32_t slot) {
    Unlink(slot);
    SSlot& s = m_Slots[slot];
    if (s.Object != nullptr) {
        s.Object.reset();
        --m_ObjectCount;
    }
    s.Explored = false;
    s.DisplayClass = 0;
}

template <class F>
void CVisibleEntityManager::ForEachInHalf(int32_t cell, int list, int half, F&& f) {
    // Collected first: f may unlink or release.
    std::vector<int32_t> slots;
    for (int32_t slot = m_Cells[cell].Heads[list][half]; slot >= 0; slot = m_Slots[slot].Next) slots.push_back(slot);
    for (int32_t slot : slots) f(slot);
}

template <class F>
void CVisibleEntityManager::ForEachObject(F&& f) {
    for (int32_t slot = 0; slot < kEntitySlots; ++slot) {
        if (m_Slots[slot].Object != nullptr) f(slot);
    }
}

void CVisibleEntityManager::Flip(int32_t cell, int list) {
    SCell& c = m_Cells[cell];
    // Swaps the halves 0 and 1. After the move below, the current half is empty and all the list's
    // objects wait in the other one, until Fill claims them or Revalidate decides on them.
    c.Current[list] ^= 1;
    // Whatever the new current half still holds waits in the old one.
    const int32_t key = (cell * kLists + list) * 2;
    ForEachInHalf(cell, list, c.Current[list], [&](int32_t slot) { Link(slot, key + (c.Current[list] ^ 1)); });
}

int CVisibleEntityManager::ExplorationAt(float x, float y) const {
    // Without an exploration source every square counts as visible.
    if (!m_Sources.Exploration) return 2;
    // Position 3250 is square 32. The cast needs a finite position and rounds towards zero, which
    // would put -50 into square 0, so callers check the map's limits first.
    return m_Sources.Exploration(static_cast<int32_t>(x / kEntitySquareSize), static_cast<int32_t>(y / kEntitySquareSize));
}

// Tells whether a soldier of this leader stands on a visible square, so that a group is not hidden
// when its leader alone is in the fog. A soldier may lead others: depth 2 covers the soldiers and
// their soldiers, and the limit also ends the recursion should the links form a circle.
bool CVisibleEntityManager::SoldierVisible(EGL::IEntityDisplay& leader, int depth) const {
    if (m_Sources.Entities == nullptr) return false;
    const uint32_t count = leader.GetLeaderSoldierCount();
    for (uint32_t i = 0; i < count; ++i) {
        EGL::IEntityDisplay* soldier = m_Sources.Entities->GetEntityDisplay(leader.GetLeaderSoldierID(i));
        if (soldier == nullptr || soldier == &leader) continue;
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        soldier->GetIDs(id, type, model, x, y);
        const float limitX = static_cast<float>(m_CountX * 32) * kEntitySquareSize;
        const float limitY = static_cast<float>(m_CountY * 32) * kEntitySquareSize;
        if (x >= 0 && y >= 0 && x < limitX && y < limitY && ExplorationAt(x, y) == 2) return true;
        if (depth > 1 && SoldierVisible(*soldier, depth - 1)) return true;
    }
    return false;
}

// Gives 0 for hidden, 1 for shown as explored and 2 for fully visible; Fill turns this into the
// opacity. Without fog, for embedded entities and for the viewing player's own entities it is 2 at
// once. Owner 0 never counts as the viewing player, even if that is 0 as well.
int CVisibleEntityManager::Visibility(EGL::IEntityDisplay& entity, const SEntityTypeDisplay& type, float x, float y,
                                      int32_t slot, bool& explored) const {
    explored = false;
    uint32_t entityType = 0, id = 0, model = 0;
    int32_t owner = 0;
    entity.GetIdentity(entityType, id, owner, model);
    if (!m_FogOfWar || type.DisplayClass == kEmbeddedEntityClassID ||
        (owner != 0 && static_cast<uint32_t>(owner) == m_Sources.ViewingPlayer)) {
        return 2;
    }
    const SSlot& s = m_Slots[slot];
    // A cell can be refilled again within a turn, after ResetCells or when it comes into view. An
    // object that exists was not hidden, so the stored explored state is enough to tell 1 from 2.
    if (s.Object != nullptr && !m_TurnChanged) {
        // Between turns the object keeps what the turn's refill decided.
        explored = s.Explored;
        return explored ? 1 : 2;
    }
    int v = ExplorationAt(x, y);
    if (v == 1) {
        if ((type.DisplayFlags & kTypeDisplayExploredVisible) != 0) {
            explored = true;
        } else {
            v = 0;
        }
    } else if (v != 2) {
        v = 0;
    }
    // Reached with 0 also by an explored square whose type may not be shown there; a visible
    // soldier then lifts the entity straight to 2.
    if (v == 0 && SoldierVisible(entity, 2)) v = 2;
    return v;
}

// Brings each entity of the iterator into the current half of the list, reusing its object where
// possible. One that fails a test loses its object, wherever that was filed. The iterator is not
// released here; that stays with the caller.
void CVisibleEntityManager::Fill(int32_t cell, int list, EGL::IEntityDisplayIterator* iterator) {
    if (iterator == nullptr) return;
    const int32_t key = (cell * kLists + list) * 2 + m_Cells[cell].Current[list];
    const float limitX = static_cast<float>(m_CountX * 32) * kEntitySquareSize;
    const float limitY = static_cast<float>(m_CountY * 32) * kEntitySquareSize;
    while (iterator->Next()) {
        EGL::IEntityDisplay* entity = iterator->Current();
        if (entity == nullptr) continue;
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        entity->GetIDs(id, type, model, x, y);
        const int32_t slot = static_cast<int32_t>(id & 0xFFFF);
        SSlot& s = m_Slots[slot];
        // IDs 0x10005 and 0x20005 share slot 5, so the full ID has to be compared: an object left
        // by an earlier entity must go before the slot serves the new one.
        if (s.Object != nullptr && (s.Object->GetEntityID() != id || s.Object->GetModelID() != model ||
                                    s.Object->IsMarkedForRecreation())) {
            Release(slot);
        }
        // Positions off the map or not a number never index a square.
        if (!(x >= 0 && y >= 0 && x < limitX && y < limitY)) {
            Release(slot);
            continue;
        }
        SEntityTypeDisplay display;
        if (!m_Sources.TypeDisplay || !m_Sources.TypeDisplay(type, display)) {
            Release(slot);
            continue;
        }
        bool explored = false;
        const int v = Visibility(*entity, display, x, y, slot, explored);
        if (v == 0) {
            Release(slot);
            continue;
        }
        // The detail kinds count only at object quality 1; at other qualities a type with just
        // that flag gets no object.
        const uint32_t kind = m_Detail ? (kTypeDisplayKind | kTypeDisplayDetailKind) : kTypeDisplayKind;
        if ((display.DisplayFlags & kind) == 0) {
            Release(slot);
            continue;
        }
        // Releasing here lets the code below make a fresh object in the same pass.
        if (s.Object != nullptr && s.Object->GetRebuildRequests() >= 2) Release(slot);
        if (s.Object == nullptr) {
            if (m_Sources.Factory == nullptr) continue;
            std::unique_ptr<IVisibleDisplayEntity> object = m_Sources.Factory->CreateDisplayEntity(display.DisplayClass, *entity);
            // The slot stays empty and unfiled, so creation is tried again at the next refill.
            if (object == nullptr) continue;
            s.Object = std::move(object);
            s.DisplayClass = display.DisplayClass;
            ++m_ObjectCount;
        }
        // Explored entities get 1 x 255 / 2 = 127, visible ones 255.
        s.Object->SetOpacity(static_cast<uint8_t>(v * 255 / 2));
        s.Object->Update(m_Turn, m_Time);
        // Takes a reused object out of the old half, which is what saves it from Revalidate.
        Link(slot, key);
        s.Explored = explored;
    }
}

// Decides on the objects Fill did not claim. A valid entity that is selected or embedded gets
// another chance through Fill, by itself, and so stays filed in this cell even if the cell's
// iterator no longer yields it.
void CVisibleEntityManager::Revalidate(int32_t cell, int list) {
    const int oldHalf = m_Cells[cell].Current[list] ^ 1;
    const int32_t oldKey = (cell * kLists + list) * 2 + oldHalf;
    ForEachInHalf(cell, list, oldHalf, [&](int32_t slot) {
        SSlot& s = m_Slots[slot];
        const uint32_t id = s.Object->GetEntityID();
        const bool keep = IsValidEntity(id) && ((m_Sources.Selection != nullptr && m_Sources.Selection->Contains(id)) ||
                                                s.DisplayClass == kEmbeddedEntityClassID);
        EGL::IEntityDisplay* entity = keep && m_Sources.Entities != nullptr ? m_Sources.Entities->GetEntityDisplay(id) : nullptr;
        if (entity != nullptr) {
            // Lives on the stack, while its Release deletes the object: it must not be released,
            // and Fill does not do so.
            CSingleEntityIterator single(entity);
            Fill(cell, list, &single);
        }
        // Still in the old half means nobody claimed it. If Fill moved the slot or emptied it, its
        // list has changed and it must be left alone.
        if (s.List == oldKey) Release(slot);
    });
}

// No cell counts as refilled any more, so visible ones are filled again at their next visit, even
// within the same turn.
void CVisibleEntityManager::ResetCells() {
    for (SCell& cell : m_Cells) cell.LastTurn = -1;
}

// May run many times in one turn. The turn's work on a cell is done the first time the cell is
// visible in that turn; list 0, the sweep and the selection are handled on each call.
void CVisibleEntityManager::Update(uint32_t turn, float time, const CVisibleCellSet& cells) {
    // 1. Counters.
    ++m_Counter;
    m_TurnChanged = turn != m_LastTurn;
    m_LastTurn = turn;
    m_Turn = turn;
    m_Time = time;
    const int32_t turnValue = static_cast<int32_t>(turn);

    // 2. Iterator flags and the fog-of-war mode.
    m_IteratorFlags = (Flag(RenderFlagInvisibleObjects) ? 1u : 0u) | (Flag(RenderFlagEntityIteratorKind2) ? 2u : 0u);
    // Both flags lift the fog. A change resets the cells before step 5, so it shows in this update
    // and not only at the next turn. The screenshot view resets them on each call.
    const int32_t fogMode = (Flag(RenderFlagFogOfWar) || Flag(RenderFlagInvisibleObjects)) ? 1 : 0;
    if (fogMode != m_FogMode || Flag(RenderFlagScreenshotView)) ResetCells();
    m_FogMode = fogMode;

    // 3. Object quality.
    const int32_t quality = m_Sources.ObjectQuality ? m_Sources.ObjectQuality() : 0;
    if (quality != m_ObjectQuality) {
        ResetCells();
        ReleaseOrnamentalRegions();
        m_ObjectQuality = quality;
    }
    m_Detail = quality == 1;
    // The flag works in reverse: set, it switches the fog of war off.
    m_FogOfWar = !Flag(RenderFlagFogOfWar);

    // 4. The main category mask.
    const bool ornamental = !Flag(RenderFlagScreenshotView) && !Flag(RenderFlagUseOrnamentalItemsSystem);
    // These flags also work in reverse: batching needs RenderFlagUseBatching clear and a
    // BatchInstancing source that agrees.
    const bool batching = !Flag(RenderFlagUseBatching) && m_Sources.BatchInstancing && m_Sources.BatchInstancing();
    m_MainMask = (batching && ornamental) ? kEntityMaskBatchedOrnamental : batching ? kEntityMaskBatched : kEntityMaskPlain;

    const auto visibleCells = [&](auto&& f) {
        for (const CVisibleCellSet::SCell& c : cells.GetList()) {
            const int32_t x = static_cast<int32_t>(c.Column), y = static_cast<int32_t>(c.Row);
            if (OnGrid(x, y)) f(x, y, CellIndex(x, y));
        }
    };

    // 5. Refill the visible cells once a turn.
    visibleCells([&](int32_t x, int32_t y, int32_t cell) {
        // Stamped before the early return, since step 6 and the sweep read the stamp as "visible
        // in this update" even when the cell needs no refill.
        m_Cells[cell].Stamp = m_Counter;
        if (m_Cells[cell].LastTurn == turnValue) return;
        for (int list = 0; list < 2; ++list) {
            Flip(cell, list);
            EGL::IEntityDisplayIterator* iterator = Iterator(x, y, list == 0 ? kEntityMaskList1 : m_MainMask);
            Fill(cell, list, iterator);
            if (iterator != nullptr) iterator->Release();
        }
        // List 2 is only flipped here. Its entities come from the neighbours in step 6, which must
        // find the current half empty.
        Flip(cell, 2);
    });

    // 6. Neighbours out of view hand their large entities to a visible cell.
    if (cells.MaxColumn() >= 0 && cells.MaxRow() >= 0) {
        // One cell wider than the visible bounds on each side, cut to the map.
        const int32_t x0 = std::max(cells.MinColumn() - 1, 0), x1 = std::min(cells.MaxColumn() + 1, m_CountX - 1);
        const int32_t y0 = std::max(cells.MinRow() - 1, 0), y1 = std::min(cells.MaxRow() + 1, m_CountY - 1);
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t x = x0; x <= x1; ++x) {
                if (cells.IsVisible(x, y)) continue;
                for (const auto& n : kNeighbours) {
                    const int32_t nx = x + n[0], ny = y + n[1];
                    if (!OnGrid(nx, ny) || !cells.IsVisible(nx, ny)) continue;
                    const SCell& neighbour = m_Cells[CellIndex(nx, ny)];
                    // True only for a cell refilled in this update, because LastTurn is set later,
                    // in step 11. A cell finished earlier in the turn still has its list 2 and
                    // needs nothing.
                    if (neighbour.LastTurn != turnValue && neighbour.Stamp == m_Counter) {
                        EGL::IEntityDisplayIterator* iterator = Iterator(x, y, kEntityMaskNeighbours);
                        Fill(CellIndex(nx, ny), 2, iterator);
                        if (iterator != nullptr) iterator->Release();
                    }
                    // The first visible neighbour takes all or none, so a hidden cell is handed to
                    // one cell. With (4, 7) hidden and both (5, 7) and (5, 8) visible, (5, 7) gets
                    // it.
                    break;
                }
            }
        }
    }

    // 7, 8. Trees.
    if (m_Sources.Trees != nullptr) {
        m_Sources.Trees->AgeCells(turn);
        const bool screenshot = m_Sources.ScreenshotMode && m_Sources.ScreenshotMode();
        if (m_Sources.RegionInfo != nullptr) {
            visibleCells([&](int32_t x, int32_t y, int32_t cell) {
                // Trees are checked once a turn for each cell, but on every update in screenshot
                // mode.
                if (m_Cells[cell].LastTurn == turnValue && !screenshot) return;
                const uint32_t counter = m_Sources.RegionInfo->GetRegionSpeedTreeCounter(x, y);
                // An equal counter means the region's trees are as they were at the last fill.
                if (counter == m_Sources.Trees->GetRegionStamp(x, y)) return;
                EGL::IEntityDisplayIterator* iterator = Iterator(x, y, kEntityMaskTrees);
                m_Sources.Trees->FillRegionCell(x, y, iterator, counter);
                if (iterator != nullptr) iterator->Release();
            });
        }
    }

    // 9. Batches.
    if (batching && m_Sources.BatchUpdate) m_Sources.BatchUpdate(cells, turn, m_IteratorFlags);

    // 10. Ornamental items: a visible cell not yet updated this turn
    // rebuilds its region when the logic's counter of the cell moved.
    if (ornamental && m_Sources.RegionInfo != nullptr) {
        m_OrnamentalVersion = m_Sources.RegionInfo->GetOrnamentalCounter();
        if (m_Sources.Ornamental != nullptr) {
            visibleCells([&](int32_t x, int32_t y, int32_t cell) {
                if (m_Cells[cell].LastTurn == turnValue) return;
                const uint32_t counter = m_Sources.RegionInfo->GetRegionOrnamentalCounter(x, y);
                if (counter == m_Sources.Ornamental->GetRegionCounter(x, y)) return;
                EGL::IEntityDisplayIterator* iterator = Iterator(x, y, kEntityMaskOrnamental);
                m_Sources.Ornamental->RefreshRegion(x, y, iterator, counter);
                if (iterator != nullptr) iterator->Release();
            });
        }
    }

    // 11. Update list 1; revalidate what the refill left behind.
    visibleCells([&](int32_t, int32_t, int32_t cell) {
        // Runs on each update, not just after a refill, so the objects of list 0 keep moving
        // between turns. Here an entity that has gone loses its object without waiting for the
        // next turn.
        ForEachInHalf(cell, 0, m_Cells[cell].Current[0], [&](int32_t slot) {
            if (IsValidEntity(m_Slots[slot].Object->GetEntityID())) {
                m_Slots[slot].Object->Update(turn, time);
            } else {
                Release(slot);
            }
        });
        if (m_Cells[cell].LastTurn != turnValue) {
            for (int list = 0; list < kLists; ++list) Revalidate(cell, list);
            // Only now is the cell finished for this turn; set earlier, it would make steps 6, 7
            // and 10 pass the cell over.
            m_Cells[cell].LastTurn = turnValue;
        }
    });

    // 12. Screenshot view: everything updated and recoloured.
    if (Flag(RenderFlagScreenshotView)) {
        visibleCells([&](int32_t, int32_t, int32_t cell) {
            for (int list = 0; list < kLists; ++list) {
                ForEachInHalf(cell, list, m_Cells[cell].Current[list], [&](int32_t slot) {
                    IVisibleDisplayEntity& object = *m_Slots[slot].Object;
                    if (!IsValidEntity(object.GetEntityID())) {
                        Release(slot);
                        return;
                    }
                    if (list == 1) {
                        object.UpdateBounds();
                    } else {
                        object.Update(turn, time);
                    }
                    object.RefreshColor();
                });
            }
        });
    }

    // 13. Sweep one row.
    int32_t emptied = 0;
    int32_t column = 0;
    // Frees cells that have been out of view for more than kSweepAge updates, looking at one row
    // per call and emptying a limited number of cells to spread the cost.
    for (; column < kEntityCells && emptied < kSweepCellsPerUpdate; ++column) {
        const int32_t cell = CellIndex(column, m_SweepRow);
        SCell& c = m_Cells[cell];
        if (m_Counter - c.Stamp <= kSweepAge) continue;
        bool any = false;
        for (int list = 0; list < kLists; ++list) {
            if (c.Heads[list][0] < 0 && c.Heads[list][1] < 0) continue;
            any = true;
            // Gathers both halves in the old one, so Revalidate sees every object of the list and
            // keeps just the selected and embedded ones.
            Flip(cell, list);
            Revalidate(cell, list);
        }
        if (!any) continue;
        // Should the cell come back into view in this same turn, it has to be filled anew.
        c.LastTurn = -1;
        ++emptied;
    }
    // If the limit stopped the loop before the end of the row, the same row is taken up again next
    // time.
    if (column == kEntityCells) m_SweepRow = (m_SweepRow + kSweepRowStep) % kEntityCells;

    // 14. Selected entities keep being updated.
    if (m_Sources.Selection != nullptr) {
        // A copy, because Remove below changes the selection during the loop.
        const std::vector<uint32_t> selected = m_Sources.Selection->GetIDs();
        for (uint32_t id : selected) {
            const int32_t slot = static_cast<int32_t>(id & 0xFFFF);
            // Compares the full ID, so the slot is released only if it holds this entity's object
            // and not that of a newer one sharing the slot.
            IVisibleDisplayEntity* object = GetDisplayEntity(id);
            if (IsValidEntity(id)) {
                if (object != nullptr) object->Update(turn, time);
            } else {
                if (object != nullptr) Release(slot);
                m_Sources.Selection->Remove(id);
            }
        }
    }

    // 15. A new lighting recolours everything.
    const uint32_t lighting = m_Sources.LightingVersion ? m_Sources.LightingVersion() : 0;
    if (lighting != m_LightingVersion) {
        m_LightingVersion = lighting;
        // Goes through all slots, so objects waiting in cells out of view get the new colour too.
        ForEachObject([&](int32_t slot) { m_Slots[slot].Object->RefreshColor(); });
    }
}

// Null for an outdated ID as well: the slot may by now belong to another entity with the same low
// 16 bits.
IVisibleDisplayEntity* CVisibleEntityManager::GetDisplayEntity(uint32_t id) const {
    const SSlot& s = m_Slots[id & 0xFFFF];
    return s.Object != nullptr && s.Object->GetEntityID() == id ? s.Object.get() : nullptr;
}

bool CVisibleEntityManager::IsAliveEntity(const IVisibleDisplayEntity* object) const {
    return object != nullptr && IsValidEntity(object->GetEntityID());
}

// The validity source decides if there is one; otherwise an entity is valid as long as the logic
// can find it. With neither, no entity is valid.
bool CVisibleEntityManager::IsValidEntity(uint32_t id) const {
    if (m_Sources.IsValidEntity) return m_Sources.IsValidEntity(id);
    return m_Sources.Entities != nullptr && m_Sources.Entities->GetEntityDisplay(id) != nullptr;
}

void CVisibleEntityManager::GetEntityPosition(uint32_t id, float& x, float& y) const {
    x = y = 0.0f;
    if (!IsValidEntity(id) || m_Sources.Entities == nullptr) return;
    if (EGL::IEntityDisplay* entity = m_Sources.Entities->GetEntityDisplay(id)) {
        uint32_t ignoredID = 0, type = 0, model = 0;
        entity->GetIDs(ignoredID, type, model, x, y);
    }
}

// Prefers the position of the drawn model and falls back to the logic's placement, so an entity
// without a display object still has a position.
bool CVisibleEntityManager::GetDisplayPosition(uint32_t id, float& x, float& y) const {
    if (const IVisibleDisplayEntity* object = GetDisplayEntity(id); object != nullptr && object->GetModelPosition(x, y)) {
        return true;
    }
    EGL::IEntityDisplay* entity = m_Sources.Entities != nullptr ? m_Sources.Entities->GetEntityDisplay(id) : nullptr;
    if (entity == nullptr) return false;
    float height = 0, orientation = 0, scale = 0;
    uint8_t flags = 0;
    entity->GetPlacement(x, y, height, orientation, scale, flags);
    return true;
}

void CVisibleEntityManager::RefreshChangedCells(const std::function<bool(int32_t, int32_t)>& changed) {
    for (int32_t row = 0; row < m_CountY; ++row) {
        for (int32_t column = 0; column < m_CountX; ++column) {
            if (!changed(column, row)) continue;
            const int32_t cell = CellIndex(column, row);
            for (int list = 0; list < kLists; ++list) {
                // Both halves, so objects that wait in the old one are not left with a stale
                // colour.
                for (int half = 0; half < 2; ++half) {
                    ForEachInHalf(cell, list, half, [&](int32_t slot) { m_Slots[slot].Object->RefreshColor(); });
                }
            }
        }
    }
}

void CVisibleEntityManager::ReleaseOrnamentalRegions() {
    if (m_Sources.Ornamental != nullptr) m_Sources.Ornamental->ReleaseRegions();
    // Step 10 skips cells finished this turn; without the reset the regions would stay empty until
    // the next turn.
    ResetCells();
}

bool CVisibleEntityManager::HandOrnamentalRegions(const CVisibleCellSet& cells) {
    if (m_Sources.Ornamental == nullptr) return false;
    m_Sources.Ornamental->HandRegions(cells);
    return true;
}

void CVisibleEntityManager::PreloadAllModels() {
    if (m_Sources.Entities == nullptr || !m_Sources.TypeDisplay) return;
    // Gathered in a set first, so a model shared by many entities or types is loaded once. All
    // models of a type go in, not only the one an entity shows now.
    std::set<uint32_t> models;
    for (int32_t row = 0; row < m_CountY; ++row) {
        for (int32_t column = 0; column < m_CountX; ++column) {
            EGL::IEntityDisplayIterator* iterator = Iterator(column, row, kEntityMaskPreload);
            if (iterator == nullptr) continue;
            while (iterator->Next()) {
                EGL::IEntityDisplay* entity = iterator->Current();
                if (entity == nullptr) continue;
                uint32_t id = 0, type = 0, model = 0;
                float x = 0, y = 0;
                entity->GetIDs(id, type, model, x, y);
                SEntityTypeDisplay display;
                if (m_Sources.TypeDisplay(type, display)) models.insert(display.Models.begin(), display.Models.end());
            }
            iterator->Release();
        }
    }
    int loaded = 0;
    for (uint32_t model : models) {
        if (m_Sources.LoadModel) m_Sources.LoadModel(model);
        // Reports after each 25 models: 60 models give two calls, after 25 and after 50.
        if (++loaded % 25 == 0 && m_Sources.Checkpoint) m_Sources.Checkpoint(kCheckpointSource, kCheckpointLine);
    }
}

// Lists are numbered from 1 here, unlike the indices from 0 used inside. Counts the current half
// only; a bad list or cell gives 0.
size_t CVisibleEntityManager::GetListSize(int32_t column, int32_t row, int list) const {
    if (list < 1 || list > kLists || column < 0 || row < 0 || column >= kEntityCells || row >= kEntityCells) return 0;
    const SCell& c = m_Cells[CellIndex(column, row)];
    size_t n = 0;
    for (int32_t slot = c.Heads[list - 1][c.Current[list - 1]]; slot >= 0; slot = m_Slots[slot].Next) ++n;
    return n;
}

}  // namespace ED
