/*
 * Paints the fog of war for a window of map regions into an 8-bit luminance texture, one texel per
 * square, and hands it to the effects that draw with it. An update merges the visible and seen bit
 * planes with the clipped territory runs row by row, then blurs the result when post effects
 * exist. It also stores the window's size index, transform and fog data, which the binding methods
 * and Begin read later, so an update has to come before drawing. The textures written by the
 * processor are dropped and rebuilt with the graphics device.
 */
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// Texture edge for a window of up to 8 regions per axis (8 x 32 squares = 256) and for a larger
// one; m_SizeIndex selects the entry.
constexpr int32_t kSizes[2] = {256, 512};

// Bit i of a byte as byte lane i of a 64-bit word (0xFF or 0).
struct SLaneMasks {
    uint64_t Lanes[256];
    // Byte 5 has bits 0 and 2 set and gives 0x0000000000FF00FF. Written to memory low byte first,
    // bit 0 lands on the leftmost of the eight texels.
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

// The product cannot carry between lanes because v fits a byte: 0x40 gives 0x4040404040404040.
uint64_t Broadcast(uint8_t v) { return 0x0101010101010101ull * v; }

// to[i] = max(to[i], from[i]) for count bytes.
void RaiseTo(uint8_t* to, const uint8_t* from, int32_t count) {
    // The index is shared by both loops: the vector loop stops before a block that would pass
    // count, and the byte loop finishes the tail, or does all the work without SSE2.
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_max_epu8(a, b));
    }
#endif
    for (; i < count; ++i) {
        const uint8_t a = to[i], b = from[i];
        to[i] = a > b ? a : b;
    }
}

}  // namespace

// Both ends are settled before the cast, so only a value strictly between 0 and 1 is scaled. The
// cast truncates: 0.5 gives 127.
uint8_t KnowledgeByte(float knowledge) {
    if (!(knowledge > 0.0f)) return 0;  // also not a number
    if (knowledge >= 1.0f) return 255;
    return static_cast<uint8_t>(255.0f * knowledge);
}

CLandscapeFogOfWar::CLandscapeFogOfWar(const SLandscapeFogOfWarParams& params) : m_Params(params) {
    m_NeverSeen = static_cast<uint8_t>(std::clamp(params.NeverSeenLuminance, 0, 255));
    // A seen square is never darker than a never-seen one: with never-seen 80 and seen 50, both
    // become 80.
    m_SeenStep = static_cast<uint8_t>(std::max<int32_t>(m_NeverSeen, std::clamp(params.SeenLuminance, 0, 255)));
    // Seen squares take the seen luminance, the others the never-seen one;
    // a visible square's 0xFF lane ORed over either gives 255.
    const uint64_t never = Broadcast(m_NeverSeen), seenLane = Broadcast(m_SeenStep);
    // One lookup now turns eight seen bits into eight luminances. Entry 0 is eight never-seen
    // texels, which UpdateWindow also uses for squares outside the map.
    for (uint32_t b = 0; b < 256; ++b)
        m_SeenLanes[b] = (g_Lanes.Lanes[b] & seenLane) | (~g_Lanes.Lanes[b] & never);
    if (m_Params.Effects != nullptr) m_Params.Effects->ResolveEffect(g_EffectID_LandscapeTerrainFogOfWar.GetID());
    m_BlurAvailable = m_Params.PostEffects != nullptr;
    if (m_BlurAvailable) {
        TwRw::SuspendMultisampling();
        for (int32_t i = 0; i < 2; ++i) {
            // Each size has a pair of targets: the blur receives both, and the second is the one
            // GetCurrentTexture hands out.
            for (Kit::Raster*& target : m_Blur[i])
                target = Kit::Raster::Create(kSizes[i], kSizes[i], 16, Kit::RASTER_CAMERATEXTURE | Kit::RFMT_565);
        }
        TwRw::ResumeMultisampling();
        m_BlurTargets = 2;
    }
    // The first creation takes the same path as a device restore, which makes only the textures
    // that are still null.
    OnDeviceRestored();
    if (m_Params.DeviceLost != nullptr) Tw::Connect(*m_Params.DeviceLost, this, &CLandscapeFogOfWar::OnDeviceLost);
    if (m_Params.DeviceRestored != nullptr)
        Tw::Connect(*m_Params.DeviceRestored, this, &CLandscapeFogOfWar::OnDeviceRestored);
}

// The signals are disconnected first, so neither can call into an object whose rasters are going
// away. OnDeviceLost then frees the fog and white textures; the blur targets are not part of it
// and are freed here.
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

// Nulling each pointer makes a second call harmless and tells OnDeviceRestored what to create.
// Until then UpdateWindow finds no fog raster and returns early.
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
                // Two bytes are the whole 16-bit 4444 texel: all four channels at their maximum,
                // opaque white.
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

