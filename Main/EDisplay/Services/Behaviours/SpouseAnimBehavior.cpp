/*
 * Puts a spouse's model at a node of a building's floor and drives an animation on that floor's
 * hierarchy meanwhile. ApplyRecord takes the logic's record and begins, updates or ends the stay
 * at one place, with one place per floor; UpdateWithinTurn advances the drivers. Places keep raw
 * pointers into the floor clumps, so both methods call DropGoneFloors before using them. A
 * spouse's placement is frozen during its stay, and ReleasePlace lifts that again.
 */
#include "EDisplay/Services/Behaviours/SpouseAnimBehavior.h"

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettler.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

void CBuildingBehaviorSpouseAnim::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Building = dynamic_cast<CCityBuilding*>(entity);
    m_Slot = FindLogicSlot<EGL::CBuildingSpouseAnimsSlot>(entity, props);
}

// Looked up by id at each use rather than kept as a pointer, so a spouse that is gone gives null.
// An id of 0 or an entity of another class does too.
CDisplaySettler* CBuildingBehaviorSpouseAnim::FindSpouse(uint32_t id) const {
    const SEntityDisplayContext* context = m_Building != nullptr ? m_Building->GetContext() : nullptr;
    if (id == 0 || context == nullptr || !context->DisplayEntity) return nullptr;
    return dynamic_cast<CDisplaySettler*>(context->DisplayEntity(id));
}

// Can be called on an empty place, where it changes nothing. The id is cleared even if the spouse
// can no longer be found.
void CBuildingBehaviorSpouseAnim::ReleasePlace(SPlace& place) {
    place.Driver.reset();
    place.Model = nullptr;
    place.Node = nullptr;
    place.Floor = nullptr;
    if (place.SpouseID != 0) {
        if (CDisplaySettler* spouse = FindSpouse(place.SpouseID)) {
            spouse->SetPlacementFrozen(false);
            spouse->RefreshPlacement();
        }
        place.SpouseID = 0;
    }
}

void CBuildingBehaviorSpouseAnim::DropGoneFloors() {
    for (size_t i = 0; i < m_Places.size(); ++i) {
        SPlace& place = m_Places[i];
        // A place whose Floor is null, such as an unused one, has no floor pointer to compare and
        // is skipped.
        if (place.Floor == nullptr || place.Floor == m_Building->GetFloorClump(static_cast<uint32_t>(i))) continue;
        // The floor's frames are destroyed: the driver's nodes must not be
        // detached from them.
        if (place.Driver != nullptr && place.Driver->GetOwnHierarchy() != nullptr) {
            place.Driver->GetOwnHierarchy()->SetParentFrame(nullptr);
        }
        ReleasePlace(place);
    }
}

void CBuildingBehaviorSpouseAnim::ApplyRecord(float time) {
    if (m_Slot == nullptr || m_Building == nullptr) return;
    DropGoneFloors();
    EGL::SSlotArgsBuildingSpouseAnims args;
    m_Slot->CopyArgs(args);
    // A record without a spouse leaves the existing places as they are.
    if (args.SpouseID == 0) return;

    const uint32_t level = m_Building->GetUpgradeLevel();
    // Gives up places above the current level: at level 1, places 0 and 1 stay and the rest are
    // released.
    for (size_t i = level + 1; i < m_Places.size(); ++i) ReleasePlace(m_Places[i]);
    if (args.PlaceIndex < 0 || static_cast<uint32_t>(args.PlaceIndex) > level) return;
    // Grown before the reference below is taken, as resizing may move the elements.
    if (m_Places.size() < level + 1) m_Places.resize(level + 1);
    SPlace& place = m_Places[static_cast<size_t>(args.PlaceIndex)];

    Kit::Clump* model = m_Building->GetFloorClump(static_cast<uint32_t>(args.PlaceIndex));
    Kit::Frame* node = args.NodeID != 0 ? FindNodeFrame(model, args.NodeID) : nullptr;

    if (args.NodeID != 0 && node == nullptr) {
        // No such node in this floor: the spouse stands at its own origin,
        // placed by the building.
        CDisplaySettler* spouse = FindSpouse(args.SpouseID);
        if (spouse == nullptr) return;
        Kit::Clump* clump = spouse->GetMainClump();
        if (clump != nullptr && clump->GetFrame() != nullptr) {
            clump->GetFrame()->Transform(Kit::MatrixIdentityKit(), Kit::Combine::Replace);
        }
        // The id is what ReleasePlace needs to unfreeze the spouse later; this case sets no
        // driver, node or floor.
        place.SpouseID = args.SpouseID;
        place.Model = clump;
        spouse->SetPlacementFrozen(true);
        return;
    }

    // The place is already taken: node 0 ends the stay, any other node hands the new animation to
    // the existing driver.
    if (place.SpouseID != 0) {
        if (args.NodeID == 0) {
            ReleasePlace(place);
            return;
        }
        if (place.Driver != nullptr) {
            SAnimationRecord record;
            record.Animation = args.Animation;
            record.StartTurn = args.StartTurn;
            record.Duration = args.Duration;
            place.Driver->SetArguments(time, record);
        }
        // Whatever the driver did to the node, it goes back to where it stood when the spouse
        // arrived.
        if (place.Node != nullptr) place.Node->Transform(place.SavedMatrix, Kit::Combine::Replace);
        return;
    }

    if (args.NodeID == 0) return;
    CDisplaySettler* spouse = FindSpouse(args.SpouseID);
    const char* name = spouse != nullptr ? spouse->GetModelName() : nullptr;
    // Without a spouse or a model name the place stays empty, so a later record can still fill it.
    if (name == nullptr || name[0] == '\0') return;
    Kit::Clump* spouseClump = spouse->GetMainClump();
    place.SpouseID = args.SpouseID;
    place.Model = spouseClump;
    place.Node = node;
    place.Floor = model;
    // Saved before the driver is made, so this is the node's position from before the animation.
    // The node cannot be null here, as both an id of 0 and a missing node have returned above.
    place.SavedMatrix = *node->GetMatrix();
    Kit::HAnimHierarchy* hierarchy = FindClumpHierarchy(model);
    if (spouseClump != nullptr && spouseClump->GetFrame() != nullptr && model->GetFrame() != nullptr) {
        Kit::Frame* frame = spouseClump->GetFrame();
        // The node's matrix first, then the floor's: a node at (2, 0, 0) in an unrotated floor at
        // (100, 50, 0) puts the spouse at (102, 50, 0).
        frame->Transform(*node->GetMatrix(), Kit::Combine::Replace);
        frame->Transform(*model->GetFrame()->GetMatrix(), Kit::Combine::PostConcat);
    }
    // A floor without a hierarchy gets no driver; the spouse still stands at the node.
    if (hierarchy != nullptr) place.Driver = std::make_unique<CAnimationDriver>(hierarchy, args.NodeID, m_Lookup);
    spouse->SetPlacementFrozen(true);
}

void CBuildingBehaviorSpouseAnim::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    if (m_Building == nullptr) return;
    DropGoneFloors();
    for (SPlace& place : m_Places) {
        if (place.Driver == nullptr) continue;
        place.Driver->Advance(time);
        // Runs after Advance, so that the node ends each update at its saved matrix.
        if (place.Node != nullptr) place.Node->Transform(place.SavedMatrix, Kit::Combine::Replace);
    }
}

TW_REGISTER_CLASS(ED::CBuildingBehaviorSpouseAnim, CBuildingBehaviorSpouseAnim::kClassId);

}  // namespace ED
