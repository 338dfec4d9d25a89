/*
 * Runs the life of a logic effect, from the slot it takes in the constructor to the sounds it
 * posts in the destructor. InitFromCreator fills the fields and calls OnCreated, which reads the
 * lifetime from the type's props and starts the type's sound. Position is shared knowledge with
 * the spatial index, so SetPosition and Serialize report each change along with the old place. The
 * effect manager, the index, the landscape and the sound interface may each be absent, and the
 * code then skips what depends on them.
 */
#include "EGameLogic/Effects/Effect.h"

#include <cmath>

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Effects/EffectRegionIndex.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/Services/LandscapeForEntities.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Props/EffectProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

// Not owned here. SetEffectRegionIndex hands back the previous index, so that a caller can restore
// it; null switches the reporting off.
IEffectRegionIndex* g_EffectRegionIndex = nullptr;

// Set in each loop handle, which keeps the handle different from 0, the value that means no looped
// sound.
constexpr uint32_t kLoopedSoundHandleBit = 0x80000000u;

// The id, the loop handle and the impact sound fields are not in the table. A loaded effect has
// the id its constructor took, and ResumeSoundAfterLoad makes the handle anew.
Tw::CMemberTable& EffectMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CEffect, CEffectAttachable>(b.Next(), nullptr, o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEffect, Position), "Position", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEffect, Orientation), "Orientation", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffect, StartTurn), "StartTurn", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffect, Duration), "Duration", o);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffect, EffectType), kEffectTypesIDManagerKey,
                                   "EffectType", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEffect, EffectFlags), "EffectFlags", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CEffect, PlayerID), "PlayerID", o);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEffect, RemovedFromLogic), "RemovedFromLogic", o);
    });
    return table;
}

float EffectGroundHeight(const C2DVector& position) {
    const ILandscapeForEntities* landscape = GetEntityServices().Landscape;
    return landscape != nullptr ? static_cast<float>(landscape->GetHeightAtPosition(position)) : 0.0f;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CEffect, CEffect::kClassId);

IEffectRegionIndex* GetEffectRegionIndex() { return g_EffectRegionIndex; }

IEffectRegionIndex* SetEffectRegionIndex(IEffectRegionIndex* index) {
    IEffectRegionIndex* previous = g_EffectRegionIndex;
    g_EffectRegionIndex = index;
    return previous;
}

uint32_t CEffectAttachmentProxy::GetOwnerID(const CAttachablePart& part) {
    // The casts are unchecked and go down through the attachable base to the effect, so the part
    // must really belong to a CEffect.
    return static_cast<const CEffect&>(static_cast<const CEffectAttachable&>(part)).GetID();
}

CEffect::CEffect() {
    if (CEffectManager* manager = GetEffectManager()) {
        StartTurn = static_cast<int32_t>(manager->GetCurrentTurn());
        // Id 0 means no slot: such an effect is not added to the index here, and the destructor
        // frees nothing for it.
        m_EffectID = manager->AllocateItemSlot(this);
    }
    if (m_EffectID != 0 && g_EffectRegionIndex != nullptr) g_EffectRegionIndex->AddEffect(*this);
}

CEffect::~CEffect() {
    // Named with its class because a virtual call in a destructor no longer reaches derived
    // overrides. It dissolves the links of an effect deleted without leaving the logic first; for
    // one already marked it does nothing.
    CEffect::RemoveFromLogic(false);
    // Also an effect made before the index: the index may have taken it in
    // since (a rebuild takes every live effect).
    if (g_EffectRegionIndex != nullptr) g_EffectRegionIndex->RemoveEffect(*this);
    if (m_EffectID != 0) {
        if (CEffectManager* manager = GetEffectManager()) manager->FreeItemSlot(m_EffectID);
    }
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    // The impact is heard when the object is destroyed, not when RemoveFromLogic marks it.
    if (ImpactSoundOnRemoval && sound != nullptr) {
        CEventSoundImpact impact(ImpactSoundSourceClass, ImpactSoundTargetClass, Position.X, Position.Y,
                                 EffectGroundHeight(Position));
        sound->PostEvent(impact);
    }
    // Only a looped sound sets the handle. The stop event names no sound and finds its target by
    // the emitter, which must equal the one StartTypeSound sent.
    if (m_LoopedSoundHandle != 0 && sound != nullptr) {
        CEventSound3d stop;
        stop.Start = false;
        stop.SoundID = 0;
        stop.EmitterID = static_cast<uint32_t>(m_LoopedSoundHandle);
        sound->PostEvent(stop);
    }
}

