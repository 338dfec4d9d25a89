#pragma once
// Entity placement and deletion for the editor's tools, recorded for undo:
// placement checks (the logic's rules, one castle, cathedral, marketplace
// and storehouse per player, the entity limit), snapping, and the ground
// under embedded entities (buildings and cliffs sunk into the terrain),
// which is levelled and flagged from the entity type's footprint.

#include <cstdint>
#include <functional>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Platform::Kit {
class Camera;
}
namespace EGL {
class CEntityCreator;
class CEntity;
}  // namespace EGL

// The ground an embedded entity type marks: rows of cells from a hi-res
// origin, row r and cell c at origin + (c, r).
struct SEntityFootprintCell {
    uint16_t Height = 0;
    uint8_t Flags = 0;
};
struct SEntityFootprint {
    int32_t OriginX = 0;
    int32_t OriginY = 0;
    std::vector<std::vector<SEntityFootprintCell>> Rows;
};

// The display's footprints of embedded entity types.
class IEntityFootprints {
public:
    virtual ~IEntityFootprints() = default;
    virtual bool HasFootprint(uint32_t type) = 0;
    // False when the type has none.
    virtual bool GetEntityFootprint(uint32_t type, const EGL::C2DVector& position, float orientation,
                                    SEntityFootprint& footprint) = 0;
};
// None by default: no type has a footprint then.
void SetEntityFootprints(IEntityFootprints* footprints);
IEntityFootprints* GetEntityFootprints();

// Where an embedded entity type joins its neighbours: two attach points
// and two attach directions, relative to the entity, unturned.
struct SEmbeddedAttachPoints {
    EGL::C2DVector Points[2];
    EGL::C2DVector Directions[2];
};
class IEmbeddedAttachPoints {
public:
    virtual ~IEmbeddedAttachPoints() = default;
    // False for a type that is not embedded.
    virtual bool GetAttachPoints(uint32_t type, SEmbeddedAttachPoints& points) = 0;
};
// None by default: no type is embedded then.
void SetEmbeddedAttachPoints(IEmbeddedAttachPoints* points);

// Terrain flag bit of a corner levelled for an embedded entity.
inline constexpr uint8_t kTerrainFlagEmbeddedCorner = 0x02;
// More entities than this and no more are placed.
inline constexpr int32_t kEditorEntityLimit = 0xBFFF;

bool IsValidEntity(uint32_t id);
EGL::CEntity* GetEntity(uint32_t id);
bool FillCreatorFromEntity(EGL::CEntityCreator& creator, uint32_t id);

// The height under embedded entities set in the placer's dialog; -1 none.
int32_t GetPlacementHeightOverride();
void SetPlacementHeightOverride(int32_t height);
bool HasPlacementHeightOverride();
// The height embedded entities of the type stand at: the override when one
// is set and the type has a footprint, else the terrain's at the square.
int32_t GetPlacementHeight(uint32_t type, const EGL::C2DVector& position);
// The map document's grid snapping of placed entities.
bool IsEntityGridSnappingOn();
void SetEntityGridSnappingOn(bool on);

// The new entity's identifier, or 0 when it may not stand there.  The
// caller begins the undo group.
uint32_t CreateEntityWithUndo(EGL::CEntityCreator& creator, bool placement);
bool DeleteEntityWithUndo(uint32_t id);
void ApplyEntityFootprint(const EGL::CEntityCreator& creator, bool apply);

bool CanPlaceEntity(uint32_t type, int32_t player, float x, float y, float orientation, bool placement);
bool CheckPlacementWithSnap(uint32_t type, int32_t player, EGL::C2DVector& position, float& orientation,
                            bool placement);
bool FindBuildingPosition(uint32_t type, int32_t player, EGL::C2DVector& position, float orientation);
bool CheckUniqueBuilding(uint32_t type, int32_t player);
// The ground a building type takes at the position, as rectangles of four
// corners each relative to the entity: a square of 192 about the door
// position taken through the entity's origin, and its footprint's rectangles, turned by the orientation; unless skipped,
// the ground that others take around it (not turned).  Nothing for other
// types.
void GetBuildingOutlines(const EGL::C2DVector& position, float orientation, uint32_t type, bool skipBlocked,
                         std::vector<EGL::C2DVector>& outline, std::vector<EGL::C2DVector>& blocked);
// Orientation down to whole degrees toward zero, then to a multiple of 90;
// position to the nearest square corner.
void SnapToGrid(EGL::CEntityCreator& creator);
void SnapToGrid(EGL::C2DVector& position, float& orientation);

// An embedded cliff placed beside another within 300 units joins it: the
// new entity's first attach point onto the other's second (or its second
// onto the other's first), its direction turned to the other's.  False
// (outputs unchanged) when none is near enough.
bool SnapEmbeddedEntity(uint32_t type, const EGL::C2DVector& position, float orientation,
                        EGL::C2DVector& snappedPosition, float& snappedOrientation);

// Mode 1 ceiling, 2 floor, others nearest with halves up.
struct SGridPoint {
    int32_t X = 0;
    int32_t Y = 0;
};
SGridPoint WorldToGridRounded(const EGL::C2DVector& position, int32_t mode);
SGridPoint HiResToLowRes(const SGridPoint& position, int32_t mode);

// The bit of the type's access category (modulo 32) is in the mask; false
// for an unknown type or entity.
bool IsTypeInAccessCategories(uint32_t type, uint32_t mask);
bool IsEntityInAccessCategories(uint32_t id, uint32_t mask);
// The type's props name a doodad entity; the same for an entity's type.
bool HasDoodadEntity(uint32_t type);
bool EntityHasDoodadEntity(uint32_t id);
// The entity cannot be described, or its type is not saved with the map.
bool IsMapFileDontSave(uint32_t id);
uint32_t GetGenericClimateZoneID();
// Asked before an operation that cannot be undone: true for OK.
bool ConfirmIrreversibleOperation();
void SetTerrainFlagBits(int32_t x, int32_t y, uint8_t bits, bool set);

// The display's pickers of what its models do not answer for: the
// building, then the tree at a screen point (0: none).
class IEntityScreenPickers {
public:
    virtual ~IEntityScreenPickers() = default;
    virtual uint32_t PickBuilding(int32_t x, int32_t y) = 0;
    virtual uint32_t PickTree(int32_t x, int32_t y) = 0;
};
// None by default: the models, then the display's buildings and trees are
// picked then.
void SetEntityScreenPickers(IEntityScreenPickers* pickers);

// The entity whose model lies under the screen point of the camera's view,
// else the display's building there, else its tree (0: none, or no
// camera); the one under the mouse in the main view.
uint32_t PickEntityAt(Platform::Kit::Camera* camera, int32_t x, int32_t y);
uint32_t PickEntityUnderMouse();
// Lets the picker that the picks use go (it is made again when needed).
void ReleaseEntityPicker();

// A line from the ground (2000 off the map) up or down to the point, in
// the colour, or without one red when the point lies below the ground and
// blue otherwise.  Answers the colour drawn, 0 when nothing was.
uint32_t DrawHeightMarker(float x, float y, float z, const uint32_t* colour = nullptr);

// Over the limit: false, and the warning (once per crossing).
bool CheckEntityLimit();
bool CheckEntityLimitFor(int32_t entityCount);
// The warning's box; the editor's message box by default.
void SetEntityLimitWarning(std::function<void()> warning);
