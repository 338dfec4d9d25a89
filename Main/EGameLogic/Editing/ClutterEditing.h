#pragma once
// EGL::IClutterEditing: the editor's door to the clutter of the map (the
// grass and small plants of the terrain).  Every operation forwards to the
// game logic's clutter regions; without them it does nothing.  Brushes are
// given as the two corners of their square: the circle of centre
// (first + second) / 2 and radius (second.x - first.x) / 2.

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CClutterRegion;

class IClutterEditing {
public:
    virtual ~IClutterEditing() = default;
    // Clutter of the type scattered over the brush's circle with the
    // density and colour (0xAARRGGBB); every touched region is saved for
    // undo first.
    virtual void AddClutter(uint32_t type, const C2DVector& first, const C2DVector& second, float amount,
                            uint32_t argb) = 0;
    // Mode 0: the items inside the circle go; 1: inside the rectangle; 2:
    // outside the circle, in every region; any other mode nothing.
    virtual void RemoveClutter(const C2DVector& first, const C2DVector& second, int32_t mode) = 0;
    // Appends a copy of every region whose rectangle meets the corners'.
    virtual void CollectRegions(const C2DVector& first, const C2DVector& second,
                                std::vector<CClutterRegion>& regions) = 0;
    virtual void CopyFromRegions(const C2DVector& position, float radius, const std::vector<CClutterRegion>& sources) = 0;
    virtual void CopyFromRegion(const C2DVector& position, float radius, const CClutterRegion& source) = 0;
    virtual void BeginUndoStep() = 0;
    virtual void UndoLastStep() = 0;
    // The same, keeping what the undo replaced for RedoStep.
    virtual void UndoLastStepForRedo(std::map<uint32_t, CClutterRegion>& redo) = 0;
    // Puts back what an undo replaced, saved as a new undo step.
    virtual void RedoStep(const std::map<uint32_t, CClutterRegion>& regions) = 0;
    virtual void ClearUndoSteps() = 0;
    virtual void DropOldestUndoStep() = 0;
};

class CClutterEditing final : public IClutterEditing {
public:
    void AddClutter(uint32_t type, const C2DVector& first, const C2DVector& second, float amount,
                    uint32_t argb) override;
    void RemoveClutter(const C2DVector& first, const C2DVector& second, int32_t mode) override;
    void CollectRegions(const C2DVector& first, const C2DVector& second, std::vector<CClutterRegion>& regions) override;
    void CopyFromRegions(const C2DVector& position, float radius, const std::vector<CClutterRegion>& sources) override;
    void CopyFromRegion(const C2DVector& position, float radius, const CClutterRegion& source) override;
    void BeginUndoStep() override;
    void UndoLastStep() override;
    void UndoLastStepForRedo(std::map<uint32_t, CClutterRegion>& redo) override;
    void RedoStep(const std::map<uint32_t, CClutterRegion>& regions) override;
    void ClearUndoSteps() override;
    void DropOldestUndoStep() override;
};

}  // namespace EGL
