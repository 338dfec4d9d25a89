/*
 * Moves a model along a parabola computed in closed form from the logic's flight record. Init
 * creates the clump, places it at time zero if the record can be read, and adds it to the world.
 * Update rereads the record and places the clump from scratch, so no error builds up between
 * frames.
 */
#include "EDisplay/Services/Effects/FlyingEffect.h"

#include <cmath>

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {
constexpr float kFlyingDegreesPerRadian = 57.29577791868205f;
}

SFlightPose ComputeFlightPose(const EGL::SSlotArgsFlyingEffect& flight, float t) {
    SFlightPose pose;
    float dx = flight.TargetX - flight.StartX, dy = flight.TargetY - flight.StartY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A flight onto its own start, or without speed, has neither direction
    // nor pitch.
    const bool moving = length > 0.0f && std::isfinite(length) && flight.Speed != 0.0f;
    if (moving) {
        dx /= length;
        dy /= length;
    } else {
        dx = dy = 0.0f;
    }
    // The unit direction times speed gives the ground position: from 0 toward 10 at speed 5, t = 2
    // gives 10. Nothing limits t, so a later time runs on past the target.
    pose.X = flight.StartX + dx * flight.Speed * t;
    pose.Y = flight.StartY + dy * flight.Speed * t;
    pose.Z = flight.C + flight.B * t - flight.A * t * t;
    if (moving) {
        // Climb rate over ground speed. With B = 4, A = 1 and Speed = 5 the slope is 0.8 at t = 0,
        // a pitch of about -0.67, and 0 at t = 2, the top.
        const float slope = (flight.B - 2.0f * flight.A * t) / flight.Speed;
        if (std::isfinite(slope)) pose.Pitch = -std::atan(slope);
    }
    return pose;
}

CFlyingEffect::~CFlyingEffect() { DestroyEffectClump(m_Clump); }

bool CFlyingEffect::ReadFlight(EGL::SSlotArgsFlyingEffect& flight) const {
    // The cast yields null for flight data of another type, which callers treat like a missing
    // view.
    const auto* slot = m_View != nullptr ? dynamic_cast<const EGL::CFlyingEffectSlot*>(m_View->GetFlightData()) : nullptr;
    if (slot == nullptr) return false;
    slot->CopyArgs(flight);
    return true;
}

void CFlyingEffect::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    if (props == nullptr || props->GetClassIdentifier() != CFlyingEffectProps::kClassId) return;
    m_Clump = InstantiateEffectModel(static_cast<const CFlyingEffectProps*>(props)->Model);
    if (m_Clump == nullptr) return;
    if (m_Clump->GetFrame() == nullptr) m_Clump->SetFrame(Kit::Frame::Create());
    EGL::SSlotArgsFlyingEffect flight;
    if (ReadFlight(flight)) Place(flight, 0.0f);
    AddEffectClumpToWorld(m_Clump);
}

void CFlyingEffect::Update(uint32_t, float time) {
    EGL::SSlotArgsFlyingEffect flight;
    if (m_Clump == nullptr || !ReadFlight(flight)) return;
    // A turn lasts a tenth of a second: with StartTurn 50 and time 6.5, the flight is 1.5 seconds
    // old.
    Place(flight, time - static_cast<float>(flight.StartTurn) * 0.1f);
}

void CFlyingEffect::Place(const EGL::SSlotArgsFlyingEffect& flight, float t) {
    const SFlightPose pose = ComputeFlightPose(flight, t);
    Kit::Frame* frame = m_Clump->GetFrame();
    // Replace discards the previous pose, so the two steps below do not accumulate over updates.
    frame->Rotate({0, 0, 1}, flight.Orientation * kFlyingDegreesPerRadian, Kit::Combine::Replace);
    // Read after the turn, so the pitch is about the model's own side axis. Translation comes
    // last, because a later rotation would swing the position around the origin.
    const Kit::Vec3 side = frame->GetMatrix()->up;
    frame->Rotate(side, pose.Pitch * kFlyingDegreesPerRadian, Kit::Combine::PostConcat);
    frame->Translate({pose.X, pose.Y, pose.Z}, Kit::Combine::PostConcat);
    // The shadow pass measures the model's height above this ground.
    if (SClumpDisplayData* data = GetClumpDisplayData(m_Clump)) {
        data->GroundHeight = EffectTerrainHeight(pose.X, pose.Y);
        data->GroundHeightValid = 1;
    }
}

TW_REGISTER_CLASS(ED::CFlyingEffect, CFlyingEffect::kClassId);

}  // namespace ED
