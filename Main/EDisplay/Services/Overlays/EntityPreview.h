#pragma once
// ED::CEntityPreviewManager: what the map maker sees of an entity, a wall
// or a template while an editor tool places it.  The manager keeps groups
// of preview clumps in the display's world (one group per previewed
// entity), moves them with the mouse, tints them through the shared
// g_BaseColor of their placement effect (red where they may not stand) and
// gives buildings a build-aid decal on the ground.  The scene's sorting
// draws them with the alpha-blended models; the render lists call
// ApplyPreviewLook for every clump that carries the preview mark.
//
// One manager for the process, made on first use; the display's globals
// look its effects up and delete it with themselves.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "EDisplay/Services/Overlays/BuildAidDecal.h"
#include "Platform/Kit/Core/Types.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class World;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CCityBuildingProps;
class CEntityProps;

// Display classes the preview tells apart.
inline constexpr uint32_t kPreviewClassDisplayBuilding = 0x63AC07D4u;
inline constexpr uint32_t kPreviewClassCityBuilding = 0x9A1BC907u;
inline constexpr uint32_t kPreviewClassOuterRimBuilding = 0xB8E19E11u;
inline constexpr uint32_t kPreviewClassReplaceUpgradeBuilding = 0xF4413B71u;
inline constexpr uint32_t kPreviewClassWall = 0x2B0AE591u;
inline constexpr uint32_t kPreviewClassEmbeddedEntity = 0x89D3E884u;
// The node of a city house's floor where the roof and the gable sit.
inline constexpr int32_t kPreviewCityAttachNode = 210;

// The tint of a group: 0 valid, 1 invalid (an embedded group shows 2 and 3).
inline constexpr uint8_t kPreviewValid = 0;
inline constexpr uint8_t kPreviewInvalid = 1;

// The atom-data flag of a decal candidate, which keeps its own effect.
inline constexpr uint8_t kPreviewSkipDecalCandidate = 0x20;

// What the manager needs of the display; empty members reach the display
// globals and the entity display.
struct SEntityPreviewServices {
    // A new clump of the model (the caller owns it); null when there is none.
    std::function<Platform::Kit::Clump*(uint32_t model)> MakeClump;
    // The world the previews stand in.
    std::function<Platform::Kit::World*()> World;
    std::function<bool()> ScreenshotMode;
    // The colour of invalid places (r, g, b bytes).
    std::function<std::array<uint8_t, 3>()> InvalidColour;
    // A build-aid decal for a building group (null: none).
    std::function<std::unique_ptr<CBuildAidDecal>()> MakeBuildAid;
    // The x extent of a clump's model (false: unknown), which the slope
    // fit stretches over a segment.
    std::function<bool(Platform::Kit::Clump* clump, float& minX, float& maxX)> ModelSpan;
    // The ground's height at a world point.
    std::function<float(float x, float y)> TerrainHeight;
};

// g_BaseColor of a group's state.
std::array<float, 4> PreviewBaseColour(uint8_t state, bool embedded, const std::array<uint8_t, 3>& invalid);

class CEntityPreviewManager {
public:
    struct SGroup {
        uint8_t State = kPreviewValid;
        bool Embedded = false;
        bool SlopeInfoPresent = false;
        std::array<float, 4> SlopeInfo{};
        std::unique_ptr<CBuildAidDecal> BuildAid;
        // A wall's doors (the right one, then the left one at the model's
        // node 210; among the group's clumps),
        // shown at its ends while a segment is longer than the length, not
        // bent to the slope.
        std::array<Platform::Kit::Clump*, 2> Doors{};
        float DoorsForLengthGreaterThan = 0.0f;
        float TurretRadius = 0.0f;
    };

    explicit CEntityPreviewManager(SEntityPreviewServices services = {});
    ~CEntityPreviewManager();
    CEntityPreviewManager(const CEntityPreviewManager&) = delete;
    CEntityPreviewManager& operator=(const CEntityPreviewManager&) = delete;

    // Looks the preview effects up (the display's globals do it once).
    void LoadEffects(TwRw::IEffects* effects);
    // Without the effects the tools show no previews.
    bool IsReady() const { return m_EffectsReady; }

