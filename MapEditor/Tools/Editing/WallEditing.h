#pragma once
// The wall tools' changes, recorded for undo: each built wall, deleted
// segment, built gate and deleted gate is a group of its own (the
// operation begins it).  Deleting describes the piece as a plan first, so
// that an undo can build it again; building records the entities that
// gave way to the new pieces (flowers and the like) as deleted, so that an
// undo brings them back.

#include <cstdint>

namespace EGL {
class CWallPlan;
class CWallGatePlan;
}  // namespace EGL

// True when the wall manager built the wall.
bool CreateWallWithUndo(EGL::CWallPlan& plan);
// False for 0; otherwise the entity facade's answer.  A segment the wall
// manager cannot describe is deleted all the same, unrecorded.
bool DeleteWallWithUndo(uint32_t segment);
// True when a gate was built.
bool CreateWallGateWithUndo(EGL::CWallGatePlan& plan);
bool DeleteWallGateWithUndo(uint32_t gate);

// The entity exists and is a plain wall segment.
bool IsWallSegmentEntity(uint32_t id);
// The entity exists and is a wall gate (by its class, else by its type).
bool IsWallGateEntity(uint32_t id);

// A wall segment or a gate deleted with undo (as the two above); false for
// anything else.
bool DeleteWallPieceWithUndo(uint32_t id);
