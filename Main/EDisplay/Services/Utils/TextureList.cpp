/*
 * Keeps textures in a vector indexed by the manager's IDs, where null means not loaded. Load fills
 * a slot through the reader at a quality level set just for that read. Release, ReleaseAll and the
 * destructor destroy the textures, so the list owns what the reader returns.
 */
#include "EDisplay/Services/Utils/TextureList.h"

#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Utils/ResourceFiles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace ED {

namespace Kit = Platform::Kit;

int32_t GetEffectiveTerrainQuality() {
    SDisplayGlobals* globals = GetDisplayGlobals();
    if (globals == nullptr || globals->QualityOptions == nullptr) return GetBestQuality()[QualityTerrainQuality];
    return globals->QualityOptions->Get(QualityTerrainQuality);
}

CTextureListByID::CTextureListByID(Tw::CIDManager* ids, const CResourceFileTable* files)
    : m_IDs(ids), m_Files(files), m_Reader(&Kit::Texture::D3D9DDSRead) {
    if (m_IDs != nullptr) m_Textures.resize(m_IDs->GetNumberOfIDs(), nullptr);
}

CTextureListByID::~CTextureListByID() {
    for (Kit::Texture*& texture : m_Textures) {
        if (texture != nullptr) Kit::Texture::Destroy(texture);
        texture = nullptr;
    }
}

uint32_t CTextureListByID::GetOrAddID(const char* name) {
    if (m_IDs == nullptr) return 0;
    const uint32_t id = m_IDs->RegisterID(name);
    if (id >= m_Textures.size()) m_Textures.resize(static_cast<size_t>(id) + 1, nullptr);
    return id;
}

void CTextureListByID::Load(uint32_t id) {
    if (id == 0 || id >= m_Textures.size() || m_Textures[id] != nullptr) return;
    const char* file = GetResourceFile(m_IDs, m_Files, id);
    if (file[0] == '\0') return;
    const int previous = TwRw::GetTextureQualityLevel();
    // The level runs against the option: TerrainQuality 2 gives level 0, TerrainQuality 0 gives
    // level 2. The level is shared engine state, hence the save and restore around the read.
    TwRw::SetTextureQualityLevel(2 - GetEffectiveTerrainQuality());
    Kit::Texture* texture = m_Reader != nullptr ? m_Reader(file, nullptr) : nullptr;
    TwRw::SetTextureQualityLevel(previous);
    // A failed read leaves the slot null, so the next Load tries again.
    if (texture == nullptr) return;
    texture->SetFilterMode(Kit::FILTER_LINEAR);
    m_Textures[id] = texture;
}

void CTextureListByID::Release(uint32_t id) {
    if (id == 0 || id >= m_Textures.size() || m_Textures[id] == nullptr) return;
    Kit::Texture::Destroy(m_Textures[id]);
    m_Textures[id] = nullptr;
}

void CTextureListByID::ReleaseAll() {
    // The manager may know more IDs than the vector holds; Release skips those.
    const uint32_t count = m_IDs != nullptr ? m_IDs->GetNumberOfIDs() : GetSize();
    for (uint32_t id = 1; id < count; ++id) Release(id);
}

}  // namespace ED
