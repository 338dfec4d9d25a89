#pragma once
// The wall tools' preview: the models of the planned pieces (entity types
// at map positions with their orientations), drawn tinted while the plan
// is invalid, each at the terrain height of its square.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

struct SWallPreviewModel {
    uint32_t Type = 0;
    EGL::C2DVector Position;
    float Orientation = 0.0f;  // radians
};

struct SWallPreview {
    std::vector<SWallPreviewModel> Models;
    bool Invalid = false;

    void Clear() { Models.clear(); }
    // Each model by its type's model.
    void Render() const;
};