// The size index is the one of the last completed update, so texture and transform belong
// together. The result may be null if the raster could not be created.
Kit::Raster* CLandscapeFogOfWar::GetCurrentTexture() const {
    return m_BlurAvailable ? m_Blur[m_SizeIndex][1] : m_Fog[m_SizeIndex];
}

void CLandscapeFogOfWar::Update(const CVisibleCellSet& set, const IExplorationHandler* exploration,
                                const ITerritorySquareRuns* territories) {
    // The set's bounds are inclusive, hence the + 1: columns 3 to 10 are 8 columns. A maximum
    // below the minimum gives a count of zero or less, which UpdateWindow refuses.
    UpdateWindow(set.MinColumn(), set.MinRow(), set.MaxColumn() - set.MinColumn() + 1, set.MaxRow() - set.MinRow() + 1,
                 exploration, territories);
}

void CLandscapeFogOfWar::CollectRuns(int32_t x0, int32_t y0, int32_t w, int32_t h,
                                     const IExplorationHandler* exploration, const ITerritorySquareRuns* territories) {
    // Every territory run clipped to the window once, then grouped by row
    // in their order (a later territory's run overwrites an earlier one).
    m_Clipped.clear();
    // A cheap rejection before a territory's runs are walked. The rectangle's maxima are inclusive
    // while the window's ends are exclusive, hence >= on one side and < on the other.
    auto overlaps = [&](uint32_t id) {
        int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
        if (!territories->GetBoundingRect(id, minX, minY, maxX, maxY)) return false;
        return maxX >= x0 && minX < x0 + w && maxY >= y0 && minY < y0 + h;
    };
    auto clip = [&](uint32_t id, uint8_t value, bool black) {
        for (uint32_t run : territories->GetSquareRuns(id)) {
            // A run packs x from bit 20 up, y in bits 10 to 19 and the length in bits 0 to 9:
            // 0x00500C08 is x 5, y 3, length 8, squares 5 to 12.
            const int32_t x = static_cast<int32_t>(run >> 20), y = static_cast<int32_t>((run >> 10) & 0x3FF);
            const int32_t length = static_cast<int32_t>(run & 0x3FF);
            if (y < y0 || y >= y0 + h) continue;
            // Half-open span, stored relative to the window: with x0 = 32, a run at x 30 of length
            // 8 keeps squares 32 to 37 and is stored as From 0, To 6.
            const int32_t from = std::max(x, x0), to = std::min(x + length, x0 + w);
            if (from >= to) continue;
            m_Clipped.push_back(SRun{static_cast<uint16_t>(y - y0), static_cast<uint16_t>(from - x0),
                                     static_cast<uint16_t>(to - x0), value, black});
        }
    };
    if (territories != nullptr && exploration != nullptr) {
        // The guard ends the walk after 256 steps even if the IDs form a cycle; an ID of 256 or
        // more ends it normally.
        int guard = 0;
        for (uint32_t id = territories->GetFirstTerritoryID(); id < 256 && guard < 256;
             id = territories->GetNextTerritoryID(id), ++guard) {
            if (overlaps(id)) clip(id, KnowledgeByte(exploration->GetTerritoryKnowledge(id)), false);
        }
    }
    // Territory 0 needs no exploration data, as it is black whatever is known.
    if (territories != nullptr && overlaps(0)) clip(0, 0, true);

    // A counting sort by row. Counts go one slot further, so the running sum turns them into
    // starts: runs in rows 0, 2, 0 of a three-row window give 0, 2, 2, 3. Row y then owns the runs
    // from m_RowStart[y] up to m_RowStart[y + 1], and an empty row has equal ends.
    m_RowStart.assign(static_cast<size_t>(h) + 1, 0);
    for (const SRun& run : m_Clipped) ++m_RowStart[static_cast<size_t>(run.Row) + 1];
    for (size_t y = 1; y < m_RowStart.size(); ++y) m_RowStart[y] += m_RowStart[y - 1];
    m_Runs.resize(m_Clipped.size());
    // The write positions advance in a copy, because UpdateWindow still needs the starts. Filling
    // in collection order keeps the runs of a row in territory order, which decides who overwrites
    // whom.
    m_Fill.assign(m_RowStart.begin(), m_RowStart.end() - 1);
    for (const SRun& run : m_Clipped) m_Runs[m_Fill[run.Row]++] = run;
}

