#pragma once
// The wall tools' preview: the models of the planned pieces (entity types
// at map positions with their orientations), tinted while the plan is
// invalid, each at the terrain height of its square.  Shown is handed to
// the display's entity preview where it can show them; Render draws the
// tool models only where it cannot.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

struct SWallPreviewModel {
    uint32_t Type = 0;
    EGL::C2DVector Position;
    float Orientation = 0.0f;  // radians
    // A segment's half length (0 for a turret or a gate).
    float HalfLength = 0.0f;
};

struct SWallPreview {
    std::vector<SWallPreviewModel> Models;
    bool Invalid = false;
    bool ShownInDisplay = false;

    // The models taken away, from the display too.
    void Clear();
    // The models as they stand now, to the display.
    void Show();
    // Each model by its type's model, unless the display shows them.
    void Render() const;
};
