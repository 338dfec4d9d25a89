#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Multisampling.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_LandscapeTerrainFogOfWar("LandscapeTerrainFogOfWar");
constexpr int32_t kSizes[2] = {256, 512};

// Bit i of a byte as byte lane i of a 64-bit word (0xFF or 0).
struct SLaneMasks {
    uint64_t Lanes[256];
    SLaneMasks() {
        for (uint32_t b = 0; b < 256; ++b) {
            uint64_t m = 0;
            for (uint32_t i = 0; i < 8; ++i)
                if ((b >> i) & 1u) m |= 0xFFull << (8 * i);
            Lanes[b] = m;
        }
    }
};
const SLaneMasks g_Lanes;

uint64_t Broadcast(uint8_t v) { return 0x0101010101010101ull * v; }

// Byte-wise maximum of two lanes words.
uint64_t LaneMax(uint64_t a, uint64_t b) {
    uint8_t x[8], y[8];
    std::memcpy(x, &a, 8);
    std::memcpy(y, &b, 8);
    for (int i = 0; i < 8; ++i) x[i] = std::max(x[i], y[i]);
    std::memcpy(&a, x, 8);
    return a;
}

}  // namespace

uint8_t KnowledgeByte(float knowledge) {
    if (!(knowledge > 0.0f)) return 0;  // also not a number
    if (knowledge >= 1.0f) return 255;
    return static_cast<uint8_t>(255.0f * knowledge);
}

CLandscapeFogOfWar::CLandscapeFogOfWar(const SLandscapeFogOfWarParams& params) : m_Params(params) {
    m_NeverSeen = static_cast<uint8_t>(std::clamp(params.NeverSeenLuminance, 0, 255));
    m_SeenStep = static_cast<uint8_t>(std::max<int32_t>(m_NeverSeen, std::clamp(params.SeenLuminance, 0, 255)));
    if (m_Params.Effects != nullptr) m_Params.Effects->ResolveEffect(g_EffectID_LandscapeTerrainFogOfWar.GetID());
    m_BlurAvailable = m_Params.PostEffects != nullptr;
    if (m_BlurAvailable) {
        TwRw::SuspendMultisampling();
        for (int32_t i = 0; i < 2; ++i) {
            for (Kit::Raster*& target : m_Blur[i])
                target = Kit::Raster::Create(kSizes[i], kSizes[i], 16, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_565);
        }
        TwRw::ResumeMultisampling();
        m_BlurTargets = 2;
    }
    OnDeviceRestored();
    if (m_Params.DeviceLost != nullptr) Tw::Connect(*m_Params.DeviceLost, this, &CLandscapeFogOfWar::OnDeviceLost);
    if (m_Params.DeviceRestored != nullptr)
        Tw::Connect(*m_Params.DeviceRestored, this, &CLandscapeFogOfWar::OnDeviceRestored);
}

CLandscapeFogOfWar::~CLandscapeFogOfWar() {
    if (m_Params.DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_Params.DeviceLost, this);
    if (m_Params.DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_Params.DeviceRestored, this);
    OnDeviceLost();
    for (auto& pair : m_Blur) {
        for (Kit::Raster*& target : pair) {
            if (target != nullptr) Kit::Raster::Destroy(target);
            target = nullptr;
        }
    }
}

void CLandscapeFogOfWar::OnDeviceLost() {
    for (Kit::Raster*& fog : m_Fog) {
        if (fog != nullptr) Kit::Raster::Destroy(fog);
        fog = nullptr;
    }
    if (m_White != nullptr) Kit::Raster::Destroy(m_White);
    m_White = nullptr;
}

void CLandscapeFogOfWar::OnDeviceRestored() {
    for (int32_t i = 0; i < 2; ++i) {
        if (m_Fog[i] == nullptr) m_Fog[i] = Kit::Raster::CreateD3D9(kSizes[i], kSizes[i], Platform::Gfx::FMT_L8, 12);
    }
    if (m_White == nullptr) {
        m_White = Kit::Raster::Create(1, 1, 16, Kit::RASTER_TEXTURE | Kit::RFMT_4444);
        if (m_White != nullptr) {
            if (uint8_t* texel = m_White->Lock(0, Kit::RASTER_LOCK_WRITE)) {
                texel[0] = texel[1] = 0xFF;
                m_White->Unlock();
            }
        }
    }
}

TwRw::CEffect* CLandscapeFogOfWar::Effect() const {
    return m_Params.Effects != nullptr ? m_Params.Effects->ResolveEffect(g_EffectID_LandscapeTerrainFogOfWar.GetID())
                                       : nullptr;
}

