/*
 * Turns the terrain type properties into records indexed by type, ranks the registered types by
 * priority and keeps one texture slot per texture ID. The constructor resolves the special IDs
 * first, because the records and the slot table depend on them, then builds, ranks and applies the
 * records. Textures are read by LoadTexture when a type is ensured, and the slots own them until
 * ReloadAll or the destructor destroys them. A changed terrain quality re-applies the records and
 * raises the version that users compare to know their results are stale.
 */
#include "EDisplay/Services/Landscape/TerrainTextures.h"

#include <map>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/Events/Signal.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

// Leaves PriorityRank at 0; the constructor fills it once the types have been sorted.
STerrainTextureRecord MakeRecord(uint32_t index, const CTerrainTypeProps& type, uint32_t bumpNone,
                                 uint32_t transitions01, const Tw::CIDManager* typeIDs) {
    STerrainTextureRecord record;
    record.TerrainType = index;
    record.BaseTexture = type.BaseTexture;
    record.BaseBumpTexture = type.BaseBumpTexture != 0 ? type.BaseBumpTexture : bumpNone;
    record.SeasonColorSet = type.SeasonColorSet;
    record.SeasonColorSet2 = type.SeasonColorSet2;
    record.TransitionsTexture = type.TransitionsTexture;
    // A count below 1 means 4 quads, and a bump count below 1 follows the base count after that
    // default. With 4 quads TextureScale is 1/16 and BaseTextureScale 1/1600.
    const int32_t quads = type.Quads < 1 ? 4 : type.Quads;
    const int32_t bumpQuads = type.BaseBumpQuads < 1 ? quads : type.BaseBumpQuads;
    record.TextureScale = 1.0f / (4.0f * static_cast<float>(quads));
    record.BaseTextureScale = 1.0f / (100.0f * 4.0f * static_cast<float>(quads));
    record.BumpTextureScale = 1.0f / (100.0f * 4.0f * static_cast<float>(bumpQuads));
    record.ReplacementTerrainType =
        typeIDs != nullptr && !type.ReplacementTerrainType.IsEmpty() ? typeIDs->GetIDByName(type.ReplacementTerrainType) : 0;
    record.TransitionsColorModulate = type.TransitionsColorModulate ? 1 : 0;
    // The test against 0 matters when "Transitions01" is not registered: a type without a
    // transitions texture would otherwise compare equal, 0 to 0.
    record.StandardTransitions = transitions01 != 0 && type.TransitionsTexture == transitions01 ? 1 : 0;
    record.Color = (uint32_t{type.Color.A} << 24) | (uint32_t{type.Color.R} << 16) | (uint32_t{type.Color.G} << 8) |
                   uint32_t{type.Color.B};
    return record;
}

}  // namespace

CTerrainTextures::CTerrainTextures(const CTerrainProps& props, CRenderQualityOptions* quality, KitTextureReader reader)
    : m_TypeIDs(props.GetTerrainTypeIDManager()),
      m_TextureIDs(props.GetTerrainTextureIDManager()),
      m_Quality(quality),
      m_Reader(reader != nullptr ? reader : &Kit::Texture::D3D9DDSRead) {
    if (m_TypeIDs != nullptr) m_BlackType = m_TypeIDs->GetIDByName("BlackInternalUseOnly");
    if (m_TextureIDs != nullptr) {
        m_Transitions01 = m_TextureIDs->GetIDByName("Transitions01");
        m_BumpNone = m_TextureIDs->GetIDByName("BumpNone");
        // Registering comes before the slots are counted, so that the new ID gets a slot of its
        // own.
        if (m_BumpNone == 0) m_BumpNone = m_TextureIDs->RegisterID("BumpNone");
        m_Textures.assign(m_TextureIDs->GetNumberOfIDs(), nullptr);
    }

    const std::vector<CTerrainTypeProps>& types = props.GetTerrainTypes();
    std::map<int32_t, uint32_t> byPriority;
    m_Records.reserve(types.size());
    for (uint32_t i = 0; i < types.size(); ++i) {
        m_Records.push_back(MakeRecord(i, types[i], m_BumpNone, m_Transitions01, m_TypeIDs));
        if (m_TypeIDs == nullptr || i == 0 || !m_TypeIDs->IsValidID(i)) continue;
        // Equal priorities keep the order of the indexes.
        int64_t key = types[i].Priority;
        while (key < INT32_MAX && byPriority.count(static_cast<int32_t>(key)) != 0) ++key;
        byPriority.emplace(static_cast<int32_t>(key), i);
    }
    // Slot 0 is filled in advance so that ranks start at 1 and m_PriorityOrder[rank] leads back to
    // the type.
    m_PriorityOrder.push_back(0);
    for (const auto& entry : byPriority) {
        m_Records[entry.second].PriorityRank = static_cast<uint32_t>(m_PriorityOrder.size());
        m_PriorityOrder.push_back(entry.second);
    }

    // Copied after the ranks are set; Apply restores records from this copy, and an earlier one
    // would wipe the ranks.
    m_BaseRecords = m_Records;
    m_TerrainQuality = CurrentTerrainQuality();
    Apply();
    // The black type and the standard transitions are loaded at once; textures of other types wait
    // for EnsureTextures.
    EnsureTextures(m_BlackType);
    LoadTexture(m_Transitions01);
    if (m_Quality != nullptr) Tw::Connect(m_Quality->m_Changed, this, &CTerrainTextures::OnQualityChanged);
}

