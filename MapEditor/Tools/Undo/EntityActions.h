#pragma once
// The undo actions of entities: one placed (Undo deletes it) or one deleted
// (Undo makes it anew from its description).  An entity made anew gets a
// new identifier, which every action of the history then takes over.

#include <cstdint>

#include "EGameLogic/Entities/EntityCreator.h"
#include "MapEditor/Tools/Undo/Action.h"

class CActionEntity : public IAction {
public:
    uint32_t GetEntityID() const { return m_EntityID; }
    const EGL::CEntityCreator& GetCreator() const { return m_Creator; }
    void ReplaceEntity(uint32_t oldID, uint32_t newID) override {
        if (m_EntityID == oldID) m_EntityID = newID;
    }

protected:
    CActionEntity(uint32_t type, uint32_t entityID, const EGL::CEntityCreator& creator)
        : IAction(type), m_EntityID(entityID), m_Creator(creator) {}
    void DeleteEntity();
    void CreateEntity();

private:
    uint32_t m_EntityID;
    EGL::CEntityCreator m_Creator;
};

class CActionEntityAdd final : public CActionEntity {
public:
    CActionEntityAdd(uint32_t entityID, const EGL::CEntityCreator& creator)
        : CActionEntity(ActionEntityAdd, entityID, creator) {}
    void Undo() override { DeleteEntity(); }
    void Redo() override { CreateEntity(); }
};

class CActionEntityDelete final : public CActionEntity {
public:
    CActionEntityDelete(uint32_t entityID, const EGL::CEntityCreator& creator)
        : CActionEntity(ActionEntityDelete, entityID, creator) {}
    void Undo() override { CreateEntity(); }
    void Redo() override { DeleteEntity(); }
};
