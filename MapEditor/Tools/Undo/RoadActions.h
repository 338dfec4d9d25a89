/*
 * Keeps a road's description beside its ID, so the road can be deleted and rebuilt repeatedly. The
 * two final classes map Undo and Redo onto the same pair of helpers in opposite order. After a
 * rebuild, the new ID travels through the history to ReplaceRoad.
 */
#pragma once
// The undo actions of roads: one built (Undo deletes it) or one deleted
// (Undo builds it anew from its description, under a new identifier).

#include <cstdint>

#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "MapEditor/Tools/Undo/Action.h"

class CActionRoad : public IAction {
public:
    uint32_t GetRoadID() const { return m_RoadID; }
    // The history offers each replacement to all its actions; 7 becoming 12 changes only those
    // holding 7.
    void ReplaceRoad(uint32_t oldID, uint32_t newID) override {
        if (m_RoadID == oldID) m_RoadID = newID;
    }

protected:
    CActionRoad(uint32_t type, uint32_t roadID, const EGL::CRoadCreator& creator)
        : IAction(type), m_RoadID(roadID), m_Creator(creator) {}
    void DeleteRoad();
    void CreateRoad();

private:
    uint32_t m_RoadID;
    // A copy, independent of the caller's object.
    EGL::CRoadCreator m_Creator;
};

class CActionRoadAdd final : public CActionRoad {
public:
    CActionRoadAdd(uint32_t roadID, const EGL::CRoadCreator& creator) : CActionRoad(ActionRoadAdd, roadID, creator) {}
    void Undo() override { DeleteRoad(); }
    void Redo() override { CreateRoad(); }
};

class CActionRoadDelete final : public CActionRoad {
public:
    CActionRoadDelete(uint32_t roadID, const EGL::CRoadCreator& creator)
        : CActionRoad(ActionRoadDelete, roadID, creator) {}
    void Undo() override { CreateRoad(); }
    void Redo() override { DeleteRoad(); }
};
