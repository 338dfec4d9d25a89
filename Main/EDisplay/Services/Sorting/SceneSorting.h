#pragma once
// Sorting the world's atomics into the ten render lists before the main
// pass: one walk a frame decides which list renders each atomic, which ones
// cast shadows, which clumps are visible (for the auras and the display
// globals), which materials carry UV animations and which objects the
// close-up camera hides.  The render lists themselves are the entity
// display's; they are reached through `IRenderList`.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Atomic;
class Camera;
class Clump;
class Geometry;
class Material;
class World;
}  // namespace Platform::Kit

namespace TwRw {
struct CAtomData;
}  // namespace TwRw

namespace ED {

enum ERenderList : int {
    RenderListOcclusion = 0,
    RenderListAlphaTest,
    RenderListAlphaBlend,
    RenderListOpaque,
    RenderListDecalAtomics,
    RenderListParticlesA,
    RenderListParticlesB,
    RenderListShadowCasters,
    RenderListFogOfWarEffect,
    RenderListEffects,
    RenderListCount
};

class IRenderList {
public:
    virtual ~IRenderList() = default;
    // Drops the items.
    virtual void Reset() = 0;
    virtual void Add(Platform::Kit::Atomic* atomic) = 0;
};

// A render list as a plain list of atomics: what the frame counts until
// the entity display's lists draw them.
class CAtomicRenderList final : public IRenderList {
public:
    void Reset() override { m_Items.clear(); }
    void Add(Platform::Kit::Atomic* atomic) override { m_Items.push_back(atomic); }
    const std::vector<Platform::Kit::Atomic*>& Items() const { return m_Items; }

private:
    std::vector<Platform::Kit::Atomic*> m_Items;
};

// Kit atomic flag bits the sorting reads (beside the kit's render bit).
inline constexpr uint8_t kAtomicFlagShadowCaster = 0x02;
inline constexpr uint8_t kAtomicFlagParticle = 0x08;
inline constexpr uint8_t kAtomicAlphaKindMask = 0xC0;
inline constexpr uint8_t kAtomicAlphaBlend = 0x40;
inline constexpr uint8_t kAtomicAlphaTest = 0x80;

// Atom-data display flags.
inline constexpr uint8_t kAtomDisplaySkipUVCollection = 0x01;
inline constexpr uint8_t kAtomDisplayOcclusion = 0x04;
inline constexpr uint8_t kAtomDisplayUnit = 0x10;
inline constexpr uint8_t kAtomDisplayDecalCandidate = 0x20;
inline constexpr uint8_t kAtomDisplayCloseUp = 0x80;

// Effect flags the sorting reads.
inline constexpr uint32_t kEffectFlagEffectList = 0x400;
inline constexpr uint32_t kEffectFlagDecal = 0x800;

// The main camera as the close-up culling reads it.
class ICloseUpCamera {
public:
    virtual ~ICloseUpCamera() = default;
    virtual uint32_t GetLookAtEntityID() const = 0;
    // Both: the squared distance less the squared radius.
    virtual float GetDistanceSquaredToEntity(IDisplayEntityView* entity) const = 0;
    virtual float GetDistanceSquaredToAtomic(Platform::Kit::Atomic* atomic) const = 0;
    virtual float GetHeightAboveTerrain() const = 0;
};

// What one frame's sorting reads besides the atomics.
struct SSceneSortContext {
    Platform::Kit::Camera* Camera = nullptr;        // the frame camera (its frustum planes)
    Platform::Kit::Vec3 ShadowLight{0, 0, -1};       // the shadow light's direction
    bool FlagObjects = false;                        // render flag 16
    bool FlagObjectsAlphaTestPass = false;           // render flag 18
    bool FlagObjectsNonAlpha = false;                // render flag 19
    const ICloseUpCamera* MainCamera = nullptr;      // null: no close-up culling
    float CloseUpMargin = 700.0f;                    // the display properties' CloseupCullingMargin
    // The season-visibility factor of a mask (null: always 1).
    std::function<float(uint32_t)> SeasonFactor;
    // The visible-entity manager's verdict on a display entity (null: alive).
    std::function<bool(IDisplayEntityView*)> IsAliveEntity;
    // The effect flags of an atomic's effect (null: read from its atom data).
    std::function<uint32_t(Platform::Kit::Atomic*)> EffectFlags;
    // The auras' notice of a visible clump with its aura flag (null: none).
    std::function<void(const SModelDisplayProps*, Platform::Kit::Clump*, uint32_t)> Aura;
    // The display globals' visible-clump list (null: none).
    std::vector<void*>* GlobalVisibleClumps = nullptr;
};

class CSceneSorter {
public:
    explicit CSceneSorter(const std::array<IRenderList*, RenderListCount>& lists);

