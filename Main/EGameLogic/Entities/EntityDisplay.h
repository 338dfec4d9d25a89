#pragma once
// EGL::IEntityDisplay: the display's view of an entity.

#include <cstdint>

namespace EGL {

class ISlot;

class IEntityDisplay {
public:
    virtual ~IEntityDisplay() = default;

    virtual bool HasPlayerDependentModel() const { return false; }
    virtual uint32_t GetModelForPlayer(int32_t /*player*/) const { return 0; }
    // The display slot the entity's behaviour of that entry index
    // registered; null outside the type's slots and for none.
    virtual ISlot* GetTypeSlotValue(uint32_t index) const = 0;
    virtual void GetIDs(uint32_t& id, uint32_t& entityType, uint32_t& model, float& x, float& y) const = 0;
    virtual void GetIdentity(uint32_t& entityType, uint32_t& id, int32_t& player, uint32_t& model) const = 0;
    // The models shown beside the entity's own (a pushed cart, say; 0: none).
    virtual void GetSlaveModels(uint32_t& first, uint32_t& second) const { first = second = 0; }
    virtual void GetPlacement(float& x, float& y, float& relativeHeight, float& orientation, float& scale,
                              uint8_t& flags) = 0;
    virtual bool IsDoNotExecute() const = 0;
    virtual uint32_t GetAccessCategoryMask() const = 0;
    virtual uint32_t GetLeaderSoldierID(uint32_t /*index*/) const { return 0; }
    virtual uint32_t GetLeaderSoldierCount() const { return 0; }
    virtual bool IsVisible() const = 0;
    virtual void* QueryDisplayPart(uint32_t /*partId*/) { return nullptr; }
};

}  // namespace EGL
