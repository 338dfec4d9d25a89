/*
 * Searches a clump's frame tree for its animation hierarchy, ties that hierarchy to the skins of
 * the clump's atomics and keeps it for a static entity. CreateModel lets the base class make the
 * main clump first, then looks the hierarchy up again, so the stored pointer belongs to the
 * current clump. SetUpHierarchy does the search and the binding together for a clump handed in by
 * the caller.
 */
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"

#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Skin.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

Kit::HAnimHierarchy* FindInFrames(Kit::Frame* frame) {
    if (frame == nullptr) return nullptr;
    if (Kit::HAnimHierarchy* found = Kit::HAnimFrameGetHierarchy(frame)) return found;
    for (Kit::Frame* child : frame->Children()) {
        if (Kit::HAnimHierarchy* found = FindInFrames(child)) return found;
    }
    return nullptr;
}

}  // namespace

Kit::HAnimHierarchy* FindClumpHierarchy(Kit::Clump* clump) {
    return clump != nullptr ? FindInFrames(clump->GetFrame()) : nullptr;
}

void BindSkinAndAnimate(Kit::Clump* clump, Kit::HAnimHierarchy* hierarchy, uint32_t /*animation*/,
                        uint32_t modelFlags) {
    if (clump == nullptr || hierarchy == nullptr) return;
    bool skinned = false;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        Kit::Geometry* geometry = atomic->GetGeometry();
        if (geometry == nullptr || geometry->GetSkin() == nullptr) continue;
        Kit::Skin::AtomicSetHAnimHierarchy(atomic, hierarchy);
        skinned = true;
    }
    // The frame updates are switched off only when a skin was really bound. A model with the flag
    // but no skin takes the other branch, because its motion can only show through the frames.
    if (skinned && (modelFlags & kModelFlagSingleSkin) != 0) {
        hierarchy->Flags() &= ~uint32_t{Kit::HANIM_UPDATEMODELLINGMATRICES | Kit::HANIM_UPDATELTMS};
    } else {
        hierarchy->Flags() |= Kit::HANIM_UPDATEMODELLINGMATRICES;
        hierarchy->Attach();
    }
}

void SetUpHierarchy(Kit::Clump* clump, Kit::HAnimHierarchy*& hierarchy) {
    hierarchy = FindClumpHierarchy(clump);
    if (const CLoadedModel* model = GetLoadedModel(clump)) {
        BindSkinAndAnimate(clump, hierarchy, model->DefaultAnimation, model->Flags);
    }
}

void CDisplayStaticWithHierarchy::CreateModel(uint32_t modelOverride) {
    CDisplayStaticEntity::CreateModel(modelOverride);
    m_Hierarchy = nullptr;
    // FindHierarchy raises the changed flag and AfterUpdate lowers it again, so unless a subclass
    // overrides them the entity leaves CreateModel with the flag clear.
    FindHierarchy();
    AfterUpdate();
}

void CDisplayStaticWithHierarchy::FindHierarchy() {
    m_Hierarchy = FindClumpHierarchy(GetMainClump());
    MarkHierarchyChanged();
}

TW_REGISTER_CLASS(ED::CDisplayStaticWithHierarchy, CDisplayStaticWithHierarchy::kClassId);

}  // namespace ED
