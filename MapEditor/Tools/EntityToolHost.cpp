/*
 * Serves the entity tools with what lies outside them: type properties from the game logic, the
 * view's hooks, the camera and the placement rules. Type questions go through EntityTypeProps,
 * which looks the properties up afresh on each call, so a missing logic or unknown type ends in
 * null, 0 or false. FitEntityPlacement corrects a place step by step before the final check, and
 * RenderEntityToolPreviews draws the result.
 */
#include "MapEditor/Tools/EntityToolHost.h"

#include "Camera/Manager/CameraManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/EntitiesProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/EntityToolOutlines.h"
#include "MapEditor/Tools/Tool.h"

namespace {

constexpr uint32_t kEntityToolSpeedTreeCategory = 14;
constexpr float kEntityToolCameraHeight = 2000.0f;

}  // namespace

const EGL::CEntityProps* EntityTypeProps(uint32_t type) {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const EGL::CEntitiesProps* props = logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    return props != nullptr ? props->GetProps(type) : nullptr;
}

SEntityToolHost& GetEntityToolHost() {
    static SEntityToolHost host;
    return host;
}

int32_t EntityToolCurrentPlayer() { return GetToolPlayer(); }

void EntityToolCaptureMouse(bool capture) {
    const SEntityToolHost& host = GetEntityToolHost();
    // An empty std::function throws when called, so an unset hook has to be tested first.
    if (host.CaptureMouse) host.CaptureMouse(capture);
}

void EntityToolOpenProperties(const std::vector<uint32_t>& ids) {
    const SEntityToolHost& host = GetEntityToolHost();
    if (host.OpenProperties && !ids.empty()) host.OpenProperties(ids);
}

bool EntityToolWorldToScreen(float x, float y, float z, float& sx, float& sy) {
    const SEntityToolHost& host = GetEntityToolHost();
    // A hook that is set has the last word: when it returns false the camera manager isn't asked
    // as well.
    if (host.WorldToScreen) return host.WorldToScreen(x, y, z, sx, sy);
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    return camera != nullptr && camera->WorldToScreen(x, y, z, sx, sy);
}

void EntityToolShowOnCamera(float x, float y) {
    ECam::CCameraManager* camera = ECam::GetCameraManager();
    if (camera == nullptr) return;
    camera->SwitchBehaviour(ECam::SlotStrategy, 0.0f);
    camera->SetPositionAndLookAt(x, y, kEntityToolCameraHeight, x, y, kEntityToolCameraHeight);
}

uint32_t EntityTypePreviewModel(uint32_t type) {
    const EGL::CEntityProps* props = EntityTypeProps(type);
    if (props == nullptr) return 0;
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    const uint32_t zone = logic != nullptr ? logic->GetClimateZone() : 0;
    // A zone without models of its own falls back to the type's model at index 0.
    if (props->HasModelsForClimateZone(zone)) return props->ChooseModelForClimateZone(zone);
    return props->GetModelAt(0);
}

bool IsEmbeddedEntityType(uint32_t type) {
    IEntityFootprints* footprints = GetEntityFootprints();
    return footprints != nullptr && footprints->HasFootprint(type);
}

bool IsSpeedTreeType(uint32_t type) {
    const EGL::CEntityProps* props = EntityTypeProps(type);
    return props != nullptr && props->AccessCategory == kEntityToolSpeedTreeCategory;
}

bool EntityToolAlignsToGrid() {
    const bool on = GetConfigManager().Get(ConfigAlignToGrid) != 0;
    // Asking for the option also hands it to the grid snapping, so a changed setting takes effect
    // at the next call.
    SetEntityGridSnappingOn(on);
    return on;
}

bool FitEntityPlacement(uint32_t type, int32_t player, EGL::C2DVector& position, float& angle, bool placement) {
    // Called for its side effect alone: the snapping switch must match the option before the
    // placement check below.
    EntityToolAlignsToGrid();
    // The position and angle go in as the wish and come back as the result, so the building step
    // below starts from the joined place.
    if (IsEmbeddedEntityType(type)) SnapEmbeddedEntity(type, position, angle, position, angle);
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    EGL::IGUIInterface* gui = logic != nullptr ? logic->GetGUIInterface() : nullptr;
    if (gui != nullptr && gui->IsBuildingType(type)) {
        // The road snap writes to locals, so a failed snap leaves the caller's position and angle
        // as they were.
        float x = 0.0f, y = 0.0f, snapped = 0.0f;
        if (gui->SnapBuildingToRoad(type, position.X, position.Y, angle, x, y, snapped, -1.0f)) {
            position = EGL::C2DVector(x, y);
            angle = snapped;
        }
    }
    return CheckPlacementWithSnap(type, player, position, angle, placement);
}

void RenderEntityToolPreviews(const std::vector<SEntityToolPreview>& previews) {
    for (const SEntityToolPreview& preview : previews) {
        ITool::RenderModelPreview(preview.Model, preview.X, preview.Y, preview.Z, preview.Angle, preview.Valid);
    }
    // One call takes the whole list, because Draw starts by clearing its lines and a call per
    // preview would keep only the last one's.
    GetEntityToolOutlines().Draw(previews);
}
