/*
 * Runs up to 200 short-lived splashes from one clump that holds a copy of the splash shape for
 * each slot. The derived constructors build that geometry; Update then ages the slots and refills
 * expired ones through Spawn, which asks the derived class's SurfaceHeight for the height. Render
 * hands the whole slot array to the shader and draws the clump once. A slot's x doubles as its
 * live mark, with 0 for empty, and its w is its clock. Two generators are used: one for places,
 * set anew by each Update, and one for clocks, which runs on.
 */
#include "EDisplay/Services/Weather/RainSplashes.h"

#include <cmath>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/Effects/EffectMesh.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Weather/WeatherContext.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Models/AtomicEffects.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_WaterSplash("WaterSplash");
const TwRw::CStaticEffectID g_EffectID_GroundSplash("GroundSplash");

// Limits used by Spawn: the camera must be less than 5000 above the surface and the ray's hit
// within 12000 of the camera. The scatter of up to 500 along each axis is added after the distance
// test, so a splash may end up slightly farther out.
constexpr float kSplashHighestCamera = 5000.0f;
constexpr float kSplashReach = 12000.0f;
constexpr float kSplashScatter = 500.0f;

bool SplashReducedShaders() { return GetWeatherContext().ReducedShaders; }

// The splash geometry: per splash k the model's vertices (positions and
// texture coordinates) with the normal (k, 0, 1) and its triangles.
Kit::Geometry* SplashGeometry(const Gfx::Vec3* positions, const Kit::Vec2* uvs, int vertices,
                              const Kit::Triangle* triangles, int triangleCount, Kit::Texture* texture) {
    const int slots = static_cast<int>(CRainSplashEffect::kSlots);
    Kit::Geometry* geometry = nullptr;
    Kit::Material* material = nullptr;
    if (!CreateEffectGeometry(vertices * slots, triangleCount * slots,
                              Kit::GEO_POSITIONS | Kit::GEO_TEXTURED | Kit::GEO_NORMALS, texture, geometry, material)) {
        return nullptr;
    }
    geometry->Lock(Kit::GEO_LOCK_ALL);
    Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    Kit::Vec2* outUVs = geometry->GetTexCoords(0);
    Kit::Triangle* outTriangles = geometry->GetTriangles();
    for (int k = 0; k < slots; ++k) {
        for (int v = 0; v < vertices; ++v) {
            const int at = k * vertices + v;
            target->positions[at] = {positions[v].x, positions[v].y, positions[v].z};
            // Not a direction for lighting: x holds the slot number, the only thing that tells the
            // copies apart, since their positions are identical. Recomputing normals on this
            // geometry would break the placing of the splashes.
            target->normals[at] = {static_cast<float>(k), 0.0f, 1.0f};
            outUVs[at] = uvs[v];
        }
        for (int t = 0; t < triangleCount; ++t) {
            // Moves the model's indices to copy k's own vertices: with 5 vertices a copy, index 2
            // of copy 3 becomes 17. The largest set has 200 x 5 = 1000 vertices, well within 16
            // bits.
            const auto shift = [&](int i) { return static_cast<uint16_t>(triangles[t].v[i] + k * vertices); };
            Kit::Triangle* out = &outTriangles[k * triangleCount + t];
            geometry->TriangleSetVertexIndices(out, shift(0), shift(1), shift(2));
            geometry->TriangleSetMaterial(out, material);
        }
    }
    Kit::Sphere sphere{};
    geometry->MorphTargetCalcBoundingSphere(target, &sphere);
    target->boundingSphere = sphere;
    geometry->Unlock();
    // Let go only now, after each triangle has been given the material.
    Kit::Material::Destroy(material);
    return geometry;
}

}  // namespace

CRainSplashEffect::CRainSplashEffect(uint32_t effectID) {
    const SEffectContext& effects = GetEffectContext();
    if (effects.Effects != nullptr) m_Effect = effects.Effects->GetResourceProxyByID(effectID);
    m_Texture = effects.ReadTexture ? effects.ReadTexture("RainDrops") : nullptr;
}