Kit::Raster* CLandscapeFogOfWar::GetCurrentTexture() const {
    return m_BlurAvailable ? m_Blur[m_SizeIndex][1] : m_Fog[m_SizeIndex];
}

void CLandscapeFogOfWar::Update(const CVisibleCellSet& set, const IExplorationHandler* exploration,
                                const ITerritorySquareRuns* territories) {
    UpdateWindow(set.MinColumn(), set.MinRow(), set.MaxColumn() - set.MinColumn() + 1, set.MaxRow() - set.MinRow() + 1,
                 exploration, territories);
}

void CLandscapeFogOfWar::UpdateWindow(int32_t firstColumn, int32_t firstRow, int32_t columns, int32_t rows,
                                      const IExplorationHandler* exploration, const ITerritorySquareRuns* territories) {
    columns = std::min(columns, kMaxWindowRegions);
    rows = std::min(rows, kMaxWindowRegions);
    if (columns <= 0 || rows <= 0 || firstColumn < 0 || firstRow < 0) return;
    const int32_t index = columns > 8 || rows > 8 ? 1 : 0;
    const int32_t size = kSizes[index];
    const float scale = 1.0f / (100.0f * static_cast<float>(size));
    Kit::Raster* fog = m_Fog[index];
    if (fog == nullptr) return;
    uint8_t* texels = fog->Lock(0, Kit::RASTER_LOCK_WRITE | Kit::RASTER_LOCK_NOFETCH);
    if (texels == nullptr) return;  // the previous content stays
    const int32_t pitch = fog->GetStride();
    const int32_t x0 = 32 * firstColumn, y0 = 32 * firstRow, w = 32 * columns, h = 32 * rows;
    std::memset(texels, 0, static_cast<size_t>(pitch) * static_cast<size_t>(h));

    // Writes v into the window's part of the territory's runs.
    auto writeRuns = [&](uint32_t id, uint8_t v) {
        for (uint32_t run : territories->GetSquareRuns(id)) {
            const int32_t x = static_cast<int32_t>(run >> 20), y = static_cast<int32_t>((run >> 10) & 0x3FF);
            const int32_t length = static_cast<int32_t>(run & 0x3FF);
            if (y < y0 || y >= y0 + h) continue;
            const int32_t from = std::max(x, x0), to = std::min(x + length, x0 + w);
            if (from >= to) continue;
            std::memset(texels + static_cast<ptrdiff_t>(y - y0) * pitch + (from - x0), v, static_cast<size_t>(to - from));
        }
    };
    auto overlaps = [&](uint32_t id) {
        int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
        if (!territories->GetBoundingRect(id, minX, minY, maxX, maxY)) return false;
        return maxX >= x0 && minX < x0 + w && maxY >= y0 && minY < y0 + h;
    };
    if (territories != nullptr && exploration != nullptr) {
        int guard = 0;
        for (uint32_t id = territories->GetFirstTerritoryID(); id < 256 && guard < 256;
             id = territories->GetNextTerritoryID(id), ++guard) {
            if (overlaps(id)) writeRuns(id, KnowledgeByte(exploration->GetTerritoryKnowledge(id)));
        }
    }

    const uint8_t* visible = exploration != nullptr ? exploration->GetVisibleNow() : nullptr;
    const uint8_t* seen = exploration != nullptr ? exploration->GetSeen() : nullptr;
    const int32_t planeW = exploration != nullptr ? exploration->GetPlaneWidth() : 0;
    const int32_t planeH = exploration != nullptr ? exploration->GetPlaneHeight() : 0;
    const int32_t rowBytes = exploration != nullptr ? exploration->GetPlaneRowBytes() : 0;
    const uint64_t never = Broadcast(m_NeverSeen), seenLane = Broadcast(m_SeenStep);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = texels + static_cast<ptrdiff_t>(y) * pitch;
        const int32_t my = y0 + y;
        for (int32_t x = 0; x < w; x += 8) {
            const int32_t mx = x0 + x;  // a multiple of 8: one plane byte
            uint8_t v = 0, e = 0;
            if (my < planeH && mx < planeW) {
                const size_t at = static_cast<size_t>(my) * static_cast<size_t>(rowBytes) + static_cast<size_t>(mx / 8);
                if (visible != nullptr) v = visible[at];
                if (seen != nullptr) e = seen[at];
                if (planeW - mx < 8) {  // bits beyond the map's width
                    const uint8_t keep = static_cast<uint8_t>((1u << (planeW - mx)) - 1u);
                    v &= keep;
                    e &= keep;
                }
            }
            const uint64_t vm = g_Lanes.Lanes[v], em = g_Lanes.Lanes[e] & ~vm;
            const uint64_t t = vm | (em & seenLane) | (~(vm | em) & never);
            uint64_t old;
            std::memcpy(&old, row + x, 8);
            const uint64_t out = LaneMax(old, t);
            std::memcpy(row + x, &out, 8);
        }
        if (pitch > w) std::memset(row + w, 0, static_cast<size_t>(pitch - w));
    }
    if (territories != nullptr && overlaps(0)) writeRuns(0, 0);
    fog->Unlock();

    m_FogData = exploration != nullptr ? exploration->GetFogData() : nullptr;
    m_FirstColumn = firstColumn;
    m_FirstRow = firstRow;
    m_Columns = columns;
    m_Rows = rows;
    m_SizeIndex = index;
    m_Transform = Platform::Gfx::Matrix{};
    m_Transform.m[0][0] = scale;
    m_Transform.m[1][1] = scale;
    m_Transform.m[3][0] = -3200.0f * static_cast<float>(firstColumn) * scale;
    m_Transform.m[3][1] = -3200.0f * static_cast<float>(firstRow) * scale;

    if (m_BlurAvailable && m_Blur[index][0] != nullptr && m_Blur[index][1] != nullptr) {
        Kit::Camera* active = Kit::Camera::GetCurrentCamera();
        if (active != nullptr) active->EndUpdate();
        m_Params.PostEffects->Blur(fog, m_Blur[index][0], m_Blur[index][1]);
        if (active != nullptr) active->BeginUpdate();
    }
}

