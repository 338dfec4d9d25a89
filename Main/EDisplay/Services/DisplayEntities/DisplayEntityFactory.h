#pragma once
// ED::CDisplayEntityFactory: makes the display entities the visible-entity
// manager asks for: the class the type's display props name, through the
// class factory, attached to its logic entity with its behaviors, its
// model and their initialisation, in that order.

#include <cstdint>
#include <memory>

#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"

namespace ED {

class CEntity;

class CDisplayEntityFactory final : public IDisplayEntityFactory {
public:
    explicit CDisplayEntityFactory(SEntityDisplayContext context) : m_Context(std::move(context)) {}

    // Null when the class is not registered or makes no display entity.
    std::unique_ptr<IVisibleDisplayEntity> CreateDisplayEntity(uint32_t displayClass,
                                                               EGL::IEntityDisplay& entity) override;
    // The class and the models of the type's display props; false for a
    // type without props or without a class.
    bool GetTypeDisplay(uint32_t type, SEntityTypeDisplay& out) const override;
    bool GetTypeTree(uint32_t type, uint32_t& model, uint32_t& colorSet) const override;
    uint32_t GetTypeCount() const override;
    CLoadedModel* GetTypeModel(uint32_t type, uint32_t& colorSet) const override;
    CLoadedModel* GetDisplayModel(uint32_t model) const override;
    // The entities it made see the new player through their context.
    void SetViewingPlayer(int32_t player) override { m_Context.ViewingPlayer = player; }

    SEntityDisplayContext& GetContext() { return m_Context; }

private:
    SEntityDisplayContext m_Context;
};

}  // namespace ED