// The clump goes first, as its material uses the texture.
CRainSplashEffect::~CRainSplashEffect() {
    DestroyEffectClump(m_Clump);
    if (m_Texture != nullptr) Kit::Texture::Destroy(m_Texture);
}

void CRainSplashEffect::MakeClump(Kit::Geometry* geometry) { m_Clump = MakeEffectClump(geometry, m_Effect); }

// Strength 0.5 with factor 1 gives 100; fractions are cut off, and a result of 0 or less gives 0.
// A strength above 1 can ask for more than 200, but Update only walks the slots there are.
uint32_t CRainSplashEffect::GetTarget() const {
    const float target = WeatherEnvironmentValue("RainStrength") * static_cast<float>(kSlots) * StrengthFactor;
    return target > 0.0f ? static_cast<uint32_t>(static_cast<int64_t>(target)) : 0u;
}

uint32_t CRainSplashEffect::CountLive() const {
    uint32_t live = 0;
    for (const Gfx::Vec4& slot : m_Slots) live += slot.x != 0.0f ? 1u : 0u;
    return live;
}

float CRainSplashEffect::Rand(float a, float b) { return a + static_cast<float>(m_Rand15.Next()) / 32767.0f * (b - a); }

// Tries once to place a splash. The slot stays empty if there is no camera or landscape query, the
// camera is too high or does not look downward, the ray misses, or the hit is too far away. Update
// sees x 0 as expired and tries such a slot again next time, if the target allows.
void CRainSplashEffect::Spawn(Gfx::Vec4& slot, float phase) {
    slot.x = 0.0f;
    SWeatherCamera camera;
    const SWeatherContext& context = GetWeatherContext();
    if (WeatherCamera(camera) && context.ScreenRay && context.IntersectLandscape) {
        const float ground = WeatherSurfaceHeight(camera.Position.x, camera.Position.y);
        if (camera.Position.z - ground < kSplashHighestCamera && camera.At.z < 0.0f) {
            const float sx = m_Random.RandomFloat(0.0f, camera.Width);
            const float sy = m_Random.RandomFloat(0.0f, camera.Height);
            Gfx::Vec3 start{}, end{}, hit{};
            if (context.ScreenRay(sx, sy, start, end) && context.IntersectLandscape(start, end, hit)) {
                const float dx = hit.x - camera.Position.x, dy = hit.y - camera.Position.y,
                            dz = hit.z - camera.Position.z;
                if (dx * dx + dy * dy + dz * dz <= kSplashReach * kSplashReach) {
                    slot.x = hit.x + m_Random.RandomFloat(-kSplashScatter, kSplashScatter);
                    slot.y = hit.y + m_Random.RandomFloat(-kSplashScatter, kSplashScatter);
                    // Taken after the scatter, so that the height belongs to the shifted place and
                    // not to the ray's hit.
                    slot.z = SurfaceHeight(slot.x, slot.y);
                }
            }
        }
    }
    // The whole part is a random number from 20 to 60 and the fraction is the splash's age. Only
    // the fraction's run up to the next whole number sets its life.
    slot.w = std::floor(Rand(20.0f, 60.0f)) + phase;
}

void CRainSplashEffect::Update(uint32_t, float time) {
    if (SplashReducedShaders()) return;
    const uint32_t target = GetTarget();
    uint32_t live = 0;
    // The first update fills the slots with ages from a quarter up to the end, so the splashes do
    // not all expire together.
    if (m_LastTime == 0.0f) {
        m_Random.Seed = 0;
        for (Gfx::Vec4& slot : m_Slots) {
            if (live < target) {
                Spawn(slot, Rand(10.0f, 40.0f) / 40.0f);
            } else {
                slot.x = 0.0f;
            }
            live += slot.x != 0.0f ? 1u : 0u;
        }
    } else {
        // Places are drawn from a seed taken from the time in hundredths of a second: 12.5 gives
        // 1250.
        m_Random.Seed = static_cast<uint32_t>(static_cast<int64_t>(time * 100.0f));
        // Clocks run at 1.5 a second, so a splash lives at most two thirds of a second.
        const float step = (time - m_LastTime) * 1.5f;
        for (Gfx::Vec4& slot : m_Slots) {
            bool expired = slot.x == 0.0f;
            if (!expired) {
                // The limit is fixed before the clock moves: 37.9 with a step of 0.2 reaches 38.1,
                // passes 38 and expires. Taking the floor afterwards would give 39, and no splash
                // would end.
                const float next = std::floor(slot.w) + 1.0f;
                slot.w += step;
                expired = slot.w >= next;
            }
            if (expired) {
                // A lower target cuts no splash short. Each runs out its time, and its slot is
                // refilled only while the slots already passed in this loop hold fewer live ones
                // than the target.
                if (live < target) {
                    Spawn(slot, Rand(0.0f, 0.5f));
                } else {
                    slot.x = 0.0f;
                }
            }
            live += slot.x != 0.0f ? 1u : 0u;
        }
    }
    m_LastTime = time;
}