void CLandscapeFogOfWar::BindFogTexture(TwRw::CEffect* effect) {
    if (effect == nullptr || (effect->m_Flags & TwRw::EffectFlag_UsesFogOfWar) == 0) return;
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    const bool off = m_Params.FogOfWarOff && m_Params.FogOfWarOff();
    Kit::Raster* texture = off ? m_White : GetCurrentTexture();
    if (effect->m_Handles[TwRw::EffectHandle_TexFogOfWar] != nullptr)
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_TexFogOfWar],
                       texture != nullptr ? texture->GetD3DTexture() : nullptr);
    if (effect->m_Handles[TwRw::EffectHandle_FogOfWarTextureTransform] != nullptr)
        fx->SetMatrix(effect->m_Handles[TwRw::EffectHandle_FogOfWarTextureTransform], &m_Transform);
    effect->CommitChanges();
}

void CLandscapeFogOfWar::SetupEffect(TwRw::CEffect* effect) {
    if (effect == nullptr || (effect->m_Flags & TwRw::EffectFlag_UsesFogOfWar) == 0) return;
    const bool ps13 = m_Params.Effects != nullptr && m_Params.Effects->m_ForcePS13;
    if (!ps13 && effect->GetD3DXEffect() != nullptr && effect->m_Handles[TwRw::EffectHandle_TexFogOfWarCloud] != nullptr) {
        Kit::Texture* cloud = m_Params.CloudTexture ? m_Params.CloudTexture() : nullptr;
        Kit::Raster* raster = cloud != nullptr ? cloud->GetRaster() : nullptr;
        effect->GetD3DXEffect()->SetTexture(effect->m_Handles[TwRw::EffectHandle_TexFogOfWarCloud],
                                            raster != nullptr ? raster->GetD3DTexture() : nullptr);
    }
    SetColorModifier(effect);
    BindFogTexture(effect);
}

void CLandscapeFogOfWar::SetColorModifier(TwRw::CEffect* effect) {
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    if (m_Params.Effects != nullptr && m_Params.Effects->m_ForcePS13) return;
    const SColor4 colour = m_Params.FogColor ? m_Params.FogColor() : SColor4{};
    const float modifier[4] = {colour.R, colour.G, colour.B, colour.A};
    TwRw::SetEffectVectorByName(m_ColorModifier, effect, "g_ColorModifierFoW", modifier);
    const float w = m_Params.WorldWidth;
    const float metrics[4] = {w, w / 2.0f, w / 2.0f - 3200.0f, 3200.0f};
    if (effect->m_Handles[TwRw::EffectHandle_MapMetrics] != nullptr)
        effect->GetD3DXEffect()->SetFloatArray(effect->m_Handles[TwRw::EffectHandle_MapMetrics], metrics, 4);
}

bool CLandscapeFogOfWar::Begin() {
    if (m_FogData == nullptr || GetCurrentTexture() == nullptr) return false;
    TwRw::CEffect* effect = Effect();
    if (effect == nullptr || !effect->IsDrawable() || !effect->BeginFirstPass()) return false;
    SetupEffect(effect);
    SetColorModifier(effect);
    return true;
}

void CLandscapeFogOfWar::End() {
    if (TwRw::CEffect* effect = Effect()) effect->End();
}

}  // namespace ED
