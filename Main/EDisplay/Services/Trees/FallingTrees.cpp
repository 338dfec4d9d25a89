/*
 * Draws trees that are falling one at a time, with a renderer each for branches, fronds and
 * leaves. Set-up comes from the parent of the first tree alone, so a list has to hold instances of
 * a single type, and a failed Begin call leaves the whole list undrawn. Nothing here begins or
 * ends the effect: the caller must have its pass open already.
 */
#include "EDisplay/Services/Trees/FallingTrees.h"

#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EDisplay/Services/Trees/SpeedTreeWrapper.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"

namespace ED {

namespace {

// A null composite, or one without a raster, binds a null texture rather than leaving the former
// one in place.
void FallingSetComposite(TwRw::CEffect* effect, STreeEffectHandles& handles, Platform::Kit::Texture* composite) {
    Platform::Kit::Raster* raster = composite != nullptr ? composite->GetRaster() : nullptr;
    TwRw::SetEffectTextureByName(handles.Composite, effect, "g_texCompositeLeafMap",
                                 raster != nullptr ? raster->GetD3DTexture() : nullptr);
}

// An empty list or a null first entry gives null, which the renderers take as nothing to draw.
CSpeedTreeWrapper* FallingFirstType(const std::vector<CSpeedTreeWrapper*>& list) {
    return list.empty() || list.front() == nullptr ? nullptr : list.front()->GetParent();
}

}  // namespace

void CFallingBranchesRenderer::RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                                                 STreeEffectHandles& handles) {
    (void)m_Renderer;
    CSpeedTreeWrapper* type = FallingFirstType(list);
    if (type == nullptr || !type->BeginBranches(effect, handles)) return;
    for (CSpeedTreeWrapper* tree : list) tree->DrawBranches(effect, handles);
}

void CFallingFrondsRenderer::RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                                               STreeEffectHandles& handles) {
    FallingSetComposite(effect, handles, m_Composite);
    CSpeedTreeWrapper* type = FallingFirstType(list);
    if (type == nullptr || !type->BeginFronds(effect, handles)) return;
    for (CSpeedTreeWrapper* tree : list) tree->DrawFronds(effect, handles);
}

void CFallingLeavesRenderer::RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                                               STreeEffectHandles& handles) {
    FallingSetComposite(effect, handles, m_Composite);
    CSpeedTreeWrapper* type = FallingFirstType(list);
    // A default draw context goes in here, where the batched leaves pass the renderer's own
    // context with its LeafColor.
    if (type == nullptr || !type->BeginLeaves(effect, handles, STreeDrawContext{})) return;
    for (CSpeedTreeWrapper* tree : list) tree->DrawLeaves(effect, handles);
}

}  // namespace ED
