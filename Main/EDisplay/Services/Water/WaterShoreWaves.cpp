/*
 * Animates and begins the effects that draw shore waves, and keeps a camera and raster for ice
 * reflections sized by the quality option. For shore waves, setting a new time marks the offsets
 * of both layers as stale; beginning a record's layer then recomputes them if needed, adds water
 * parameters and textures, and starts the effect's pass. Flags, effect references and records
 * share one index, the record id. The ice part is separate and rebuilds its target when the
 * option's level changes.
 */
#include "EDisplay/Services/Water/WaterShoreWaves.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/WaterDisplayProps.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Water/ShoreWaveGeometry.h"
#include "EDisplay/Services/Water/WaterResources.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

constexpr uint32_t kWswBuckets = 2;

// A null texture is still passed on and empties the slot. An effect without this handle is left
// alone, so callers need not know which textures it uses.
void WswSetTexture(TwRw::CEffect* effect, TwRw::EEffectHandle handle, Gfx::IBaseTexture* texture) {
    if (effect != nullptr && effect->GetD3DXEffect() != nullptr && effect->m_Handles[handle] != nullptr)
        effect->GetD3DXEffect()->SetTexture(effect->m_Handles[handle], texture);
}

Gfx::IBaseTexture* WswTexture(Kit::Texture* texture) {
    return texture != nullptr && texture->GetRaster() != nullptr ? texture->GetRaster()->GetD3DTexture() : nullptr;
}

}  // namespace

// Time becomes a frame position: the whole part picks a key frame, the fraction blends it with the
// next, and the last blends back into the first. With 4 frames, duration 2 and time 1.75 the
// position is 3.5: slot 0 blends frames 3 and 0 by half, slot 1 starts two frames on and blends
// frames 1 and 2.
void ComputeShoreWaveOffsets(const CShoreWave& record, float time, float out[8]) {
    std::fill(out, out + 8, 0.0f);
    const auto& frames = record.KeyFrames;
    const size_t n = frames.size();
    if (n == 0) return;
    const double duration = record.ShoreWaveAnimDuration > 0.0f ? record.ShoreWaveAnimDuration : 1.0;
    const double e = static_cast<double>(time) * static_cast<double>(n) / duration;
    // A frame count beyond what a double holds exactly starts over at 0.
    const double whole = std::isfinite(e) ? std::trunc(e) : 0.0;
    // A NaN or infinite position gives whole 0 and fraction 0, so the slots show frames 0 and n /
    // 2 unblended and no NaN reaches the index cast below.
    const double s = std::isfinite(e) ? e - whole : 0.0;
    for (size_t slot = 0; slot < 2; ++slot) {
        const size_t k = slot == 0 ? 0 : n / 2;
        double wrapped = std::fmod(static_cast<double>(k) + whole, static_cast<double>(n));
        // fmod keeps the sign of its first argument, so a negative time needs the shift before the
        // cast to an unsigned index: with 4 frames, -1 becomes 3.
        if (wrapped < 0.0) wrapped += static_cast<double>(n);
        const size_t g = std::min(static_cast<size_t>(wrapped), n - 1);
        const CShoreWaveKeyFrame& a = frames[g];
        const CShoreWaveKeyFrame& b = frames[(g + 1) % n];
        const float t = static_cast<float>(s);
        const float position = a.Pos + (b.Pos - a.Pos) * t;
        const float alpha = a.Alpha + (b.Alpha - a.Alpha) * t;
        // The floor keeps the division below finite and its result at 10 or less.
        const float scale = std::max(a.Scale + (b.Scale - a.Scale) * t, 0.1f);
        float* value = out + 4 * slot;
        value[0] = 0.0f;
        value[1] = position;
        value[2] = alpha;
        value[3] = 1.0f / scale;
    }
}

