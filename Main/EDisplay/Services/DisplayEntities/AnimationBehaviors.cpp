/*
 * Carries the animation chosen by the game logic to the models on screen. Init finds the entity
 * and its logic slot and creates a driver; from then on a new turn or a jump copies the slot's
 * record into the driver, while updates within a turn just advance it. Each update first calls the
 * virtual ReattachDriver, so a model that was swapped is picked up before its driver is used. The
 * knight and slave classes run the base step first and then treat their extra drivers in the same
 * way. Entity, slot and props are borrowed pointers; the drivers are owned.
 */
#include "EDisplay/Services/DisplayEntities/AnimationBehaviors.h"

#include "EDisplay/Props/AnimationSlaveProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EDisplay/Services/DisplayEntities/DisplaySettlerWithSlave.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/DisplayEntities/Knight.h"
#include "EGameLogic/Animation/BehaviorAnimation.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "TwLib/Core/ClassFactory.h"

namespace ED {
// Copies field by field, so the drivers work on the display's own record type and do not depend on
// the logic's slot type.
SAnimationRecord ToAnimationRecord(const EGL::SSlotArgsAnimation& args) {
    SAnimationRecord record;
    record.Animation = args.Animation;
    record.StartTurn = args.StartTurn;
    record.Duration = args.Duration;
    record.SpeedModifier = args.SpeedModifier;
    record.PlayBackwards = args.PlayBackwards;
    record.Loop = args.Loop;
    return record;
}

CDisplayBehaviorAnimationNoBlending::CDisplayBehaviorAnimationNoBlending() = default;
CDisplayBehaviorAnimationNoBlending::~CDisplayBehaviorAnimationNoBlending() = default;

void CDisplayBehaviorAnimationNoBlending::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {
    RaiseNotSerializable(GetClassIdentifier());
}

// Anything that does not fit leaves a null pointer instead of failing: an entity of another type,
// one without logic, or a negative behavior index. The later methods test for these, so such a
// behavior simply does not animate.
void CDisplayBehaviorAnimationNoBlending::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = dynamic_cast<CDisplayStaticWithHierarchy*>(entity);
    m_Slot = nullptr;
    if (entity != nullptr && entity->GetLogic() != nullptr && props != nullptr && props->BehaviorIndex >= 0) {
        m_Slot = dynamic_cast<const EGL::CAnimationSlot*>(
            entity->GetLogic()->GetTypeSlotValue(static_cast<uint32_t>(props->BehaviorIndex)));
    }
    // A virtual call, which is how CDisplayBehaviorAnimation gets a blended driver out of this
    // same Init. The driver is created even when the hierarchy is null.
    CreateDriver(m_Entity != nullptr ? m_Entity->GetHierarchy() : nullptr);
}

void CDisplayBehaviorAnimationNoBlending::CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy) {
    m_Driver = std::make_unique<CAnimationDriver>(hierarchy);
}

// On false the caller's record is left as it was. The slot is read only while the logic entity is
// still valid.
bool CDisplayBehaviorAnimationNoBlending::ReadRecord(SAnimationRecord& record) const {
    if (m_Slot == nullptr || m_Entity == nullptr || !m_Entity->IsLogicEntityValid()) return false;
    EGL::SSlotArgsAnimation args;
    m_Slot->CopyArgs(args);
    record = ToAnimationRecord(args);
    return true;
}

// Does nothing unless the entity reports a changed hierarchy, so it is cheap enough to call at the
// start of every update.
void CDisplayBehaviorAnimationNoBlending::ReattachDriver() {
    if (m_Entity == nullptr || m_Driver == nullptr || !m_Entity->IsHierarchyChanged()) return;
    SAnimationRecord record;
    ReadRecord(record);
    m_Driver->Reattach(m_Entity->GetHierarchy(), record, 0);
}

void CDisplayBehaviorAnimationNoBlending::PlaySounds() {
    if (m_Driver != nullptr) PlaySoundsOf(*m_Driver);
}

// Takes the driver as a parameter so that the slave class can use it for its own drivers, at the
// master's position. Without a clump position no sounds are played.
void CDisplayBehaviorAnimationNoBlending::PlaySoundsOf(CAnimationDriver& driver) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (m_Entity != nullptr && m_Entity->GetClumpPosition(x, y, z)) driver.PlaySounds(x, y, z);
}

