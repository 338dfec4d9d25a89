/*
 * Picks the frame of an animated texture that belongs to a given time, with the frames loaded from
 * numbered files when an entry is first selected. The set builds one CAnimatedTexture per table
 * entry without loading its frames. GetFrame gives null for an entry until Select has loaded its
 * frames and a later Update has chosen one. Each CAnimatedTexture owns its rasters and destroys
 * them with itself.
 */
#include "EDisplay/Services/Utils/AnimatedTexture.h"

#include <cmath>
#include <cstdio>

#include "EDisplay/Services/Utils/TextureList.h"
#include "Platform/Kit/Raster/Raster.h"
#include "TwRwExt/Engine/Multisampling.h"
#include "TwRwExt/Resources/RasterUtils.h"

namespace ED {

namespace {
Tw::CStr g_DefaultAnimatedTextureName("D_NE_Cliffs_Set03");
}  // namespace

const char* GetDefaultAnimatedTextureName() { return g_DefaultAnimatedTextureName.c_str(); }
void SetDefaultAnimatedTextureName(const char* name) { g_DefaultAnimatedTextureName = Tw::CStr(name); }

int32_t SelectAnimationFrame(float time, float period, uint32_t frameCount) {
    if (frameCount == 0) return -1;
    const double t = time > 0.0f ? time : 0.0;
    const double p = period > 0.0f ? period : 1.0;
    // With time 2.5, period 2 and 8 frames this is floor(10.0), and 10 mod 8 shows frame 2.
    const double index = std::floor(t / p * frameCount);
    // The test is negated so that NaN, which fails every comparison, also ends here before the
    // integer cast.
    if (!(index < 4294967296.0)) return 0;  // out of range or NaN
    return static_cast<int32_t>(static_cast<uint64_t>(index) % frameCount);
}

CAnimatedTexture::~CAnimatedTexture() {
    for (Platform::Kit::Raster* frame : m_Frames) {
        if (frame != nullptr) Platform::Kit::Raster::Destroy(frame);
    }
}

void CAnimatedTexture::LoadFrames(FrameLoader loader) {
    if (!m_Frames.empty() || loader == nullptr) return;
    m_Frames.reserve(m_Entry.FrameCount);
    TwRw::SuspendMultisampling();
    for (uint32_t i = 0; i < m_Entry.FrameCount; ++i) {
        char path[300];
        std::snprintf(path, sizeof path, "graphics\\textures\\%s%04u.dds", m_Entry.Name.c_str(), i);
        // A null result is stored too, so that the vector index stays equal to the number in the
        // file name.
        m_Frames.push_back(loader(path));
    }
    TwRw::ResumeMultisampling();
}

void CAnimatedTexture::Update(float time) {
    const int32_t frame = SelectAnimationFrame(time, m_Entry.Period, static_cast<uint32_t>(m_Frames.size()));
    m_Current = frame < 0 ? nullptr : m_Frames[static_cast<size_t>(frame)];
}

CAnimatedTextureSet::CAnimatedTextureSet(CTextureListByID& textures, const std::vector<STextureAnimationEntry>& table)
    : m_Textures(textures), m_Loader(&TwRw::LoadRasterFromFile) {
    // The default name is read only here, so a later SetDefaultAnimatedTextureName does not change
    // this set's ID.
    m_DefaultTextureID = m_Textures.GetOrAddID(GetDefaultAnimatedTextureName());
    for (const STextureAnimationEntry& entry : table) m_Animated.push_back(std::make_unique<CAnimatedTexture>(entry));
}

void CAnimatedTextureSet::Select(uint32_t entry) {
    if (entry >= m_Animated.size()) return;
    m_Animated[entry]->LoadFrames(m_Loader);
    m_Textures.Load(m_Animated[entry]->GetEntry().TextureID);
}

Platform::Kit::Raster* CAnimatedTextureSet::GetFrame(uint32_t entry) const {
    return entry < m_Animated.size() ? m_Animated[entry]->GetFrame() : nullptr;
}

void CAnimatedTextureSet::Update(float time) {
    for (const std::unique_ptr<CAnimatedTexture>& animated : m_Animated) animated->Update(time);
}

}  // namespace ED