const CEffectProps* CEffect::GetTypeProps() const {
    const CEffectManager* manager = GetEffectManager();
    const CEffectsProps* all = manager != nullptr ? manager->GetEffectsProps() : nullptr;
    // EffectType indexes the list directly, so a type past its end has no props. An entry within
    // the list may be null too, and callers check for that.
    if (all == nullptr || EffectType >= all->GetEffects().size()) return nullptr;
    return all->GetEffects()[EffectType];
}

void CEffect::InitFromCreator(const CEffectCreator& creator) {
    EffectType = creator.Type;
    PlayerID = creator.PlayerID;
    SetPosition(creator.Position);
    Orientation = creator.Orientation;
    ImpactSoundOnRemoval = creator.ImpactSoundOnRemoval;
    ImpactSoundSourceClass = creator.ImpactSoundSourceClass;
    ImpactSoundTargetClass = creator.ImpactSoundTargetClass;
    // Comes last because it reads the fields set above: the type selects the props, and the sound
    // starts at the position. It is virtual, so a derived effect's own OnCreated runs here.
    OnCreated();
}

void CEffect::OnCreated() {
    ReadTypeLifetime();
    StartTypeSound();
}

void CEffect::ReadTypeLifetime() {
    const CEffectProps* props = GetTypeProps();
    // Written as a negated comparison so that a NaN duration also counts as no limit.
    if (props == nullptr || !(props->Duration > 0.0f)) return;
    EffectFlags |= kFlagExpires;
    // The cast drops the fraction: 2.75 becomes 2.
    Duration = static_cast<int32_t>(props->Duration);
}

void CEffect::StartTypeSound() {
    const CEffectProps* props = GetTypeProps();
    Tw::IPostEvent* sound = GetEntityServices().Sound;
    if (props == nullptr || props->SoundID == 0 || sound == nullptr) return;
    // Set before the event is filled, as EmitterID is copied from it. Effect 5 gets the handle
    // 0x80000005, negative as an int32_t, and the cast back to unsigned restores the same bits.
    if (props->SoundLooped) m_LoopedSoundHandle = static_cast<int32_t>(m_EffectID | kLoopedSoundHandleBit);
    CEventSound3d start;
    start.Start = true;
    start.SoundID = props->SoundID;
    start.EmitterID = static_cast<uint32_t>(m_LoopedSoundHandle);
    start.X = Position.X;
    start.Y = Position.Y;
    start.Z = EffectGroundHeight(Position);
    start.Flag = props->SoundLooped;
    start.Value = 0;
    sound->PostEvent(start);
}

void CEffect::ResumeSoundAfterLoad() {
    const CEffectProps* props = GetTypeProps();
    // A one-shot sound is not played again on loading, and an effect saved after leaving the logic
    // stays silent.
    if (props != nullptr && props->SoundLooped && !RemovedFromLogic) StartTypeSound();
}

void CEffect::RemoveFromLogic(bool keepAttachments) {
    if (RemovedFromLogic) return;
    // Marked before the links are dissolved, so that a call coming back here from DetachAll
    // returns at once.
    RemovedFromLogic = true;
    if (!keepAttachments) DetachAll();
}

void CEffect::HandleEvent(Tw::CEvent& event) {
    // Collected first: a handler added during the dispatch is not called
    // for this event.
    THandlerList<IHandler<Tw::CEvent>> handlers;
    m_EventHandlers.Collect(static_cast<int32_t>(event.GetEventId()), handlers);
    // The collected list is not updated during the loop, so a handler removed by an earlier one is
    // still called and has to stay alive until the dispatch ends.
    for (uint32_t i = 0; i < handlers.Size(); ++i) handlers[i]->Handle(event);
}

void CEffect::SetPosition(const C2DVector& position) {
    const C2DVector old = Position;
    Position = position;
    // The index is told after the change: it finds the new position in the effect and gets the old
    // one as an argument.
    if (g_EffectRegionIndex != nullptr) g_EffectRegionIndex->MoveEffect(*this, old);
}

void CEffect::GetPlacement(int32_t& startTurn, int32_t& duration, float& x, float& y, float& orientation) const {
    startTurn = StartTurn;
    duration = Duration;
    x = Position.X;
    y = Position.Y;
    orientation = Orientation;
}

void CEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Kept before reading overwrites it, because the index still has the effect at this place.
    const C2DVector old = Position;
    EffectMemberTable().Serialize(serializer, this);
    if (!serializer->IsReading()) return;
    // A saved effect at no number would answer every area query.
    if (!std::isfinite(Position.X) || !std::isfinite(Position.Y) || !std::isfinite(Orientation)) {
        // The throw skips MoveEffect, so Position goes back to the place the index knows;
        // otherwise a later move or removal would start from a wrong one.
        Position = old;
        Tw::ThrowFormattedError("A saved effect's position or orientation is no finite number");
    }
    if (g_EffectRegionIndex != nullptr) g_EffectRegionIndex->MoveEffect(*this, old);
}

}  // namespace EGL
