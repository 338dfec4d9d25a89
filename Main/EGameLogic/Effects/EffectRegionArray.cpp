/*
 * Effects are sorted into a grid of map squares, stored row by row in one vector, so that those
 * near a place can be found without a walk over them all. Rebuild sizes the grid and fills it from
 * the effect manager; afterwards AddEffect, RemoveEffect and MoveEffect keep it in step. The lists
 * hold bare pointers and own nothing, so an effect has to be taken out before it is deleted. Its
 * region is not stored but worked out from its position, which makes the order of position changes
 * and calls matter.
 */
#include "EGameLogic/Effects/EffectRegionArray.h"

#include <algorithm>
#include <cmath>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

uint32_t CEffectRegionArray::GetRegionIndex(const C2DVector& position) const {
    // Rounded down and not towards zero, so that a position just left of the map gives column -1
    // and not 0.
    const double column = std::floor(static_cast<double>(position.X) / kRegionSize);
    const double row = std::floor(static_cast<double>(position.Y) / kRegionSize);
    // Far outside (or not a number): no region, without an undefined cast.
    if (!(std::fabs(column) < 1e9) || !(std::fabs(row) < 1e9)) return kNoRegion;
    // With 3 regions in a row, column 2 of row 1 has index 2 + 1 * 3 = 5.
    const int64_t index = static_cast<int64_t>(column) + static_cast<int64_t>(row) * m_RegionsX;
    const uint32_t unsignedIndex = static_cast<uint32_t>(index);
    if (index < 0 || index > static_cast<int64_t>(UINT32_MAX) || unsignedIndex >= m_Regions.size()) return kNoRegion;
    return unsignedIndex;
}

const std::vector<CEffect*>& CEffectRegionArray::GetRegion(uint32_t index) const {
    // A shared empty list, so that an index out of range can also be answered with a reference
    // that stays valid.
    static const std::vector<CEffect*> kEmpty;
    return index < m_Regions.size() ? m_Regions[index] : kEmpty;
}

void CEffectRegionArray::AddEffect(CEffect& effect) {
    if (m_Regions.empty()) return;
    const uint32_t region = GetRegionIndex(effect.Position);
    // Nothing checks for duplicates here: adding an effect twice lists it twice. One outside the
    // grid is not listed.
    if (region != kNoRegion) m_Regions[region].push_back(&effect);
}

void CEffectRegionArray::RemoveFromRegion(uint32_t region, CEffect& effect) {
    std::vector<CEffect*>& list = m_Regions[region];
    const auto at = std::find(list.begin(), list.end(), &effect);
    if (at == list.end()) return;
    *at = list.back();
    // The last entry has taken the freed place, which saves moving the rest but changes the order:
    // A, B, C without A becomes C, B.
    list.pop_back();
    // Memory is given back only for longer lists that are less than half full: 31 entries in a
    // capacity of 64 shrink, 16 or fewer do not.
    if (list.size() > 16 && list.size() < list.capacity() / 2) list.shrink_to_fit();
}

void CEffectRegionArray::RemoveEffect(CEffect& effect) {
    if (m_Regions.empty()) return;
    // Uses the present position, so the effect must still be where it was last added or moved to.
    const uint32_t region = GetRegionIndex(effect.Position);
    if (region != kNoRegion) RemoveFromRegion(region, effect);
}

// To be called after the effect has its new position, with the old one passed in. Either end may
// lie outside the grid; then only the other half of the move is done.
void CEffectRegionArray::MoveEffect(CEffect& effect, const C2DVector& oldPosition) {
    if (m_Regions.empty()) return;
    const uint32_t from = GetRegionIndex(oldPosition);
    const uint32_t to = GetRegionIndex(effect.Position);
    if (from == to) return;
    if (from != kNoRegion) RemoveFromRegion(from, effect);
    if (to != kNoRegion) m_Regions[to].push_back(&effect);
}

void CEffectRegionArray::Rebuild(int32_t hiResX, int32_t hiResY) {
    m_Regions.clear();
    // Whole regions only: 100 by 64 gives 3 columns and 2 rows, so 6 lists.
    m_RegionsX = hiResX > 0 ? hiResX / 32 : 0;
    m_RegionsY = hiResY > 0 ? hiResY / 32 : 0;
    m_Regions.resize(static_cast<size_t>(m_RegionsX) * static_cast<size_t>(m_RegionsY));
    const CEffectManager* effects = GetEffectManager();
    if (effects == nullptr) return;
    for (int32_t slot = 1; slot <= effects->GetHighestUsedSlot(); ++slot) {
        if (CEffect* effect = effects->GetSlot(slot).Item) AddEffect(*effect);
    }
}

void CEffectRegionArray::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection("Regions", static_cast<uint32_t>(m_Regions.size()),
                                                         Tw::SerializationFlagOptional);
    if (!serializer->IsReading()) {
        for (std::vector<CEffect*>& region : m_Regions) {
            serializer->BeginOfBlock("Region", 1, 1, 0);
            serializer->BeginOfBlock("EffectVector", 1, 1, Tw::SerializationFlagOptional);
            serializer->BeginOfCollection("Items", static_cast<uint32_t>(region.size()), 0);
            for (CEffect* effect : region) {
                // Effects are written as IDs, since pointers mean nothing after a load. Reading
                // looks the IDs up in the manager, so the effects must have been loaded first.
                uint32_t id = effect->GetID();
                serializer->SerializeUInt32(id, "Item", 0);
            }
            serializer->EndOfCollection();
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        return;
    }
    // Regions are appended as they are read (the count is the file's); a
    // map with regions keeps no more than it has.
    const size_t limit = m_Regions.empty() ? SIZE_MAX : m_Regions.size();
    std::vector<std::vector<CEffect*>> read;
    const CEffectManager* effects = GetEffectManager();
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<CEffect*> region;
        serializer->BeginOfBlock("Region", 1, 1, 0);
        serializer->BeginOfBlock("EffectVector", 1, 1, Tw::SerializationFlagOptional);
        const uint32_t ids = serializer->BeginOfCollection("Items", 0, 0);
        for (uint32_t j = 0; j < ids; ++j) {
            uint32_t id = 0;
            serializer->SerializeUInt32(id, "Item", 0);
            // An identifier that names no live effect is dropped.
            CEffect* effect = effects != nullptr ? effects->LookupEntityByID(id) : nullptr;
            // An ID repeated within one region is taken once.
            if (effect != nullptr && std::find(region.begin(), region.end(), effect) == region.end()) {
                region.push_back(effect);
            }
        }
        serializer->EndOfCollection();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
        // Surplus regions are still read in full, so that the serializer stays in step with the
        // data, and are then dropped.
        if (read.size() < limit) read.push_back(std::move(region));
    }
    serializer->EndOfCollection();
    // Brings the count back to the map's: with 6 regions, a file with 4 gets two empty ones added.
    if (!m_Regions.empty()) read.resize(m_Regions.size());
    m_Regions = std::move(read);
}

}  // namespace EGL
