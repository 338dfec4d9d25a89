#pragma once
// The movement slaves: a settler's movement that also carries its first
// slave model along.
//
// ED::CMovementBehaviorSlaveStatic puts the slave where the settler stands
// (a static slave on the settler's frame, any other placed like the
// settler).  ED::CMovementBehaviorSlaveCart tows a cart: the cart hangs at
// the settler's hitch (node 802 on both models) and turns after the
// settler by the props' rule, so it swings wide round corners; a second
// slave rides on the cart's node 810.

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/MovementBehavior.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

class CDisplaySettlerWithSlave;
class CMovementBehaviorSlaveCartProps;

// The node's position in the clump's model space (false: no such node).
bool NodeModelPosition(Platform::Kit::Clump* clump, int32_t node, Platform::Kit::Vec3& position);
// The node's world position, the clump's own without the node (false: no
// clump).
bool NodeWorldPosition(Platform::Kit::Clump* clump, int32_t node, Platform::Kit::Vec3& position);

class CMovementBehaviorSlaveStatic : public CDisplayBehaviorMovement {
public:
    static constexpr uint32_t kClassId = 0xB4174B65u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;

protected:
    CDisplaySettlerWithSlave* m_Settler = nullptr;
};

class CMovementBehaviorSlaveCart : public CMovementBehaviorSlaveStatic {
public:
    static constexpr uint32_t kClassId = 0xD0C6B2A5u;
    static constexpr int32_t kHitchNode = 802;
    static constexpr int32_t kSecondSlaveNode = 810;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Hangs the cart at the settler's hitch, turned like the settler.
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;

    const SLogicPlacement& GetCartPlacement() const { return m_Cart; }

private:
    // The cart's hitch in its model space (false: no visible cart or node).
    bool FetchCartHitch();
    // Places the cart, then the second slave on it.
    void PlaceSlaves(bool matchHitch);

    SLogicPlacement m_PreviousMaster;
    SLogicPlacement m_Cart;
    Platform::Kit::Vec3 m_MasterHitch{0.0f, 0.0f, 0.0f};
    Platform::Kit::Vec3 m_CartHitch{0.0f, 0.0f, 0.0f};
    bool m_HasCartHitch = false;
    const CMovementBehaviorSlaveCartProps* m_CartProps = nullptr;
};

}  // namespace ED