// Does not read the slot: the record handed over at the last turn or jump stays in force, and only
// the time moves on.
void CDisplayBehaviorAnimationNoBlending::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    ReattachDriver();
    if (m_Driver == nullptr) return;
    m_Driver->Advance(time);
    PlaySounds();
}

void CDisplayBehaviorAnimationNoBlending::UpdateNextTurn(uint32_t /*turn*/, float time) {
    ReattachDriver();
    SAnimationRecord record;
    // If the record cannot be read, the driver keeps its previous arguments and this update plays
    // no sounds.
    if (m_Driver == nullptr || !ReadRecord(record)) return;
    m_Driver->SetArguments(time, record);
    PlaySounds();
}

// Differs from UpdateNextTurn in using the immediate setter, as a jump in time leaves no previous
// pose worth continuing from.
void CDisplayBehaviorAnimationNoBlending::UpdateAfterJump(uint32_t /*turn*/, float time) {
    ReattachDriver();
    SAnimationRecord record;
    if (m_Driver == nullptr || !ReadRecord(record)) return;
    m_Driver->SetArgumentsImmediate(time, record);
    PlaySounds();
}

// The driver object stays, and only its hold on the hierarchy is given up; ReattachDriver can give
// it a new one later.
void CDisplayBehaviorAnimationNoBlending::ReleaseModelResources() {
    if (m_Driver != nullptr) m_Driver->ReleaseHierarchy();
}

void CDisplayBehaviorAnimation::CreateDriver(Platform::Kit::HAnimHierarchy* hierarchy) {
    m_Driver = std::make_unique<CBlendedAnimationDriver>(hierarchy);
}

CKnightAnimationBehavior::CKnightAnimationBehavior() = default;
CKnightAnimationBehavior::~CKnightAnimationBehavior() = default;

void CKnightAnimationBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    CDisplayBehaviorAnimation::Init(entity, props);
    m_Knight = dynamic_cast<CKnight*>(entity);
    // For an entity that is not a knight no second driver is made, and the overrides below then do
    // just the base work.
    if (m_Knight != nullptr) m_Second = std::make_unique<CBlendedAnimationDriver>(m_Knight->GetSecondHierarchy());
}

// The base call comes first because it runs the virtual ReattachDriver, which also moves the
// second driver to a new hierarchy before it is advanced here. Sounds come from the first driver
// alone, so they are not heard twice.
void CKnightAnimationBehavior::UpdateWithinTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateWithinTurn(turn, time);
    if (m_Second != nullptr) m_Second->Advance(time);
}

void CKnightAnimationBehavior::UpdateNextTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateNextTurn(turn, time);
    SAnimationRecord record;
    if (m_Second == nullptr || m_Knight == nullptr || !ReadRecord(record)) return;
    // The second model's animation lies a fixed distance after the first's: with record 12 and an
    // offset of 5 it plays 17. The change is made to a local copy, so the first driver is not
    // affected.
    record.Animation += m_Knight->GetSecondAnimationIndex();
    m_Second->SetArguments(time, record);
}

void CKnightAnimationBehavior::UpdateAfterJump(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateAfterJump(turn, time);
    SAnimationRecord record;
    if (m_Second == nullptr || m_Knight == nullptr || !ReadRecord(record)) return;
    record.Animation += m_Knight->GetSecondAnimationIndex();
    m_Second->SetArgumentsImmediate(time, record);
}

void CKnightAnimationBehavior::ReattachDriver() {
    // Read before the base call, so the decision for the second driver does not depend on what
    // reattaching the first one does to the flag.
    const bool changed = m_Entity != nullptr && m_Entity->IsHierarchyChanged();
    CDisplayBehaviorAnimation::ReattachDriver();
    if (!changed || m_Second == nullptr || m_Knight == nullptr) return;
    SAnimationRecord record;
    ReadRecord(record);
    m_Second->Reattach(m_Knight->GetSecondHierarchy(), record, 0);
}

void CKnightAnimationBehavior::ReleaseModelResources() {
    if (m_Second != nullptr) m_Second->ReleaseHierarchy();
}

CAnimationBehaviorSlave::CAnimationBehaviorSlave() = default;
CAnimationBehaviorSlave::~CAnimationBehaviorSlave() = default;

// No slave drivers are made here; DriveSlaves creates them once a slave hierarchy exists.
void CAnimationBehaviorSlave::Init(CEntity* entity, const CBehaviorProps* props) {
    CDisplayBehaviorAnimation::Init(entity, props);
    m_Settler = dynamic_cast<CDisplaySettlerWithSlave*>(entity);
    m_SlaveProps = dynamic_cast<const CAnimationBehaviorSlaveProps*>(props);
}