// Disconnecting comes first, so no quality change can reach an object that is being taken apart.
CTerrainTextures::~CTerrainTextures() {
    if (m_Quality != nullptr) Tw::DisconnectSlotsOf(m_Quality->m_Changed, this);
    for (Kit::Texture*& texture : m_Textures) {
        if (texture != nullptr) Kit::Texture::Destroy(texture);
        texture = nullptr;
    }
}

// The static empty record gives the returned reference something to point to when the table has no
// records at all.
const STerrainTextureRecord& CTerrainTextures::GetRecord(uint32_t type) const {
    static const STerrainTextureRecord s_Empty;
    if (type < m_Records.size()) return m_Records[type];
    return m_Records.empty() ? s_Empty : m_Records[0];
}

// Null also means that the texture is known but has not been loaded.
Kit::Texture* CTerrainTextures::GetTexture(uint32_t textureId) const {
    return textureId < m_Textures.size() ? m_Textures[textureId] : nullptr;
}

int32_t CTerrainTextures::CurrentTerrainQuality() const {
    return m_Quality != nullptr ? m_Quality->Get(QualityTerrainQuality) : GetEffectiveTerrainQuality();
}

// Resets the remap to identity, so GetRecordOfType returns the type itself for types in the table.
// The constructor's call brings the version to 1.
void CTerrainTextures::Apply() {
    m_Remap.resize(m_Records.size());
    for (uint32_t i = 0; i < m_Remap.size(); ++i) m_Remap[i] = i;
    for (size_t i = 1; i < m_Records.size(); ++i) m_Records[i] = m_BaseRecords[i];
    ++m_Version;
}

// The signal may come from any quality option, so an unchanged terrain level returns early and
// spares a full redraw. Textures already loaded stay; reading them again is ReloadAll's work.
void CTerrainTextures::OnQualityChanged() {
    const int32_t quality = CurrentTerrainQuality();
    if (quality == m_TerrainQuality) return;
    m_TerrainQuality = quality;
    Apply();
}

// Does nothing for a filled slot, so repeated calls are cheap; a read that returned null leaves
// the slot empty and is tried again on the next call.
void CTerrainTextures::LoadTexture(uint32_t textureId) {
    if (textureId == 0 || textureId >= m_Textures.size() || m_Textures[textureId] != nullptr) return;
    if (m_TextureIDs == nullptr) return;
    const Tw::CStr& name = m_TextureIDs->GetName(textureId);
    if (name.IsEmpty()) return;
    const int previous = TwRw::GetTextureQualityLevel();
    // The engine's level counts the other way: terrain quality 2 sets level 0 and quality 0 sets
    // level 2. The level is shared by other texture reads, so the previous one is put back
    // afterwards.
    TwRw::SetTextureQualityLevel(2 - CurrentTerrainQuality());
    m_Textures[textureId] = m_Reader(name.c_str(), nullptr);
    TwRw::SetTextureQualityLevel(previous);
}

void CTerrainTextures::EnsureTextures(uint32_t type) {
    if (type == 0 || type >= m_Records.size()) return;
    const STerrainTextureRecord& record = m_Records[type];
    LoadTexture(record.BaseTexture);
    LoadTexture(record.BaseBumpTexture);
    LoadTexture(record.TransitionsTexture);
}

// Pointers obtained earlier from GetTexture are invalid after this call and have to be fetched
// again.
void CTerrainTextures::ReloadAll() {
    for (uint32_t id = 0; id < m_Textures.size(); ++id) {
        if (m_Textures[id] == nullptr) continue;
        Kit::Texture::Destroy(m_Textures[id]);
        // The slot must be empty before LoadTexture, which skips slots that hold a texture.
        m_Textures[id] = nullptr;
        LoadTexture(id);
    }
    // What the terrain bakes hold came from the old textures.
    ++m_Version;
}

}  // namespace ED
