/*
 * Turns a list of planned wall pieces into something visible, by one of two paths. Show converts
 * the models into entity previews and offers them to the display; its answer is kept in
 * ShownInDisplay. Render reads that flag and draws the pieces itself only when the display did not
 * take them, so a piece is not drawn twice. After a change to Models, Show has to run again before
 * the display can follow.
 */
#include "MapEditor/Tools/Walls/WallPreview.h"

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/EntityPreviewDisplay.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "TwLib/IDManager/IDManager.h"

void SWallPreview::Clear() {
    Models.clear();
    // Only previews this object put into the display are taken out of it. Invalid keeps its value.
    if (ShownInDisplay) ClearEntityPreviewsInDisplay();
    ShownInDisplay = false;
}

void SWallPreview::Show() {
    std::vector<SEntityToolPreview> previews;
    for (const SWallPreviewModel& model : Models) {
        SEntityToolPreview preview;
        preview.Type = model.Type;
        preview.X = model.Position.X;
        preview.Y = model.Position.Y;
        // Map positions count 100 units to a square and the cast drops the fraction, so X = 1250
        // asks for the height at square 12.
        preview.Z = static_cast<float>(GetTerrainHeight(static_cast<int32_t>(model.Position.X / 100.0f),
                                                        static_cast<int32_t>(model.Position.Y / 100.0f)));
        preview.Angle = model.Orientation;
        preview.HalfLength = model.HalfLength;
        // The validity is copied here for all the pieces alike, so a later change of Invalid needs
        // another Show, whereas Render reads it afresh on each draw.
        preview.Valid = !Invalid;
        previews.push_back(preview);
    }
    ShownInDisplay = ShowEntityPreviewsInDisplay(previews);
}

void SWallPreview::Render() const {
    if (ShownInDisplay) return;
    const SToolDisplay& display = GetToolDisplay();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    if (display.ModelIDs == nullptr || types == nullptr) return;
    for (const SWallPreviewModel& model : Models) {
        // A type the ID manager does not know has no name to find a model by, so its piece is left
        // out.
        if (!types->IsValidID(model.Type)) continue;
        // A piece's model carries its type's name.
        const uint32_t id = display.ModelIDs->GetIDByName(types->GetName(model.Type));
        ITool::RenderModelPreviewAt(id, model.Position.X, model.Position.Y, model.Orientation, !Invalid);
    }
}
