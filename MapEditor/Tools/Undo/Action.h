#pragma once
// IAction: one undoable change of the map.  The undo history owns its
// actions and moves them between its undo and redo lists; an action puts
// the map back (Undo) or applies its change again (Redo).

#include <cstdint>

enum EActionType : uint32_t {
    ActionClutter = 0,
    ActionTerritory = 1,
    ActionEntityAdd = 2,
    ActionEntityDelete = 3,
    ActionWaterType = 5,
    ActionWaterHeight = 6,
    ActionTerrainType = 7,
    ActionTerrainHeight = 8,
    ActionVectorAdd = 9,
    ActionVectorDelete = 10,
    ActionRoadAdd = 11,
    ActionRoadDelete = 12,
    ActionWallAdd = 13,
    ActionWallDelete = 14,
    ActionWallGateAdd = 15,
    ActionWallGateDelete = 16,
};

class IAction {
public:
    explicit IAction(uint32_t type) : m_Type(type) {}
    IAction(const IAction&) = delete;
    IAction& operator=(const IAction&) = delete;
    virtual ~IAction() = default;

    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // The entity the action names was deleted and made anew under another ID.
    virtual void ReplaceEntity(uint32_t, uint32_t) {}
    // The same for a road; roads are numbered apart from entities.
    virtual void ReplaceRoad(uint32_t, uint32_t) {}
    uint32_t GetType() const { return m_Type; }
    // The action already holds the state of this hi-res grid position.
    virtual bool Covers(int32_t, int32_t) const { return false; }

private:
    uint32_t m_Type;
};
