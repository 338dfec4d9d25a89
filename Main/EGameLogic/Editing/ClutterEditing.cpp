/*
 * Passes clutter edits on to the region array of the current game logic. Each call looks the array
 * up afresh through Regions() and holds no pointer between calls, so it follows a change of logic.
 * When there is no array the call does nothing, and containers meant for results stay as the
 * caller passed them.
 */
#include "EGameLogic/Editing/ClutterEditing.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Landscape/ClutterRegions.h"

namespace EGL {

namespace {

// Null if the logic, its clutter part or the part's regions are absent, so callers need a single
// test.
CClutterRegionArray* Regions() {
    CGameLogic* logic = GetGameLogic();
    IClutterRegionArray* part = logic != nullptr ? logic->GetClutterRegionArray() : nullptr;
    return part != nullptr ? part->GetRegions() : nullptr;
}

}  // namespace

void CClutterEditing::AddClutter(uint32_t type, const C2DVector& first, const C2DVector& second, float amount,
                                 uint32_t argb) {
    // A non-null result also proves that the game logic exists, which is why GetGameLogic() is
    // used below without a test. The random number is drawn only when there are regions to receive
    // it.
    if (CClutterRegionArray* regions = Regions()) {
        regions->AddClutterInRect(type, first, second, amount, argb, GetGameLogic()->GetRandom16("AddClutter"));
    }
}

void CClutterEditing::RemoveClutter(const C2DVector& first, const C2DVector& second, int32_t mode) {
    if (CClutterRegionArray* regions = Regions()) regions->RemoveClutter(first, second, mode);
}

void CClutterEditing::CollectRegions(const C2DVector& first, const C2DVector& second,
                                     std::vector<CClutterRegion>& regions) {
    if (const CClutterRegionArray* array = Regions()) array->CollectRegionsInRect(first, second, regions);
}

void CClutterEditing::CopyFromRegions(const C2DVector& position, float radius,
                                      const std::vector<CClutterRegion>& sources) {
    if (CClutterRegionArray* regions = Regions()) regions->PasteRegions(position, radius, sources);
}

void CClutterEditing::CopyFromRegion(const C2DVector& position, float radius, const CClutterRegion& source) {
    if (CClutterRegionArray* regions = Regions()) regions->PasteRegion(position, radius, source);
}

void CClutterEditing::BeginUndoStep() {
    if (CClutterRegionArray* regions = Regions()) regions->BeginUndoStep();
}

void CClutterEditing::UndoLastStep() {
    if (CClutterRegionArray* regions = Regions()) regions->UndoLastStep();
}

// Undoes through the same method as UndoLastStep but hands it the caller's map, in the form that
// RedoStep takes. Without regions the map is left as it was, so old content in it would remain.
void CClutterEditing::UndoLastStepForRedo(std::map<uint32_t, CClutterRegion>& redo) {
    if (CClutterRegionArray* regions = Regions()) regions->UndoLastStep(&redo);
}

void CClutterEditing::RedoStep(const std::map<uint32_t, CClutterRegion>& regions) {
    if (CClutterRegionArray* array = Regions()) array->RedoStep(regions);
}

void CClutterEditing::ClearUndoSteps() {
    if (CClutterRegionArray* regions = Regions()) regions->ClearUndoSteps();
}

void CClutterEditing::DropOldestUndoStep() {
    if (CClutterRegionArray* regions = Regions()) regions->DropOldestUndoStep();
}

}  // namespace EGL