void CLandscapeFogOfWar::UpdateWindow(int32_t firstColumn, int32_t firstRow, int32_t columns, int32_t rows,
                                      const IExplorationHandler* exploration, const ITerritorySquareRuns* territories) {
    columns = std::min(columns, kMaxWindowRegions);
    rows = std::min(rows, kMaxWindowRegions);
    // A refused window leaves the texture, transform and fog data of the previous update untouched
    // and still matching.
    if (columns <= 0 || rows <= 0 || firstColumn < 0 || firstRow < 0) return;
    const int32_t index = columns > 8 || rows > 8 ? 1 : 0;
    const int32_t size = kSizes[index];
    // World units to texture coordinates, at 100 units per square: 3200 units, one region, span
    // 0.125 of the 256 texture.
    const float scale = 1.0f / (100.0f * static_cast<float>(size));
    Kit::Raster* fog = m_Fog[index];
    if (fog == nullptr) return;
    uint8_t* texels = fog->Lock(0, Kit::RASTER_LOCK_WRITE | Kit::RASTER_LOCK_NOFETCH);
    if (texels == nullptr) return;  // the previous content stays
    const int32_t pitch = fog->GetStride();
    // Multiples of 32, so x0 / 8 is an exact byte offset into the planes and each row is a whole
    // number of eight-texel groups.
    const int32_t x0 = 32 * firstColumn, y0 = 32 * firstRow, w = 32 * columns, h = 32 * rows;
    CollectRuns(x0, y0, w, h, exploration, territories);

    const uint8_t* visible = exploration != nullptr ? exploration->GetVisibleNow() : nullptr;
    const uint8_t* seen = exploration != nullptr ? exploration->GetSeen() : nullptr;
    const int32_t planeW = exploration != nullptr ? std::max(exploration->GetPlaneWidth(), 0) : 0;
    const int32_t planeH = exploration != nullptr ? exploration->GetPlaneHeight() : 0;
    const int32_t rowBytes = exploration != nullptr ? exploration->GetPlaneRowBytes() : 0;
    // Plane bytes of a row inside the map: whole ones, then one with the
    // bits beyond the map's width masked off.
    const int32_t inside = std::clamp(planeW - x0, 0, w);
    // With a plane 100 squares wide, x0 = 64 and w = 256, 36 squares are inside: 4 whole bytes and
    // a mask of 0x0F for the last four. A multiple of 8 gives mask 0, and no further byte is read.
    const int32_t wholeBytes = inside / 8;
    const uint8_t lastKeep = static_cast<uint8_t>((1u << (inside % 8)) - 1u);
    const uint64_t never = m_SeenLanes[0];
    uint8_t territory[32 * kMaxWindowRegions];
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = texels + static_cast<ptrdiff_t>(y) * pitch;
        const int32_t my = y0 + y;
        int32_t x = 0;
        if (my < planeH && inside > 0) {
            const size_t at = static_cast<size_t>(my) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x0 / 8);
            const uint8_t* v = visible != nullptr ? visible + at : nullptr;
            const uint8_t* e = seen != nullptr ? seen + at : nullptr;
            // Writes eight texels from one byte of each plane. With never-seen 80 and seen 160,
            // visible 1 and seen 3 give 255, 160, then six times 80. A missing plane is passed as
            // 0.
            auto put = [&](int32_t i, uint8_t vb, uint8_t eb) {
                const uint64_t t = g_Lanes.Lanes[vb] | m_SeenLanes[eb];
                std::memcpy(row + 8 * i, &t, 8);
            };
            if (v != nullptr && e != nullptr) {
                int32_t i = 0;
#if defined(__SSE2__)
                for (; i + 2 <= wholeBytes; i += 2) {  // sixteen squares a store
                    const uint64_t lo = g_Lanes.Lanes[v[i]] | m_SeenLanes[e[i]];
                    const uint64_t hi = g_Lanes.Lanes[v[i + 1]] | m_SeenLanes[e[i + 1]];
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 8 * i),
                                     _mm_set_epi64x(static_cast<int64_t>(hi), static_cast<int64_t>(lo)));
                }