CWaterShoreWaves::CWaterShoreWaves(const CWaterProps& props, TwRw::IEffects* effects, Gfx::IDevice* device,
                                   CTextureListByID* textures, CWaterResources* water)
    : m_Records(props.GetShoreWaves()), m_Props(props), m_Textures(textures), m_Water(water) {
    for (const CShoreWave& record : m_Records) {
        const Tw::CStr* names[2] = {&record.EffectName, &record.EffectName2};
        for (uint32_t layer = 0; layer < 2; ++layer) {
            TwRw::CEffectProxyRef reference;
            if (effects != nullptr && !names[layer]->IsEmpty()) reference = effects->GetProxyByName(names[layer]->c_str());
            // An empty reference is stored too when there is no name or no effect system, so
            // positions stay equal to record ids.
            m_Layers[layer].push_back(reference);
        }
    }
    // Sized once from the records, which are held by reference: the record list must not grow
    // while this object lives, because BeginShoreWave checks ids against the list and then indexes
    // these flags.
    m_ParametersSet[0].assign(m_Records.size(), 0);
    m_ParametersSet[1].assign(m_Records.size(), 0);
    if (device != nullptr) {
        TwRw::SVBPoolDesc pool;
        pool.Device = device;
        pool.VerticesPerBucket = kShoreWaveVerticesPerBucket;
        pool.Buckets = kWswBuckets;
        pool.Stride = 0;
        pool.FVF = kShoreWaveFVF;
        m_Pool = new TwRw::CVBPool(pool);
    }
}

CWaterShoreWaves::~CWaterShoreWaves() {
    if (m_Pool != nullptr) m_Pool->Release();
    m_Layers[0].clear();
    m_Layers[1].clear();
}

// An unchanged time keeps the flags, so repeated calls within a frame cost no new offsets. Flags
// start at 0, so the initial time 0 is computed as well.
void CWaterShoreWaves::SetShoreWaveTime(float time) {
    if (time == m_Time) return;
    m_Time = time;
    std::fill(m_ParametersSet[0].begin(), m_ParametersSet[0].end(), 0);
    std::fill(m_ParametersSet[1].begin(), m_ParametersSet[1].end(), 0);
}

void CWaterShoreWaves::PrepareShoreWaveTextures(uint32_t id) {
    if (id >= m_Records.size() || m_Textures == nullptr) return;
    m_Textures->Load(m_Records[id].ShoreWaveTex);
    m_Textures->Load(m_Records[id].ShoreWaveTex2);
}

TwRw::CEffect* CWaterShoreWaves::LayerEffect(uint32_t id, uint32_t layer) const {
    if (layer > 1 || id >= m_Layers[layer].size()) return nullptr;
    return Tw::ResolveResourceProxy(m_Layers[layer][id]);
}

// Parameters are set before the pass begins, since a D3DX effect needs CommitChanges for values
// changed inside one. A true result has to be matched by EndShoreWave with the same id and layer.
bool CWaterShoreWaves::BeginShoreWave(uint32_t id, uint32_t layer) {
    if (layer > 1 || id >= m_Records.size()) return false;
    const CShoreWave& record = m_Records[id];
    TwRw::CEffect* effect = LayerEffect(id, layer);
    // 1: the texture offsets' animation, once per layer, record and time.
    if (m_ParametersSet[layer][id] == 0) {
        m_ParametersSet[layer][id] = 1;
        if (record.AnimationType == 1 && !record.KeyFrames.empty()) {
            ComputeShoreWaveOffsets(record, m_Time, m_LastOffsets);
            if (effect != nullptr && effect->GetD3DXEffect() != nullptr) {
                if (Gfx::Fx::Handle handle = m_TexOffsets.Resolve(effect, "g_TexOffsets"))
                    effect->GetD3DXEffect()->SetFloatArray(handle, m_LastOffsets, 8);
            }
        }
    }
    // 2
    if (effect == nullptr || !effect->IsDrawable()) return false;
    // 3: the water of the layer's water type.
    const uint32_t waterType = layer == 0 ? record.WaterType : record.WaterType2;
    // Water type 0 stands for no water, and an index past the type list is treated the same way.
    if (waterType != 0 && m_Water != nullptr && waterType < m_Props.GetWaterTypes().size()) {
        m_Water->SetWaterEffectParameters(effect);
        m_Water->SetWaterTypeParameters(effect, m_Props.GetWaterTypes()[waterType]);
        CRenderTarget* sky = m_Water->GetReflectionTargets().GetSky();
        WswSetTexture(effect, TwRw::EffectHandle_Diffuse2,
                      sky != nullptr && sky->GetRaster() != nullptr ? sky->GetRaster()->GetD3DTexture() : nullptr);
    }
    // 4: both textures (the second takes Diffuse1 from the reflection).
    if (m_Textures != nullptr) {
        for (uint32_t slot = 0; slot < 2; ++slot) {
            const uint32_t texture = slot == 0 ? record.ShoreWaveTex : record.ShoreWaveTex2;
            if (texture == 0) continue;
            m_Textures->Load(texture);
            // A texture that is not available leaves the slot as it was, including what step 3 put
            // there.
            if (Gfx::IBaseTexture* bound = WswTexture(m_Textures->Get(texture)))
                WswSetTexture(effect, slot == 0 ? TwRw::EffectHandle_Diffuse0 : TwRw::EffectHandle_Diffuse1, bound);
        }
    }
    // 5
    return effect->BeginFirstPass();
}