    // Start of gathering: clears the outputs, resets the lists and raises
    // the gathering stamp.
    void BeginFrame(const SSceneSortContext& context);
    void SortAtomic(Platform::Kit::Atomic* atomic);
    // Every atomic of every clump in the list.
    void SortClumps(const std::vector<Platform::Kit::Clump*>& clumps);
    // Every atomic of every clump of the world, in the same order and with
    // the same outcome as SortClumps(world->Clumps()), culled first over the
    // world's packed spheres so that atomics out of view and throwing no
    // shadow are never touched.
    void SortWorld(Platform::Kit::World* world);

    int32_t GetUnitCount() const { return m_UnitCount; }
    const std::vector<Platform::Kit::Clump*>& GetVisibleClumps() const { return m_VisibleClumps; }
    const std::vector<Platform::Kit::Material*>& GetUVAnimatedMaterials() const { return m_UVMaterials; }
    uint32_t GetGatheringStamp() const { return m_Stamp; }

    // The render lists group their items by effect and number a frame's
    // effects with this process-wide counter; the sorting sets it to 0.
    static uint32_t& EffectBucketCounter();

private:
    // What an atomic's clump gives, looked up once per clump.
    struct SClumpView {
        Platform::Kit::Clump* Clump = nullptr;
        SClumpDisplayData* Data = nullptr;
        const SModelDisplayProps* Props = nullptr;
        IDisplayEntityView* Entity = nullptr;
        bool Skip = false;
        bool CloseUp = false;  // the main camera looks at an entity: close-up culling applies
    };
    SClumpView ViewOf(Platform::Kit::Clump* clump) const;
    void Sort(Platform::Kit::Atomic* atomic, const SClumpView& clump);
    // The same with the frustum test done: `outside` when beyond a side
    // plane (not beyond the near plane), `flags` the atomic's flags.
    void SortTested(Platform::Kit::Atomic* atomic, const SClumpView& clump, const Platform::Kit::Sphere& sphere,
                    bool outside, uint8_t flags, Platform::Kit::Geometry* geometry);
    // What SortWorld decides once a frame for the atomics in view.
    struct SInViewTables {
        std::array<IRenderList*, RenderListCount> Lists{};  // a copy the lists' calls cannot change
        std::array<uint8_t, 256> ShadowCaster{};           // CastsShadow by kit flags
        size_t PluginSize = 0;                             // the world's packed plug-in blocks' size
    };
    // SortTested for an atomic in view with no close-up culling; `plugins`
    // is its entry of the world's plug-in column.
    void SortInView(Platform::Kit::Atomic* atomic, uint8_t* plugins, const SClumpView& clump, uint8_t flags,
                    Platform::Kit::Geometry* geometry, const SInViewTables& tables);
    // The lists of an atomic in view (after the close-up culling), its atom
    // data read.
    void ListInView(Platform::Kit::Atomic* atomic, TwRw::CAtomData* atom, uint8_t displayFlags,
                    const SClumpView& clump, uint8_t flags, Platform::Kit::Geometry* geometry, bool shadowCaster,
                    const std::array<IRenderList*, RenderListCount>& lists);
    bool CastsShadow(uint8_t flags) const;
    bool OutsideSidePlanes(const Platform::Kit::Vec3& centre, float radius) const;
    bool CloseUpCulled(Platform::Kit::Atomic* atomic, uint8_t displayFlags, const SModelDisplayProps* props,
                       IDisplayEntityView* entity) const;
    void AddClump(Platform::Kit::Clump* clump, SClumpDisplayData* data, const SModelDisplayProps* props,
                  uint8_t displayFlags);
    void CollectUVMaterials(Platform::Kit::Geometry* geometry);

    std::array<IRenderList*, RenderListCount> m_Lists;
    SSceneSortContext m_Context;
    const void* m_Planes = nullptr;
    int32_t m_AtomDataOffset = -1;
    int32_t m_ClumpDataOffset = -1;
    uint32_t m_Stamp = 0;
    int32_t m_UnitCount = 0;
    std::vector<Platform::Kit::Clump*> m_VisibleClumps;
    std::vector<Platform::Kit::Material*> m_UVMaterials;
    std::vector<uint32_t> m_Wanted;  // SortWorld's entries some list may want (bit 31: out of view)
};

}  // namespace ED