#endif
                for (; i < wholeBytes; ++i) put(i, v[i], e[i]);
            } else {
                for (int32_t i = 0; i < wholeBytes; ++i) put(i, v != nullptr ? v[i] : 0, e != nullptr ? e[i] : 0);
            }
            // From here x is the first texel not yet written. The masked byte still fills all
            // eight of its texels, with those beyond the map at never-seen, and the loop below
            // continues after it.
            x = 8 * wholeBytes;
            if (lastKeep != 0) {
                put(wholeBytes, v != nullptr ? v[wholeBytes] & lastKeep : 0,
                    e != nullptr ? e[wholeBytes] & lastKeep : 0);
                x += 8;
            }
        }
        for (; x < w; x += 8) std::memcpy(row + x, &never, 8);
        // Clears what lies right of the window up to the stride: for 5 columns, bytes 160 onward.
        if (pitch > w) std::memset(row + w, 0, static_cast<size_t>(pitch - w));

        // The row's territory runs in their order, then the larger of the
        // two; territory 0 last, black.
        const uint32_t first = m_RowStart[static_cast<size_t>(y)], last = m_RowStart[static_cast<size_t>(y) + 1];
        if (first == last) continue;
        // The smallest span holding all of the row's runs, so only that part of the scratch row is
        // cleared and merged. Gaps between runs stay 0 and cannot raise a texel.
        int32_t from = w, to = 0;
        for (uint32_t r = first; r < last; ++r) {
            from = std::min<int32_t>(from, m_Runs[r].From);
            to = std::max<int32_t>(to, m_Runs[r].To);
        }
        std::memset(territory + from, 0, static_cast<size_t>(to - from));
        bool anyRaise = false;
        // Runs go to the scratch row rather than to the texels because a later one replaces an
        // earlier one even when it is darker; only the final value competes with the planes.
        for (uint32_t r = first; r < last; ++r) {
            const SRun& run = m_Runs[r];
            if (run.Black) continue;
            std::memset(territory + run.From, run.Value, static_cast<size_t>(run.To - run.From));
            anyRaise = true;
        }
        if (anyRaise) {
            // Territory knowledge can brighten a square but not darken it: 127 lifts a never-seen
            // 80, while a visible 255 stays.
            RaiseTo(row + from, territory + from, to - from);
        }
        // Done after the raise so that black wins even over squares visible now.
        for (uint32_t r = first; r < last; ++r) {
            const SRun& run = m_Runs[r];
            if (run.Black) std::memset(row + run.From, 0, static_cast<size_t>(run.To - run.From));
        }
    }
    fog->Unlock();

    // Window state changes only once the texels are written. Without exploration the fog data
    // becomes null, which makes Begin refuse to draw.
    m_FogData = exploration != nullptr ? exploration->GetFogData() : nullptr;
    m_FirstColumn = firstColumn;
    m_FirstRow = firstRow;
    m_Columns = columns;
    m_Rows = rows;
    m_SizeIndex = index;
    m_Transform = Platform::Gfx::Matrix{};
    m_Transform.m[0][0] = scale;
    m_Transform.m[1][1] = scale;
    // Moves the window's first square to texture coordinate 0. With first column 2 and size 256,
    // world x 9600 gives (9600 - 6400) / 25600 = 0.125, texel 32.
    m_Transform.m[3][0] = -3200.0f * static_cast<float>(firstColumn) * scale;
    m_Transform.m[3][1] = -3200.0f * static_cast<float>(firstRow) * scale;

    if (m_BlurAvailable && m_Blur[index][0] != nullptr && m_Blur[index][1] != nullptr) {
        Kit::Camera* active = Kit::Camera::GetCurrentCamera();
        // The current camera's update is closed around the blur and reopened afterwards, so a
        // caller in the middle of drawing finds its camera active again.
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
    // With the fog switched off the effect keeps sampling a texture, but one that is white
    // everywhere.
    Kit::Raster* texture = off ? m_White : GetCurrentTexture();
    if (effect->m_Handles[TwRw::EffectHandle_TexFogOfWar] != nullptr)
        fx->SetTexture(effect->m_Handles[TwRw::EffectHandle_TexFogOfWar],
                       texture != nullptr ? texture->GetD3DTexture() : nullptr);
    if (effect->m_Handles[TwRw::EffectHandle_FogOfWarTextureTransform] != nullptr)
        fx->SetMatrix(effect->m_Handles[TwRw::EffectHandle_FogOfWarTextureTransform], &m_Transform);
    // Begin calls this inside an open pass, where D3DX passes changed parameters to the device
    // only on a commit.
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
    // The colour goes before BindFogTexture, whose commit at the end then covers the cloud
    // texture, colour and metrics too.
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
    // Map width, its half, that half less one region, and a region's 3200 units: a width of 51200
    // gives 51200, 25600, 22400, 3200.
    const float metrics[4] = {w, w / 2.0f, w / 2.0f - 3200.0f, 3200.0f};
    if (effect->m_Handles[TwRw::EffectHandle_MapMetrics] != nullptr)
        effect->GetD3DXEffect()->SetFloatArray(effect->m_Handles[TwRw::EffectHandle_MapMetrics], metrics, 4);
}

bool CLandscapeFogOfWar::Begin() {
    if (m_FogData == nullptr || GetCurrentTexture() == nullptr) return false;
    TwRw::CEffect* effect = Effect();
    // The pass is opened as the last condition, so a false result leaves nothing open and End
    // belongs only after a true one.
    if (effect == nullptr || !effect->IsDrawable() || !effect->BeginFirstPass()) return false;
    SetupEffect(effect);
    SetColorModifier(effect);
    return true;
}

void CLandscapeFogOfWar::End() {
    if (TwRw::CEffect* effect = Effect()) effect->End();
}

}  // namespace ED