// Brings both slave drivers in line with the slaves that exist now and then hands each its mapped
// animation. Because this runs on every turn and jump, a slave that appears during play gets its
// driver at the next of these.
void CAnimationBehaviorSlave::DriveSlaves(float time, bool immediate) {
    SAnimationRecord master;
    if (m_Settler == nullptr || !ReadRecord(master)) return;
    for (int k = 0; k < 2; ++k) {
        Platform::Kit::HAnimHierarchy* hierarchy = m_Settler->GetSlaveHierarchy(k == 1);
        std::unique_ptr<CAnimationDriver>& driver = m_Slaves[k];
        if (hierarchy == nullptr) {
            // The slave's model is gone, so its driver goes too and cannot pose a hierarchy that
            // no longer exists.
            driver.reset();
            continue;
        }
        if (driver == nullptr) driver = std::make_unique<CBlendedAnimationDriver>(hierarchy);
        // Each slave starts from a fresh copy of the master's record, so start turn, duration,
        // speed and looping stay in step and only the animation differs.
        SAnimationRecord record = master;
        // The array counts from 0 but the props count slaves from 1, so k = 1 asks for slave 2.
        // Without slave props the animation is 0.
        record.Animation = m_SlaveProps != nullptr ? m_SlaveProps->GetSlaveAnimation(master.Animation, k + 1) : 0;
        if (immediate) {
            driver->SetArgumentsImmediate(time, record);
        } else {
            driver->SetArguments(time, record);
        }
        PlaySoundsOf(*driver);
    }
}

void CAnimationBehaviorSlave::UpdateWithinTurn(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateWithinTurn(turn, time);
    for (std::unique_ptr<CAnimationDriver>& driver : m_Slaves) {
        // A slave without a driver is skipped; creating one is left to DriveSlaves.
        if (driver == nullptr) continue;
        driver->Advance(time);
        PlaySoundsOf(*driver);
    }
}

void CAnimationBehaviorSlave::UpdateNextTurn(uint32_t turn, float time) {
    // The base step runs first, so any reattachment is done before the slave drivers receive new
    // arguments.
    CDisplayBehaviorAnimation::UpdateNextTurn(turn, time);
    DriveSlaves(time, false);
}

void CAnimationBehaviorSlave::UpdateAfterJump(uint32_t turn, float time) {
    CDisplayBehaviorAnimation::UpdateAfterJump(turn, time);
    DriveSlaves(time, true);
}

void CAnimationBehaviorSlave::ReattachDriver() {
    const bool changed = m_Entity != nullptr && m_Entity->IsHierarchyChanged();
    CDisplayBehaviorAnimation::ReattachDriver();
    if (!changed || m_Settler == nullptr) return;
    SAnimationRecord record;
    ReadRecord(record);
    // Drivers of vanished slaves are dropped and existing ones moved to the new hierarchy. A slave
    // that has a hierarchy but no driver yet is left for DriveSlaves.
    for (int k = 0; k < 2; ++k) {
        Platform::Kit::HAnimHierarchy* hierarchy = m_Settler->GetSlaveHierarchy(k == 1);
        if (hierarchy == nullptr) {
            m_Slaves[k].reset();
        } else if (m_Slaves[k] != nullptr) {
            m_Slaves[k]->Reattach(hierarchy, record, 0);
        }
    }
}

void CAnimationBehaviorSlave::ReleaseModelResources() {
    CDisplayBehaviorAnimation::ReleaseModelResources();
    for (std::unique_ptr<CAnimationDriver>& driver : m_Slaves) {
        if (driver != nullptr) driver->ReleaseHierarchy();
    }
}

// Registers each class under its kClassId so that the class factory can create it from the number;
// the ids must stay distinct.
TW_REGISTER_CLASS(ED::CAnimationBehaviorSlave, CAnimationBehaviorSlave::kClassId);
TW_REGISTER_CLASS(ED::CDisplayBehaviorAnimationNoBlending, CDisplayBehaviorAnimationNoBlending::kClassId);
TW_REGISTER_CLASS(ED::CDisplayBehaviorAnimation, CDisplayBehaviorAnimation::kClassId);
TW_REGISTER_CLASS(ED::CKnightAnimationBehavior, CKnightAnimationBehavior::kClassId);

}  // namespace ED
