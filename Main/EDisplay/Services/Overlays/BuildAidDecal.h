#pragma once
// ED::CBuildAidDecal: what a building would take of the ground while the
// map maker places it, drawn on the terrain.  The decal owns a 512 x 512
// off-screen target; each update draws the building's quads into it (the
// approach point, then the building's blocking rectangles, coloured by the
// place's state, and the marked squares in red while the place is not
// valid) and lays the target on the ground as a build-aid terrain decal
// (kind 3) centred on the building.  The two textures of the quads (the
// approach point and the building area, named by the display properties)
// are loaded once for all decals.

#include <array>
#include <cstdint>
#include <vector>

#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Camera;
class Raster;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CTerrainDecal;
class ITerrainDecals;

// Four corners (x, y) relative to the decal's centre.
struct SBuildAidQuad {
    std::array<std::array<float, 2>, 4> Corners{};
};
using TBuildAidQuads = std::vector<SBuildAidQuad>;

// The place's state as the tools pass it: flags 1 and 4 dark red, 2
// orange, 3 yellow, 5 (not valid) red; none green.
struct SBuildAidFlags {
    bool Flags[5] = {false, false, false, false, false};
};

inline constexpr int32_t kBuildAidTargetSize = 512;
inline constexpr float kBuildAidDefaultSize = 1500.0f;
// Colours of the building area quads (r, g, b).
inline constexpr uint32_t kBuildAidDarkRed = 0x800000;
inline constexpr uint32_t kBuildAidOrange = 0xFFA724;
inline constexpr uint32_t kBuildAidYellow = 0xC0C000;
inline constexpr uint32_t kBuildAidRed = 0xFF0000;
inline constexpr uint32_t kBuildAidGreen = 0x00FF00;
inline constexpr uint32_t kBuildAidWhite = 0xFFFFFF;

// The colour of the building area for the flags.
uint32_t BuildAidAreaColour(const SBuildAidFlags& flags);

// One quad as the last update drew it, in target order.
struct SBuildAidDraw {
    enum EPass { Simple, Area } Pass = Area;
    uint32_t Colour = 0;  // 0xRRGGBB
    bool ApproachTexture = false;
    SBuildAidQuad Quad;   // scaled by 1 / size
};

class CBuildAidDecal {
public:
    // decals: where the ground decal is made (null: the logic globals');
    // effects: the display's (null: the base globals').
    CBuildAidDecal(ITerrainDecals* decals = nullptr, TwRw::IEffects* effects = nullptr);
    ~CBuildAidDecal();
    CBuildAidDecal(const CBuildAidDecal&) = delete;
    CBuildAidDecal& operator=(const CBuildAidDecal&) = delete;

    void Place(float x, float y, float size);
    void Update(float x, float y, const TBuildAidQuads& footprint = {}, const TBuildAidQuads& marked = {},
                const SBuildAidFlags& flags = {});

    CTerrainDecal* GetDecal() const { return m_Decal; }
    Platform::Kit::Texture* GetTargetTexture() const { return m_Texture; }
    float GetSize() const { return m_Size; }
    const std::vector<SBuildAidDraw>& GetLastDraws() const { return m_Draws; }

    // The shared textures go with the display.
    static void ReleaseSharedTextures();

private:
    void CreateTarget();
    void DestroyTarget();
    void CreateDecal();
    void DestroyDecal();
    ITerrainDecals* Decals() const;
    void OnDeviceLost();
    void OnDeviceRestored();
    bool Draw(const TBuildAidQuads& footprint, const TBuildAidQuads& marked, const SBuildAidFlags& flags);

    ITerrainDecals* m_Decals;
    ITerrainDecals* m_DecalOwner = nullptr;  // where m_Decal was made
    TwRw::IEffects* m_Effects;
    CTerrainDecal* m_Decal = nullptr;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Kit::Texture* m_Texture = nullptr;  // owns the target's colour raster
    float m_X = 0.0f, m_Y = 0.0f;
    float m_Size = kBuildAidDefaultSize;
    bool m_Recreate = false;
    TwRw::CEffectProxyRef m_Simple;
    TwRw::CEffectProxyRef m_Area;
    Tw::CSignal0* m_DeviceLost = nullptr;
    Tw::CSignal0* m_DeviceRestored = nullptr;
    std::vector<SBuildAidDraw> m_Draws;
};

}  // namespace ED
