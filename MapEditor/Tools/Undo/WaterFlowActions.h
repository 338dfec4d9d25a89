#pragma once
// The undo actions of the water-vector tool: a flow direction stored at a
// hi-res position (Undo removes it) or removed from there (Undo stores it
// again); the flow of the map is recomputed after each.  A direction put
// back takes its old place among its region's directions, so that the flow
// summed over them comes out as it was.

#include <cstddef>
#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Tools/Undo/Action.h"

class CActionVector : public IAction {
public:
    int32_t GetX() const { return m_X; }
    int32_t GetY() const { return m_Y; }
    const EGL::C2DVector& GetDirection() const { return m_Direction; }

protected:
    CActionVector(uint32_t type, int32_t x, int32_t y, const EGL::C2DVector& direction, size_t place)
        : IAction(type), m_X(x), m_Y(y), m_Direction(direction), m_Place(place) {}
    void AddDirection();
    void RemoveDirection();

private:
    int32_t m_X;
    int32_t m_Y;
    EGL::C2DVector m_Direction;
    size_t m_Place;
};

class CActionVectorAdd final : public CActionVector {
public:
    // A direction just added (at the end of its region's list).
    CActionVectorAdd(int32_t x, int32_t y, const EGL::C2DVector& direction)
        : CActionVector(ActionVectorAdd, x, y, direction, SIZE_MAX) {}
    void Undo() override { RemoveDirection(); }
    void Redo() override { AddDirection(); }
};

class CActionVectorDelete final : public CActionVector {
public:
    // A direction just removed from the place in its region's list.
    CActionVectorDelete(int32_t x, int32_t y, const EGL::C2DVector& direction, size_t place)
        : CActionVector(ActionVectorDelete, x, y, direction, place) {}
    void Undo() override { AddDirection(); }
    void Redo() override { RemoveDirection(); }
};