    // Every group and the single preview.
    void ClearPreviews();
    // A new group for the entity type's display props, after the others
    // when keepExisting, else in place of them.
    void AddPreview(const CEntityProps& props, bool keepExisting);
    // The group's clumps (those without a parent frame) scaled, turned by
    // angle (radians) about z and moved to position.
    void SetGroupTransform(const Platform::Kit::Vec3& position, float angle, uint32_t group, float scale = 1.0f);
    // A wall's group over a segment of that half length centred at the
    // position: each clump's model stretched along its x axis to the
    // segment and its slope (g_SlopeInfo) fitted to the ground at both
    // ends, the way the display fits a wall (half length 0: the model's
    // own length); the doors stand at the segment's ends on the ground
    // when it is long enough for them, else leave the world.
    void SetGroupTransformOnSlope(float halfLength, float angle, const Platform::Kit::Vec3& position, uint32_t group);
    void SetGroupState(uint8_t state, uint32_t group);
    void SetAllGroupStates(uint8_t state);
    // Forwards to the group's build-aid decal when it has one.
    void UpdateBuildAid(float x, float y, const TBuildAidQuads& footprint, const TBuildAidQuads& marked,
                        const SBuildAidFlags& flags, uint32_t group);
    // The clump at the index becomes one of the model.
    void ReplacePreviewModel(uint32_t model, uint32_t clumpIndex);
    // The groups from the index on, with their clumps and decals.
    void RemoveGroupsFrom(uint32_t group);
    // Sets g_BaseColor (and the slope values) on the clump's effects; the
    // render lists call it before drawing a preview clump.
    void ApplyPreviewLook(Platform::Kit::Clump* clump);

    // One model shown apart from the groups (scale in x and y, an offset).
    void SetSinglePreview(uint32_t model, float scale, const Platform::Kit::Vec3& offset);
    Platform::Kit::Clump* GetSinglePreview() const { return m_Single; }

    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_Groups.size()); }
    uint32_t GetClumpCount() const { return static_cast<uint32_t>(m_Clumps.size()); }
    // The index of the group's first clump (the clump count beyond the
    // groups).
    uint32_t GetGroupStart(uint32_t group) const;
    // Null beyond the list.
    Platform::Kit::Clump* GetClump(uint32_t index) const;
    const SGroup* GetGroup(uint32_t group) const;
    // The clumps of a group.
    std::vector<Platform::Kit::Clump*> GetGroupClumps(uint32_t group) const;
    // The group a clump belongs to (-1: none).
    int32_t FindGroup(const Platform::Kit::Clump* clump) const;

private:
    Platform::Kit::Clump* MakePreviewClump(uint32_t model, const TwRw::CEffectProxyRef& effect);
    // The clumps of a city house's level-0 parts, in the order floor, yard,
    // roof, gable (the parts that are missing left out).
    void BuildCityBuildingPreview(const CCityBuildingProps& props);
    // Particles stopped, alpha-blended, marked as a preview, in the world.
    void PrepareClump(Platform::Kit::Clump* clump, Platform::Kit::World* world);
    void DestroyClump(Platform::Kit::Clump* clump);
    Platform::Kit::World* PreviewWorld() const;
    // The door of the side (1 the left, 0 the right) at its node of the
    // wall's main clump, at the segment's end.
    void PlaceWallDoor(const SGroup& group, int side, float halfLength, float angle, const Platform::Kit::Vec3& position);
    uint32_t GroupEnd(uint32_t group) const;

    SEntityPreviewServices m_Services;
    Platform::Kit::Clump* m_Single = nullptr;
    float m_SingleScale = 1.0f;
    Platform::Kit::Vec3 m_SingleOffset{0.0f, 0.0f, 0.0f};
    bool m_EffectsReady = false;
    std::vector<Platform::Kit::Clump*> m_Clumps;
    std::vector<uint32_t> m_ClumpModels;  // the model of each clump
    std::vector<uint32_t> m_GroupStarts;
    std::vector<std::unique_ptr<SGroup>> m_Groups;
    TwRw::CEffectProxyRef m_NullEffect;
    TwRw::CEffectProxyRef m_PlacementEffect;
    TwRw::CEffectProxyRef m_WallPlacementEffect;
    TwRw::CEffectParameterHandle m_BaseColour;
    TwRw::CEffectParameterHandle m_SlopeInfo;
};

// The process's manager, made on first use.
CEntityPreviewManager& GetEntityPreviewManager();
// Null while there is none.
CEntityPreviewManager* FindEntityPreviewManager();
void DestroyEntityPreviewManager();

}  // namespace ED
