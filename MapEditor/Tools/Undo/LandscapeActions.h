#pragma once
// The undo actions of the landscape: terrain and water types of low-res
// cells, rectangles of terrain heights (hi-res) and water heights
// (low-res), and the clutter's saved states.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "MapEditor/Tools/Undo/Action.h"

namespace EGL {
class CClutterRegion;
}

// A type of one low-res cell, of the terrain or of the water.
class CActionCellType : public IAction {
public:
    CActionCellType(uint32_t type, uint32_t oldType, uint32_t newType, int32_t x, int32_t y)
        : IAction(type), m_OldType(oldType), m_NewType(newType), m_X(x), m_Y(y) {}
    void Undo() override { Set(m_OldType); }
    void Redo() override { Set(m_NewType); }
    uint32_t GetOldType() const { return m_OldType; }
    uint32_t GetNewType() const { return m_NewType; }

protected:
    virtual void Set(uint32_t type) = 0;
    int32_t X() const { return m_X; }
    int32_t Y() const { return m_Y; }

private:
    uint32_t m_OldType;
    uint32_t m_NewType;
    int32_t m_X;
    int32_t m_Y;
};

class CActionTerrainType final : public CActionCellType {
public:
    CActionTerrainType(uint32_t oldType, uint32_t newType, int32_t x, int32_t y)
        : CActionCellType(ActionTerrainType, oldType, newType, x, y) {}

protected:
    // Also widens the history's dirty area, so the blocking follows.
    void Set(uint32_t type) override;
};

class CActionWaterType final : public CActionCellType {
public:
    CActionWaterType(uint32_t oldType, uint32_t newType, int32_t x, int32_t y)
        : CActionCellType(ActionWaterType, oldType, newType, x, y) {}

protected:
    void Set(uint32_t type) override;
};

// A rectangle of heights saved row by row; Undo and Redo swap the saved
// heights with the map's, so each is the other's inverse.
class CActionHeightRect : public IAction {
public:
    int32_t GetMinX() const { return m_MinX; }
    int32_t GetMinY() const { return m_MinY; }
    int32_t GetMaxX() const { return m_MaxX; }
    int32_t GetMaxY() const { return m_MaxY; }
    size_t GetSavedCount() const { return m_Heights.size(); }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

protected:
    explicit CActionHeightRect(uint32_t type) : IAction(type) {}
    // Clamps the rectangle to the grid of the given size and reads it.
    void Save(int32_t sizeX, int32_t sizeY);
    virtual int32_t Read(int32_t x, int32_t y) = 0;
    // The whole rectangle (inside the grid), row by row from the bottom;
    // by default one Read a position.
    virtual void ReadRect(uint16_t* heights);
    virtual void Write(int32_t x, int32_t y, int32_t height) = 0;
    virtual void Rebuild() = 0;

    int32_t m_MinX = 0, m_MinY = 0, m_MaxX = -1, m_MaxY = -1;

private:
    void Swap();
    // The grid's 16-bit heights (half the memory of wider values, and
    // half the time to copy: a stroke's first dab makes one).
    std::vector<uint16_t> m_Heights;
};

class CActionTerrainHeight final : public CActionHeightRect {
public:
    // The hi-res rectangle around (x, y) of side 'size', on multiples of 4.
    CActionTerrainHeight(int32_t x, int32_t y, uint32_t size);
    bool Covers(int32_t x, int32_t y) const override;

protected:
    int32_t Read(int32_t x, int32_t y) override;
    // Straight from the map's hi-res grid: a dab's first height saves a
    // rectangle of 129 x 129.
    void ReadRect(uint16_t* heights) override;
    void Write(int32_t x, int32_t y, int32_t height) override;
    void Rebuild() override;
};

class CActionWaterHeight final : public CActionHeightRect {
public:
    // The low-res rectangle around (x, y) of side 'size'.
    CActionWaterHeight(int32_t x, int32_t y, uint32_t size);
    // For a hi-res position.
    bool Covers(int32_t x, int32_t y) const override;

protected:
    int32_t Read(int32_t x, int32_t y) override;
    void Write(int32_t x, int32_t y, int32_t height) override;
    void Rebuild() override;
};

// Stands for the clutter state saved before a clutter change: Undo brings
// the newest saved state back (and uses it up), keeping the clutter it
// replaced; Redo puts that back, saving the state before it anew, so that
// the action holds a state again.  An action whose state is used up leaves
// the clutter alone instead of taking an older change's state.
class CActionClutter final : public IAction {
public:
    CActionClutter();
    ~CActionClutter() override;
    void Undo() override;
    void Redo() override;
    bool HoldsState() const { return m_HoldsState; }

private:
    bool m_HoldsState = true;
    // The clutter regions the undo replaced, by index.
    std::unique_ptr<std::map<uint32_t, EGL::CClutterRegion>> m_Redo;
};
