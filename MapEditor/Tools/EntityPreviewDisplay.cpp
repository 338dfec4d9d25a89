/*
 * Shows a list of tool previews through the display's own preview groups and tree previews. Each
 * call first compares the wanted types with what was built last and rebuilds only on a difference;
 * then it moves and tints everything for the current frame. Trees and other entities are numbered
 * differently, and both numberings have to match between building and updating. Either the whole
 * list is shown or none of it, and a false result leaves the drawing to the caller.
 */
#include "MapEditor/Tools/EntityPreviewDisplay.h"

#include <cstdint>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"

namespace {

// The types the display shows, one a preview, and the preview manager and
// tree renderer that show them (a new display has new ones).
struct SPreviewDisplayShown {
    // Empty after a failed build or a clear, so the next list that is not empty is built afresh.
    std::vector<uint32_t> Types;
    // Both pointers are only compared with the current ones and never followed, so they may
    // outlive what they point to.
    const ED::CEntityPreviewManager* Manager = nullptr;
    const ED::CSpeedTreeRenderer* Trees = nullptr;
};
SPreviewDisplayShown& PreviewDisplayShown() {
    static SPreviewDisplayShown shown;
    return shown;
}

// Null when there is no display factory of the expected class, no props table or no entry for the
// type; PreviewDisplayBuild takes all of these as a type that cannot be shown.
const ED::CEntityProps* PreviewDisplayProps(uint32_t type) {
    auto* factory = dynamic_cast<ED::CDisplayEntityFactory*>(ED::GetDisplayEntityFactory());
    const ED::CEntitiesProps* props = factory != nullptr ? factory->GetContext().EntitiesProps : nullptr;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

ED::CSpeedTreeRenderer* PreviewDisplayTrees() {
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    return logic != nullptr ? logic->Trees.get() : nullptr;
}

// Each run of four points is one quad, in the order given. One to three points left at the end are
// dropped: 10 points give 2 quads.
ED::TBuildAidQuads PreviewDisplayQuads(const std::vector<EGL::C2DVector>& points) {
    ED::TBuildAidQuads quads;
    for (size_t at = 0; at + 4 <= points.size(); at += 4) {
        ED::SBuildAidQuad quad;
        for (size_t i = 0; i < 4; ++i) quad.Corners[i] = {points[at + i].X, points[at + i].Y};
        quads.push_back(quad);
    }
    return quads;
}

// Makes the groups and tree previews for the types; false when the display
// cannot show one of them.
bool PreviewDisplayBuild(ED::CEntityPreviewManager& manager, ED::CSpeedTreeRenderer* trees,
                         const std::vector<uint32_t>& types) {
    // Every type is checked before anything is made, so the loop below can use the trees and the
    // props without testing them again.
    for (const uint32_t type : types) {
        if (IsSpeedTreeType(type) ? trees == nullptr : PreviewDisplayProps(type) == nullptr) return false;
    }
    bool first = true;
    for (size_t i = 0; i < types.size(); ++i) {
        if (IsSpeedTreeType(types[i])) {
            // A tree is numbered by its place in the whole list, while groups count only the
            // entities that are not trees. For building, tree, building the tree preview is 1 and
            // the groups are 0 and 1.
            trees->SetPreviewType(types[i], static_cast<uint32_t>(i));
        } else {
            manager.AddPreview(*PreviewDisplayProps(types[i]), !first);
            first = false;
        }
    }
    return true;
}

// A wall segment shows its type's model for its length, stretched over it
// and bent to the ground between its ends.
void PreviewDisplayWallSegment(ED::CEntityPreviewManager& manager, const SEntityToolPreview& preview, uint32_t group) {
    const auto* wall = dynamic_cast<const ED::CWallProps*>(PreviewDisplayProps(preview.Type));
    if (wall != nullptr) {
        // The class is chosen for the full length, twice the half length. The model has to be
        // replaced before the transform is set for the group.
        manager.ReplacePreviewModel(wall->GetClassModel(wall->ChooseClass(2.0f * preview.HalfLength)),
                                    manager.GetGroupStart(group));
    }
    manager.SetGroupTransformOnSlope(preview.HalfLength, preview.Angle, {preview.X, preview.Y, preview.Z}, group);
}

}  // namespace

bool ShowEntityPreviewsInDisplay(const std::vector<SEntityToolPreview>& previews) {
    ED::CEntityPreviewManager* manager = ED::FindEntityPreviewManager();
    // False here leaves the remembered types alone; a manager that differs later is caught by the
    // pointer comparison.
    if (manager == nullptr || !manager->IsReady()) return false;
    ED::CSpeedTreeRenderer* trees = PreviewDisplayTrees();
    SPreviewDisplayShown& shown = PreviewDisplayShown();
    std::vector<uint32_t> wanted;
    for (const SEntityToolPreview& preview : previews) wanted.push_back(preview.Type);
    uint32_t groups = 0;
    for (const uint32_t type : wanted) groups += IsSpeedTreeType(type) ? 0 : 1;
    // The group count also catches groups that were removed or added elsewhere while the types
    // stayed the same.
    if (wanted != shown.Types || manager != shown.Manager || trees != shown.Trees ||
        manager->GetGroupCount() != groups) {
        manager->ClearPreviews();
        if (trees != nullptr) trees->ClearPreviews();
        // The types stay empty until the build succeeds, so a failed list is tried again on the
        // next call.
        shown = {{}, manager, trees};
        if (!PreviewDisplayBuild(*manager, trees, wanted)) {
            // A type the display cannot show leaves all of them to the tool.
            manager->ClearPreviews();
            if (trees != nullptr) trees->ClearPreviews();
            return false;
        }
        shown.Types = wanted;
    }
    uint32_t group = 0;
    for (size_t i = 0; i < previews.size(); ++i) {
        const SEntityToolPreview& preview = previews[i];
        if (IsSpeedTreeType(preview.Type)) {
            // The trees cannot be null here: a list with a tree in it gets past the build only
            // when there is a tree renderer.
            trees->SetPreviewPosition(preview.X, preview.Y, preview.Z, static_cast<uint32_t>(i));
            continue;
        }
        manager->SetGroupState(preview.Valid ? ED::kPreviewValid : ED::kPreviewInvalid, group);
        std::vector<EGL::C2DVector> outline, blocked;
        GetBuildingOutlines(EGL::C2DVector(preview.X, preview.Y), preview.Angle, preview.Type, preview.Valid, outline,
                            blocked);
        ED::SBuildAidFlags flags;
        flags.Flags[4] = !preview.Valid;
        manager->UpdateBuildAid(preview.X, preview.Y, PreviewDisplayQuads(outline), PreviewDisplayQuads(blocked), flags,
                                group);
        // A half length above 0 marks a wall segment; everything else is set down at a point with
        // its own scale.
        if (preview.HalfLength > 0.0f) {
            PreviewDisplayWallSegment(*manager, preview, group);
        } else {
            manager->SetGroupTransform({preview.X, preview.Y, preview.Z}, preview.Angle, group, preview.Scale);
        }
        // Counts only entities that are not trees, in step with the order in which
        // PreviewDisplayBuild added them.
        ++group;
    }
    return true;
}

void ClearEntityPreviewsInDisplay() {
    // Forgetting the types makes the next list build its groups again, even if it names the same
    // types.
    PreviewDisplayShown().Types.clear();
    if (ED::CEntityPreviewManager* manager = ED::FindEntityPreviewManager()) manager->ClearPreviews();
    if (ED::CSpeedTreeRenderer* trees = PreviewDisplayTrees()) trees->ClearPreviews();
}
