#include "MapEditor/Tools/Walls/WallPreview.h"

#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "MapEditor/Tools/Tool.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "TwLib/IDManager/IDManager.h"

void SWallPreview::Render() const {
    const SToolDisplay& display = GetToolDisplay();
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    if (display.ModelIDs == nullptr || types == nullptr) return;
    for (const SWallPreviewModel& model : Models) {
        if (!types->IsValidID(model.Type)) continue;
        // A piece's model carries its type's name.
        const uint32_t id = display.ModelIDs->GetIDByName(types->GetName(model.Type));
        ITool::RenderModelPreviewAt(id, model.Position.X, model.Position.Y, model.Orientation, !Invalid);
    }
}
