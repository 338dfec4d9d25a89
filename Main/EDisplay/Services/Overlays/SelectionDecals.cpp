/*
 * Keeps one record per listed entity and turns it into terrain decals and auras. Update marks the
 * ids of both lists with the current generation, sweeps out the records left unmarked and lets
 * MakeDecals create or move the decals of the rest. The auras are shared by all records, so a flag
 * gathers whether they were cleared or have to grow; if so they are added anew, otherwise they are
 * only moved. The decal and aura services are borrowed, the two textures are owned.
 */
#include "EDisplay/Services/Overlays/SelectionDecals.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Feedback/Auras.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "Platform/Kit/Raster/Texture.h"

namespace ED {

CSelectionDecalList::CSelectionDecalList(ITerrainDecals* decals, IAuras* auras, Platform::Kit::Texture* ring,
                                         Platform::Kit::Texture* building)
    : m_Decals(decals), m_Auras(auras), m_RingTexture(ring), m_BuildingTexture(building) {}

// The decals hold plain pointers to the textures, so they have to go first.
CSelectionDecalList::~CSelectionDecalList() {
    for (auto& [id, record] : m_Records) RemoveDecals(*record);
    m_Records.clear();
    for (Platform::Kit::Texture* texture : {m_RingTexture, m_BuildingTexture}) {
        if (texture != nullptr) Platform::Kit::Texture::Destroy(texture);
    }
}

void CSelectionDecalList::Mark(uint32_t id, bool highlighted) {
    std::unique_ptr<SRecord>& slot = m_Records[id];
    if (slot == nullptr) {
        slot = std::make_unique<SRecord>();
        slot->Generation = m_Generation;
        slot->ID = id;
        slot->Highlighted = highlighted;
        return;
    }
    // Returning before the generation is refreshed means that an entity which was selected and is
    // now only highlighted loses its record in this update's sweep and gets a new, translucent one
    // in the next.
    if (highlighted && !slot->Highlighted) return;  // selected wins
    slot->Generation = m_Generation;
    // The alpha is fixed when a decal is created, so a highlighted entity that becomes selected
    // drops its decals and MakeDecals builds them again opaque.
    if (slot->Highlighted && !highlighted) {
        slot->Highlighted = false;
        RemoveDecals(*slot);
    }
}

// ClearAuras wipes the auras of every record, not just this one's, so a true result obliges the
// caller to have them all added again.
bool CSelectionDecalList::RemoveDecals(SRecord& record) {
    record.Decals.clear();
    if (record.AuraEntities.empty()) return false;
    if (m_Auras != nullptr) m_Auras->ClearAuras();
    record.AuraEntities.clear();
    return true;
}

void CSelectionDecalList::MakeDecals(const ISelectionDecalSource& source, SRecord& record, bool& changed) {
    const uint32_t id = record.ID;
    const float alpha = record.Highlighted ? kSelectionHighlightAlpha : 1.0f;
    const uint32_t player = source.GetPlayer(id);
    const float height = source.GetHeightOffset(id);
    // Without a display entity the ring follows the logic position. An invisible entity returns
    // early: it gets no new ring, and one it already has stays where it was.
    if (!source.HasDisplayEntity(id)) {
        float x = 0.0f, y = 0.0f;
        if (!source.IsVisible(id) || !source.GetLogicPosition(id, x, y)) return;
        if (record.Decals.empty()) {
            const float radius = source.GetTypeRadius(id);
            if (m_Decals != nullptr) {
                record.Decals.emplace_back(m_Decals->CreateDecal(TerrainDecalSelection, m_RingTexture, x, y, radius,
                                                                 radius, player, alpha, height));
            }
        } else {
            record.Decals.front()->Move(x, y, height);
        }
        return;
    }
    SSelectionRing ring;
    if (!source.GetRing(id, ring)) {
        RemoveDecals(record);
        changed = true;
        return;
    }
    SSelectionBuilding building;
    const bool isBuilding = source.GetBuilding(id, building);
    Platform::Kit::Texture* texture = isBuilding ? m_BuildingTexture : ring.Texture != nullptr ? ring.Texture : m_RingTexture;
    // An empty list is the sign to create. Later updates only move a plain ring, and a building's
    // decals stay as they were made.
    if (record.Decals.empty() && m_Decals != nullptr) {
        if (!isBuilding) {
            record.Decals.emplace_back(m_Decals->CreateDecal(TerrainDecalSelection, texture, ring.X, ring.Y, ring.Radius,
                                                             ring.Radius, player, alpha, height));
        } else {
            for (const std::array<float, 4>& rect : building.Footprints) {
                const float hw = building.HasHalfWidth ? building.HalfWidth : std::abs(rect[2] - rect[0]) * 0.5f;
                const float hh = std::abs(rect[3] - rect[1]) * 0.5f;
                // The decal is a square whose half side is the rectangle's half diagonal, so the
                // rectangle fits at any angle. A 600 by 400 footprint gives hw 300, hh 200, d
                // about 360.6 and texture scales of about 0.83 and 0.55.
                const float d = std::min(std::sqrt(hw * hw + hh * hh), kSelectionBuildingMaxRadius);
                // Written this way round it skips NaN as well as zero, either of which would spoil
                // the divisions below.
                if (!(d > 0.0f)) continue;
                record.Decals.emplace_back(m_Decals->CreateRotatedDecal(TerrainDecalSelection, texture, ring.X, ring.Y, d, d,
                                                                        hw / d, hh / d, building.Orientation, player,
                                                                        alpha));
            }
            if (!record.Highlighted && building.WorkRange > 0.0f) {
                record.AuraEntities = building.WorkAreaEntities;
                changed = true;
            }
        }
        return;
    }
    if (!record.Decals.empty() && !isBuilding) record.Decals.front()->Move(ring.X, ring.Y, height);
}

void CSelectionDecalList::Update(const ISelectionDecalSource& source, const CSelectionList* selected,
                                 const CSelectionList* highlighted) {
    // One bit is enough, because a record not marked in this update is erased in this update; no
    // older generation survives to be mistaken for the current one.
    m_Generation ^= 1u;
    for (const CSelectionList* list : {selected, highlighted}) {
        if (list == nullptr) continue;
        for (uint32_t id : list->GetIDs()) {
            if (id != 0) Mark(id, list == highlighted);
        }
    }
    bool changed = false;
    for (auto it = m_Records.begin(); it != m_Records.end();) {
        SRecord& record = *it->second;
        if (record.Generation != m_Generation) {
            changed |= RemoveDecals(record);
            it = m_Records.erase(it);
            continue;
        }
        // The record itself stays while a list still names the id, only without decals.
        if (!source.Exists(record.ID)) {
            RemoveDecals(record);
            changed = true;
        } else {
            MakeDecals(source, record, changed);
        }
        ++it;
    }
    if (m_Auras == nullptr) return;
    if (changed) {
        // All auras anew: the ones added before would otherwise stay beside
        // their copies.
        m_Auras->ClearAuras();
        for (const auto& [id, record] : m_Records) {
            for (uint32_t entity : record->AuraEntities) {
                SSelectionAura aura;
                if (source.GetAura(entity, aura)) m_Auras->AddAura(aura.X, aura.Y, aura.Shape, aura.SizeX, aura.SizeY, aura.Angle);
            }
        }
        return;
    }
    // Counts in the order of the adding loop above: records by id, then each record's entities in
    // turn.
    uint32_t index = 0;
    for (const auto& [id, record] : m_Records) {
        for (uint32_t entity : record->AuraEntities) {
            SSelectionAura aura;
            if (source.GetAura(entity, aura)) {
                m_Auras->MoveAura(index, aura.X, aura.Y, aura.Angle);
            } else {
                // An entity whose aura is gone still uses up its index, so the numbering of those
                // after it does not shift.
                m_Auras->MoveAura(index, 0.0f, 0.0f, 0.0f);
            }
            ++index;
        }
    }
}

}  // namespace ED
