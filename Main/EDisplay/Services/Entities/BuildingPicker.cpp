/*
 * Finds the building under a screen point by casting the camera's ray through it. Each clump of a
 * display building has its atomics intersected with the ray, and the smallest fraction along that
 * one ray wins, across atomics and clumps alike.
 */
#include "EDisplay/Services/Entities/BuildingPicker.h"

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Clump.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

struct SBuildingPickHit {
    bool Found = false;
    float Fraction = 0.0f;
};

// Hits may come in any order: fractions 0.6, 0.3 and 0.5 leave 0.3.
bool BuildingPickKeepNearest(Kit::Atomic*, int, float fraction, const Kit::Vec3&, void* data) {
    auto* hit = static_cast<SBuildingPickHit*>(data);
    if (!hit->Found || fraction < hit->Fraction) *hit = {true, fraction};
    return true;
}

}  // namespace

uint32_t PickBuildingInClumps(const std::vector<void*>& clumps, Kit::Camera* camera, float x, float y) {
    Kit::Line ray{};
    if (camera == nullptr || camera->CalcPixelRay(&ray, {x, y}) == nullptr) return 0;
    uint32_t best = 0;
    float nearest = 0.0f;
    for (void* entry : clumps) {
        auto* clump = static_cast<Kit::Clump*>(entry);
        // A null entry gives a null view, which the cast below rejects together with views that
        // are not buildings.
        IDisplayEntityView* view = clump != nullptr ? GetDisplayEntityView(GetClumpDisplayData(clump)) : nullptr;
        if (dynamic_cast<CDisplayBuilding*>(view) == nullptr) continue;
        for (Kit::Atomic* atomic : clump->Atomics()) {
            if (atomic->GetGeometry() == nullptr) continue;
            SBuildingPickHit hit;
            atomic->ForAllIntersections(ray, &BuildingPickKeepNearest, &hit);
            // While best is 0, nearest holds no distance yet. On equal fractions the earlier hit
            // stays.
            if (hit.Found && (best == 0 || hit.Fraction < nearest)) {
                best = view->GetEntityID();
                nearest = hit.Fraction;
            }
        }
    }
    return best;
}

uint32_t PickBuildingAt(Kit::Camera* camera, float x, float y) {
    const CGlobalsLogicEx* logic = GetGlobalsLogic();
    if (logic == nullptr || logic->VisibleClumps == nullptr) return 0;
    return PickBuildingInClumps(*logic->VisibleClumps, camera, x, y);
}

}  // namespace ED
