/*
 * Moves a settler's slave models after the settler itself has moved. Both update methods let
 * MoveEntity go first and do nothing more when it returns false. The static variant then copies
 * the settler's placement or frame position to the slave. The cart variant works backwards from
 * the hitch: it turns the cart, then sets the cart's origin so that its rotated hitch falls on the
 * settler's. The cart's placement and the settler's previous one carry over between updates, so
 * Init has to fill them before the first update.
 */
#include "EDisplay/Services/Behaviours/MovementSlaveBehaviors.h"

#include <cmath>

#include "EDisplay/Props/CartBehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Behaviours/CartFollow.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

// Degrees in a radian. Placements hold radians while CartFollowOrientation takes and returns
// degrees, so the cart update multiplies on the way in and divides on the way out.
constexpr float kSlaveCartDegrees = 57.29578f;

// Turns counterclockwise about z and keeps the height: (1, 0, 5) by a quarter turn becomes (0, 1,
// 5).
Kit::Vec3 SlaveCartRotateZ(const Kit::Vec3& v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return Kit::Vec3{c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// Without props a cart turns by the sets' defaults.
const CMovementBehaviorSlaveCartProps& SlaveCartNoProps() {
    static const CMovementBehaviorSlaveCartProps props;
    return props;
}

}  // namespace

// Climbs from the node to the root, applying each frame's own matrix but not the root's, so the
// result does not depend on where the clump stands. On failure the position is left untouched.
bool NodeModelPosition(Kit::Clump* clump, int32_t node, Kit::Vec3& position) {
    Kit::Frame* root = clump != nullptr ? clump->GetFrame() : nullptr;
    Kit::Frame* frame = FindNodeFrame(clump, node);
    if (root == nullptr || frame == nullptr) return false;
    Kit::Vec3 at{0.0f, 0.0f, 0.0f};
    for (Kit::Frame* f = frame; f != nullptr && f != root; f = f->GetParent()) {
        Kit::Vec3 moved;
        Kit::V3dTransformPoint(&moved, at, *f->GetMatrix());
        at = moved;
    }
    position = at;
    return true;
}

bool NodeWorldPosition(Kit::Clump* clump, int32_t node, Kit::Vec3& position) {
    if (clump == nullptr || clump->GetFrame() == nullptr) return false;
    Kit::Frame* frame = FindNodeFrame(clump, node);
    position = (frame != nullptr ? frame : clump->GetFrame())->GetLTM()->pos;
    return true;
}

// For an entity of another class the settler stays null; updates then still move the entity but
// place no slave.
void CMovementBehaviorSlaveStatic::Init(CEntity* entity, const CBehaviorProps* props) {
    CDisplayBehaviorMovement::Init(entity, props);
    m_Settler = dynamic_cast<CDisplaySettlerWithSlave*>(entity);
}

void CMovementBehaviorSlaveStatic::UpdateWithinTurn(uint32_t turn, float time) {
    if (!MoveEntity(turn, time) || m_Settler == nullptr || !m_Settler->IsSlaveVisible()) return;
    Kit::Clump* slave = m_Settler->GetSlaveClump(false);
    if (slave == nullptr || slave->GetFrame() == nullptr) return;
    if (!m_Settler->IsStaticSlave()) {
        m_Settler->SetPlacement(m_Placement, slave, Kit::Vec3{0.0f, 0.0f, 0.0f}, false, 0.0f);
        return;
    }
    Kit::Clump* main = m_Settler->GetMainClump();
    if (main == nullptr || main->GetFrame() == nullptr) return;
    // Copies only the position, so the slave keeps its own rotation, unlike the non-static case,
    // which gets the whole placement. The matrix is written directly, hence the UpdateObjects call
    // after it.
    slave->GetFrame()->GetMatrix()->pos = main->GetFrame()->GetLTM()->pos;
    slave->GetFrame()->UpdateObjects();
}

// The base Init runs first because FetchCartHitch needs m_Settler. Without a cart hitch the cart
// simply starts at the settler's placement.
void CMovementBehaviorSlaveCart::Init(CEntity* entity, const CBehaviorProps* props) {
    CMovementBehaviorSlaveStatic::Init(entity, props);
    if (m_Entity != nullptr) {
        m_Entity->GetLogicPlacement(m_PreviousMaster);
        m_Cart = m_PreviousMaster;
        NodeWorldPosition(m_Entity->GetMainClump(), kHitchNode, m_MasterHitch);
    }
    if (FetchCartHitch()) {
        const Kit::Vec3 turned = SlaveCartRotateZ(m_CartHitch, m_PreviousMaster.Orientation);
        // With the settler's hitch at (100, 50), the cart's at (10, 0) in its model and no
        // rotation, the cart's origin lands at (90, 50).
        m_Cart.X = m_MasterHitch.x - turned.x;
        m_Cart.Y = m_MasterHitch.y - turned.y;
        for (const bool second : {false, true}) {
            m_Settler->SetPlacement(m_Cart, m_Settler->GetSlaveClump(second), Kit::Vec3{0.0f, 0.0f, 0.0f}, false,
                                    0.0f);
        }
    }
    m_CartProps = dynamic_cast<const CMovementBehaviorSlaveCartProps*>(props);
}

bool CMovementBehaviorSlaveCart::FetchCartHitch() {
    m_HasCartHitch = m_Settler != nullptr && m_Settler->IsSlaveVisible() &&
                     NodeModelPosition(m_Settler->GetSlaveClump(false), kHitchNode, m_CartHitch);
    return m_HasCartHitch;
}

void CMovementBehaviorSlaveCart::UpdateWithinTurn(uint32_t turn, float time) {
    if (!MoveEntity(turn, time) || m_Settler == nullptr) return;
    if (!m_Settler->IsSlaveVisible()) {
        // Forgetting the hitch makes the next visible cart get measured again instead of using the
        // old offset.
        m_HasCartHitch = false;
        return;
    }
    if (!m_HasCartHitch) FetchCartHitch();
    const bool matchHitch = m_HasCartHitch && m_Settler->GetMainClump() != nullptr;
    if (matchHitch) {
        NodeWorldPosition(m_Settler->GetMainClump(), kHitchNode, m_MasterHitch);
        uint32_t master = m_Settler->GetModelIdentifier();
        // A model identifier of 0 falls back to the model in the display props, as the rotation
        // set is chosen by model.
        if (master == 0 && m_Settler->GetDisplayProps() != nullptr) master = m_Settler->GetDisplayProps()->Model;
        const SCartRotationSet& set = (m_CartProps != nullptr ? *m_CartProps : SlaveCartNoProps()).GetSet(master);
        const float moved = std::hypot(m_Placement.X - m_PreviousMaster.X, m_Placement.Y - m_PreviousMaster.Y);
        // The cart turns towards the orientation the settler had at the previous update, by the
        // ground distance covered since; height does not count.
        const float turned = CartFollowOrientation(m_PreviousMaster.Orientation * kSlaveCartDegrees,
                                                   m_Cart.Orientation * kSlaveCartDegrees, moved, set);
        m_Cart.Orientation = turned / kSlaveCartDegrees;
        const Kit::Vec3 hitch = SlaveCartRotateZ(m_CartHitch, m_Cart.Orientation);
        m_Cart.X = m_MasterHitch.x - hitch.x;
        m_Cart.Y = m_MasterHitch.y - hitch.y;
    }
    PlaceSlaves(matchHitch);
    // Has to come last: the distance and the orientation above are taken from the old value.
    m_PreviousMaster = m_Placement;
}

// The order matters: the second slave takes its place from the cart's node, so the cart must
// already be in its final position.
void CMovementBehaviorSlaveCart::PlaceSlaves(bool matchHitch) {
    Kit::Clump* cart = m_Settler->GetSlaveClump(false);
    if (cart == nullptr || cart->GetFrame() == nullptr) return;
    m_Settler->SetPlacement(m_Cart, cart, Kit::Vec3{0.0f, 0.0f, 0.0f}, false, 0.0f);
    if (matchHitch) {
        // The cart's own hitch onto the settler's, heights too.
        Kit::Vec3 own;
        // Measured after SetPlacement, so the shift covers whatever still separates the hitches.
        // An own height of 10 against the settler's 12 lifts the cart by 2.
        NodeWorldPosition(cart, kHitchNode, own);
        const Kit::Vec3 by{m_MasterHitch.x - own.x, m_MasterHitch.y - own.y, m_MasterHitch.z - own.z};
        cart->GetFrame()->Translate(by, Kit::Combine::PostConcat);
    }
    Kit::Clump* second = m_Settler->GetSlaveClump(true);
    if (second == nullptr || second->GetFrame() == nullptr) return;
    if (Kit::Frame* rider = FindNodeFrame(cart, kSecondSlaveNode)) {
        // Takes over the node's rotation as well as its position; a cart without that node has the
        // second slave share its placement.
        second->GetFrame()->Transform(*rider->GetLTM(), Kit::Combine::Replace);
    } else {
        m_Settler->SetPlacement(m_Cart, second, Kit::Vec3{0.0f, 0.0f, 0.0f}, false, 0.0f);
    }
}

TW_REGISTER_CLASS(ED::CMovementBehaviorSlaveStatic, CMovementBehaviorSlaveStatic::kClassId);
TW_REGISTER_CLASS(ED::CMovementBehaviorSlaveCart, CMovementBehaviorSlaveCart::kClassId);

}  // namespace ED
