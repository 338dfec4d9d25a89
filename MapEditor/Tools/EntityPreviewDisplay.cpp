#include "MapEditor/Tools/EntityPreviewDisplay.h"

#include <cstdint>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"

namespace {

// The types the display's groups show, group i for preview i, and the
// preview manager that shows them (a new display has a new one).
std::vector<uint32_t>& PreviewDisplayTypes() {
    static std::vector<uint32_t> types;
    return types;
}
const ED::CEntityPreviewManager*& PreviewDisplayManager() {
    static const ED::CEntityPreviewManager* manager = nullptr;
    return manager;
}

const ED::CEntityProps* PreviewDisplayProps(uint32_t type) {
    auto* factory = dynamic_cast<ED::CDisplayEntityFactory*>(ED::GetDisplayEntityFactory());
    const ED::CEntitiesProps* props = factory != nullptr ? factory->GetContext().EntitiesProps : nullptr;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

ED::TBuildAidQuads PreviewDisplayQuads(const std::vector<EGL::C2DVector>& points) {
    ED::TBuildAidQuads quads;
    for (size_t at = 0; at + 4 <= points.size(); at += 4) {
        ED::SBuildAidQuad quad;
        for (size_t i = 0; i < 4; ++i) quad.Corners[i] = {points[at + i].X, points[at + i].Y};
        quads.push_back(quad);
    }
    return quads;
}

}  // namespace

bool ShowEntityPreviewsInDisplay(const std::vector<SEntityToolPreview>& previews) {
    ED::CEntityPreviewManager* manager = ED::FindEntityPreviewManager();
    if (manager == nullptr || !manager->IsReady()) return false;
    std::vector<uint32_t>& types = PreviewDisplayTypes();
    std::vector<uint32_t> wanted;
    for (const SEntityToolPreview& preview : previews) wanted.push_back(preview.Type);
    if (wanted != types || manager != PreviewDisplayManager() || manager->GetGroupCount() != wanted.size()) {
        manager->ClearPreviews();
        types.clear();
        PreviewDisplayManager() = manager;
        // A type the display cannot show leaves all of them to the tool.
        for (const uint32_t type : wanted) {
            if (PreviewDisplayProps(type) == nullptr) return false;
        }
        types = wanted;
        for (size_t i = 0; i < wanted.size(); ++i) manager->AddPreview(*PreviewDisplayProps(wanted[i]), i > 0);
    }
    for (size_t i = 0; i < previews.size(); ++i) {
        const SEntityToolPreview& preview = previews[i];
        const auto group = static_cast<uint32_t>(i);
        manager->SetGroupState(preview.Valid ? ED::kPreviewValid : ED::kPreviewInvalid, group);
        std::vector<EGL::C2DVector> outline, blocked;
        GetBuildingOutlines(EGL::C2DVector(preview.X, preview.Y), preview.Angle, preview.Type, preview.Valid, outline,
                            blocked);
        ED::SBuildAidFlags flags;
        flags.Flags[4] = !preview.Valid;
        manager->UpdateBuildAid(preview.X, preview.Y, PreviewDisplayQuads(outline), PreviewDisplayQuads(blocked), flags,
                                group);
        manager->SetGroupTransform({preview.X, preview.Y, preview.Z}, preview.Angle, group, preview.Scale);
    }
    return true;
}

void ClearEntityPreviewsInDisplay() {
    PreviewDisplayTypes().clear();
    if (ED::CEntityPreviewManager* manager = ED::FindEntityPreviewManager()) manager->ClearPreviews();
}
