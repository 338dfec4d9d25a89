#pragma once
// ED::CDisplayStaticWithHierarchy: a static display entity whose model has
// an animation hierarchy (the skeleton of a skinned model, found in the
// clump's frames), which the animated families and their behaviours drive.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"

namespace ED {

class CDisplayStaticWithHierarchy : public CDisplayStaticEntity {
public:
    static constexpr uint32_t kClassId = 0x3D31B843u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The static model, then its hierarchy found anew.
    void CreateModel(uint32_t modelOverride) override;
    Platform::Kit::HAnimHierarchy* GetHierarchy() const override { return m_Hierarchy; }
    // Clears the hierarchy-changed flag.
    void AfterUpdate() override { m_HierarchyChanged = false; }

    virtual void MarkHierarchyChanged() { m_HierarchyChanged = true; }
    // The first frame of the main clump, depth first, that carries a
    // hierarchy; then MarkHierarchyChanged.
    virtual void FindHierarchy();
    virtual Platform::Kit::Clump* GetClump() const { return GetMainClump(); }

    bool IsHierarchyChanged() const { return m_HierarchyChanged; }

protected:
    void SetHierarchy(Platform::Kit::HAnimHierarchy* hierarchy) { m_Hierarchy = hierarchy; }

private:
    Platform::Kit::HAnimHierarchy* m_Hierarchy = nullptr;
    bool m_HierarchyChanged = true;
};

// The hierarchy of the clump's frames (depth first from its frame), or null.
Platform::Kit::HAnimHierarchy* FindClumpHierarchy(Platform::Kit::Clump* clump);
// Attaches the hierarchy to the skins of the clump's atomics; with a skin
// and the model flag of a single skinned atomic (0x400) the hierarchy
// drives no frames, else it updates the clump's frames.  Key-frame playback
// belongs to the animation drivers; the animation ID is not applied here.
void BindSkinAndAnimate(Platform::Kit::Clump* clump, Platform::Kit::HAnimHierarchy* hierarchy, uint32_t animation,
                        uint32_t modelFlags);
// Finds the clump's hierarchy into `hierarchy` and, for a clump of a loaded
// model, binds it with the model's default animation and flags.
void SetUpHierarchy(Platform::Kit::Clump* clump, Platform::Kit::HAnimHierarchy*& hierarchy);

}  // namespace ED
