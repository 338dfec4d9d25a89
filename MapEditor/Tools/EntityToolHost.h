#pragma once
// What the entity placer and the entity selection tool share: the editor
// around them (its current player, the view's mouse capture, the property
// dialogs, the camera), reached through hooks the program sets at start-up
// because the document and the dialogs sit above the tools; and the fitting
// of an entity's place as both tools preview and place it.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {
class CEntityProps;
}

struct SEntityToolHost {
    // The 3D view takes or lets go of the mouse (nothing without a hook).
    std::function<void(bool capture)> CaptureMouse;
    // The property dialog of one entity, or the common one of several.
    std::function<void(const std::vector<uint32_t>& ids)> OpenProperties;
    // The pixel of a world point in the view; without a hook the camera
    // manager's render camera answers.
    std::function<bool(float x, float y, float z, float& sx, float& sy)> WorldToScreen;
};
SEntityToolHost& GetEntityToolHost();

// The editor's current player, as every tool asks it (`GetToolPlayer`).
int32_t EntityToolCurrentPlayer();
void EntityToolCaptureMouse(bool capture);
void EntityToolOpenProperties(const std::vector<uint32_t>& ids);
bool EntityToolWorldToScreen(float x, float y, float z, float& sx, float& sy);
// The camera's first behaviour, without a blend, looks at the map point
// from (x, y, 2000).
void EntityToolShowOnCamera(float x, float y);

// The open map's properties of the entity type; null for an unknown type.
const EGL::CEntityProps* EntityTypeProps(uint32_t type);

// The display model the type shows in the map's climate zone (its first
// model when the zone has none of its own); 0 for an unknown type.
uint32_t EntityTypePreviewModel(uint32_t type);
// A type whose model marks the ground under it (cliffs and the like).
bool IsEmbeddedEntityType(uint32_t type);
// An entity type of access category 14, shown by the tree display.
bool IsSpeedTreeType(uint32_t type);

// The editor option AlignToGrid: the placement's grid snapping follows it.
bool EntityToolAlignsToGrid();

// Where an entity of the type would go near a point: an embedded type
// joins its neighbours, a building snaps as the logic's GUI snaps it, then
// the grid alignment and the placement check.  The position and angle are
// corrected in place; the answer is whether the place is valid.
bool FitEntityPlacement(uint32_t type, int32_t player, EGL::C2DVector& position, float& angle, bool placement);

// One previewed entity: its type and model, where and how it stands, and
// whether it may stand there (drawn tinted when not).
struct SEntityToolPreview {
    uint32_t Type = 0;
    uint32_t Model = 0;
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float Angle = 0.0f;
    float Scale = 1.0f;
    bool Valid = false;
    // A wall segment's half length: the display stretches and bends the
    // segment's model over it (0: any other piece).
    float HalfLength = 0.0f;
    // A building's ground, four corners a rectangle relative to (X, Y): the
    // square before its door and its footprint; the ground others take
    // around it (EntityToolOutlines).
    std::vector<EGL::C2DVector> Outline, Taken;
};
// The models, then the buildings' outlines.
void RenderEntityToolPreviews(const std::vector<SEntityToolPreview>& previews);
