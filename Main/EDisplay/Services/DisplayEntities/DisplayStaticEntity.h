#pragma once
// ED::CDisplayStaticEntity: the display entity with one model clump: it
// picks the model, clones it from the loaded model, places it from the
// logic placement (position, orientation, scale, ground or water height,
// terrain slope), adds it to the display's world, registers the model's
// ground decal and removes both again when it goes.

#include <cstdint>
#include <memory>

#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"

namespace ED {

class CDisplayStaticEntity : public CEntity {
public:
    static constexpr uint32_t kClassId = 0x00814643u;

    CDisplayStaticEntity();
    // Destroys the main clump and releases the ground decal.
    ~CDisplayStaticEntity() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The ground decal for its interface identifier.
    void* CastToIdentifier(uint32_t interfaceId) override;
    void CreateModel(uint32_t modelOverride) override;
    // The main pass draws the atomics with neutral colour factors.
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    void BindModelData(EGL::IEntityDisplay* logic) override;
    bool GetSelectionCircle(SSelectionCircle& circle) const override;
    void SetHeightOffset(float height) override { m_HeightOffset = height; }
    void SetClipHeight(float height) override { m_ClipHeight = height; }
    float GetClipHeight(Platform::Kit::Clump* /*clump*/) const override { return m_ClipHeight; }
    void UpdatePlacement(const SLogicPlacement& placement) override;
    float GetModelHeight() const override;

    // Places the clump: scale, offset, rotation about z by the orientation
    // and about x by the tilt (degrees), terrain alignment, then the height
    // of the ground (or the water surface) plus the placement height.
    virtual void SetPlacement(const SLogicPlacement& placement, Platform::Kit::Clump* clump,
                              const Platform::Kit::Vec3& offset, bool keepFrame, float tilt);

    // A clone of the model placed and added to the world; nothing for model
    // 0 or a model the display has not got.
    void CreateModelClump(uint32_t model, Platform::Kit::Clump*& clump, const Platform::Kit::Vec3& offset);
    // Takes the clump out of its world and destroys it.
    void DestroyClump(Platform::Kit::Clump*& clump);
    // Puts a clone of another model in the clump's place (behaviours are
    // told first; a hierarchy entity finds its hierarchy anew).  False when
    // the clump shows that model already or the display has not got it.
    bool ReplaceModelClump(uint32_t model, Platform::Kit::Clump*& clump, const Platform::Kit::Vec3& offset);
    // Whether the clump's loaded model has that ID (no clump shows 0).
    bool ShowsModel(uint32_t model, Platform::Kit::Clump* clump) const;

    void SetXScale(float scale) { m_XScale = scale; }
    float GetXScale() const { return m_XScale; }
    bool IsAlignedToTerrain() const { return m_AlignToTerrain; }
    bool IsDestroyed() const { return m_Destroyed; }
    void SetDestroyed(bool destroyed) { m_Destroyed = destroyed; }
    const CEntityProps* GetDisplayProps() const { return m_Props; }
    IGroundDecal* GetGroundDecal() const { return m_GroundDecal.get(); }
    // The main clump as a reference the clump operations take.
    Platform::Kit::Clump*& MainClumpSlot() { return m_Clump; }

private:
    std::unique_ptr<IGroundDecal> m_GroundDecal;
    float m_HeightOffset = 0.0f;
    float m_ClipHeight = -1.0f;
    bool m_AlignToTerrain = false;
    bool m_Destroyed = false;
    float m_XScale = 1.0f;
    const CEntityProps* m_Props = nullptr;
    Platform::Kit::Clump* m_Clump = nullptr;  // the main clump
};

}  // namespace ED