void CRainSplashEffect::Render() {
    if (SplashReducedShaders() || m_Clump == nullptr) return;
    // Resolved at each draw; if the effect is not available, the slots are not passed on, but the
    // clump is still drawn.
    if (TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effect)) {
        TwRw::SetEffectVectorArrayByName(m_StateData, effect, "g_StateData", m_Slots, kSlots);
    }
    m_Clump->Render();
}

CWaterSplashes::CWaterSplashes() : CRainSplashEffect(g_EffectID_WaterSplash.GetID()) {
    // One triangle that just covers the square from -1 to 1, its long side passing through (-1,
    // -1), so no second one is needed. Within that square u runs from 0 to 0.5 and v from 0 to 1;
    // the corner (1, -3) gets (0.5, -1).
    const Gfx::Vec3 positions[3] = {{1, -3, 0}, {1, 1, 0}, {-3, 1, 0}};
    Kit::Vec2 uvs[3];
    for (int v = 0; v < 3; ++v) uvs[v] = {(positions[v].x + 1.0f) * 0.25f, (positions[v].y + 1.0f) * 0.5f};
    Kit::Triangle triangle{{0, 1, 2}, 0};
    MakeClump(SplashGeometry(positions, uvs, 3, &triangle, 1, m_Texture));
}

float CWaterSplashes::SurfaceHeight(float x, float y) const { return WeatherWaterHeight(x, y) + 1.0f; }

// Each early return leaves the set without a clump: Update still keeps its slots, but Render draws
// nothing.
CGroundSplashes::CGroundSplashes() : CRainSplashEffect(g_EffectID_GroundSplash.GetID()) {
    Tw::CIDManager* models = Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kModelsIDManagerKey));
    const uint32_t id = models != nullptr ? models->RegisterID("XD_Raindrop") : 0;
    const SEffectContext& effects = GetEffectContext();
    CLoadedModel* model = id != 0 && effects.GetModel ? effects.GetModel(id) : nullptr;
    Kit::Atomic* atomic = model != nullptr ? model->FirstAtomic : nullptr;
    Kit::Geometry* drop = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (drop == nullptr || drop->GetNumVertices() < 5 || drop->GetNumTriangles() < 4 || drop->GetTexCoords(0) == nullptr)
        return;
    Kit::MorphTarget* source = drop->GetMorphTarget(0);
    Kit::Triangle* triangles = drop->GetTriangles();
    if (source == nullptr || source->positions == nullptr || triangles == nullptr) return;
    for (int t = 0; t < 4; ++t) {
        for (uint16_t v : triangles[t].v) {
            // An index of 5 or more would point into the next splash's copy once SplashGeometry
            // shifts it, and past the buffer in the last one.
            if (v >= 5) return;  // only the first five vertices are copied
        }
    }
    Gfx::Vec3 positions[5];
    for (int v = 0; v < 5; ++v) positions[v] = {source->positions[v].x, source->positions[v].y, source->positions[v].z};
    MakeClump(SplashGeometry(positions, drop->GetTexCoords(0), 5, triangles, 4, m_Texture));
}

float CGroundSplashes::SurfaceHeight(float x, float y) const { return WeatherSurfaceHeight(x, y) + 1.0f; }

}  // namespace ED