void CWaterShoreWaves::EndShoreWave(uint32_t id, uint32_t layer) {
    if (TwRw::CEffect* effect = LayerEffect(id, layer)) effect->End();
}

// --- ice reflections -----------------------------------------------------------------------------

CWaterIceReflections::CWaterIceReflections(CRenderQualityOptions* quality) : m_Quality(quality) {
    Build(m_Quality != nullptr ? m_Quality->Get(QualityReflections) : 2);
    if (m_Quality != nullptr) Tw::Connect(m_Quality->m_Changed, this, &CWaterIceReflections::OnQualityChanged);
}

// Disconnecting comes first, so no option change can call Build on an object being torn down.
CWaterIceReflections::~CWaterIceReflections() {
    if (m_Quality != nullptr) Tw::DisconnectSlotsOf(m_Quality->m_Changed, this);
    Destroy();
}

// The level is compared because the signal may come without a new Reflections value, and a rebuild
// would discard the target for nothing. The slot is connected only when m_Quality is set, so it
// needs no null check.
void CWaterIceReflections::OnQualityChanged() {
    const int32_t level = m_Quality->Get(QualityReflections);
    if (level != m_Level) Build(level);
}

// The camera lets go of its raster and frame before any of them is destroyed, so it never points
// at a freed one. Pointers are reset, which makes a second call harmless.
void CWaterIceReflections::Destroy() {
    if (m_Camera != nullptr) {
        m_Camera->SetRaster(nullptr);
        if (Kit::Frame* frame = m_Camera->GetFrame()) {
            m_Camera->SetFrame(nullptr);
            Kit::Frame::Destroy(frame);
        }
        Kit::Camera::Destroy(m_Camera);
        m_Camera = nullptr;
    }
    if (m_Raster != nullptr) Kit::Raster::Destroy(m_Raster);
    m_Raster = nullptr;
}

// The old target goes before the new one is made, so two never exist together. The level is stored
// even for 0, where no target is made, so that OnQualityChanged can compare against it.
void CWaterIceReflections::Build(int32_t level) {
    Destroy();
    m_Level = level;
    if (level == 0) return;
    ++m_Builds;
    const int32_t size = level == 2 ? 1024 : 512;
    m_Raster = Kit::Raster::Create(size, size, 32, Kit::RASTER_CAMERATEXTURE);
    if (m_Raster == nullptr) return;
    m_Camera = Kit::Camera::Create();
    // Without a camera the raster is given back, so afterwards either both exist or neither does.
    if (m_Camera == nullptr) {
        Kit::Raster::Destroy(m_Raster);
        m_Raster = nullptr;
        return;
    }
    if (Kit::Frame* frame = Kit::Frame::Create()) m_Camera->SetFrame(frame);
    m_Camera->SetRaster(m_Raster);
}

}  // namespace ED
