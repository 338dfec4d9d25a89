/*
 * Places a model and advances its bone matrices and animation time. Init prepares the clump and
 * hierarchy, but with a start delay it leaves joining the world to Update, which counts the delay
 * down and calls Start. The transform comes either from the view's placement, written when
 * position use is switched off, or from m_Position, written on each running update while it is on.
 */
#include "EDisplay/Services/Effects/HAnimEffect.h"

#include "EDisplay/Props/ModelEffectProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {
constexpr float kHAnimRadiansPerDegree = 0.017453293005625408f;
}

CHAnimEffect::CHAnimEffect(int32_t startDelay) : m_StartDelay(startDelay) { m_UsePosition = true; }

CHAnimEffect::~CHAnimEffect() { DestroyEffectClump(m_Clump); }

void CHAnimEffect::Init(const EGL::IEffectDisplay* view, const CEffectProps* props) {
    m_View = view;
    m_LastTime = view != nullptr ? EffectStartTime(*view) : 0.0f;
    if (props == nullptr || props->GetClassIdentifier() != CHAnimEffectProps::kClassId) return;
    const auto* own = static_cast<const CHAnimEffectProps*>(props);
    m_Clump = InstantiateEffectModel(own->Model);
    if (m_Clump == nullptr) return;
    if (m_Clump->GetFrame() == nullptr) m_Clump->SetFrame(Kit::Frame::Create());
    // A whole degree from 0 to 359, kept in radians: 90 becomes about 1.57. It must be chosen
    // before the placement below, which may override it.
    m_Orientation = static_cast<float>(TwRw::Random15() % 360u) * kHAnimRadiansPerDegree;
    // The constructor leaves the flag on, so switching it off here is what triggers the first
    // placement. The clump needs its frame by then.
    SetUsePosition(false);
    const SEffectContext& context = GetEffectContext();
    m_Animation = own->Anim != 0 && context.GetAnimation ? context.GetAnimation(own->Anim) : nullptr;
    m_Hierarchy = FindClumpHierarchy(m_Clump);
    if (m_Hierarchy != nullptr) {
        m_Hierarchy->Flags() |= Kit::HANIM_UPDATEMODELLINGMATRICES;
        m_Hierarchy->Attach();
    }
    if (m_StartDelay == 0) Start();
    if (own->UsePlayerID && view != nullptr) {
        // The player takes the low seven bits and each atomic's top bit is kept: 0x80 with player
        // 3 becomes 0x83.
        const auto player = static_cast<uint8_t>(view->GetPlayerID() & 0x7Fu);
        for (Kit::Atomic* atomic : m_Clump->Atomics()) {
            if (TwRw::CAtomData* data = TwRw::GetAtomData(atomic))
                data->PlayerColor = static_cast<uint8_t>((data->PlayerColor & 0x80u) | player);
        }
    }
}

void CHAnimEffect::Start() {
    // Until this is set, Update does not advance the animation time.
    m_Current = m_Animation;
    AddEffectClumpToWorld(m_Clump);
}

void CHAnimEffect::SetUsePosition(bool use) {
    if (!use && m_UsePosition) {
        m_UsePosition = use;
        PlaceAtPlacement();
        return;
    }
    m_UsePosition = use;
}

void CHAnimEffect::PlaceAtPlacement() {
    if (m_Clump == nullptr || m_View == nullptr) return;
    int32_t startTurn = 0, duration = 0;
    float x = 0, y = 0, orientation = 0;
    m_View->GetPlacement(startTurn, duration, x, y, orientation);
    // A negative orientation means none was given, so the earlier value stays.
    if (orientation >= 0.0f) m_Orientation = orientation;
    Kit::Frame* frame = m_Clump->GetFrame();
    frame->Rotate({0, 0, 1}, m_Orientation / kHAnimRadiansPerDegree, Kit::Combine::Replace);
    frame->Translate({x, y, EffectSurfaceHeight(x, y)}, Kit::Combine::PostConcat);
}

void CHAnimEffect::Update(uint32_t, float time) {
    if (m_StartDelay > 0) {
        // With a delay of 2, the first update leaves 1 and returns; the second reaches 0, starts
        // the effect and carries on below.
        if (--m_StartDelay != 0) return;
        Start();
    }
    // Waiting updates do not touch m_LastTime, so the first step also covers the delay since the
    // start time. A last time of 0, or a clock that has not moved forward, gives a step of 0.
    const float dt = m_LastTime != 0.0f && m_LastTime < time ? time - m_LastTime : 0.0f;
    if (UsesPosition() && m_Clump != nullptr) {
        Kit::Frame* frame = m_Clump->GetFrame();
        frame->Rotate({0, 0, 1}, m_Orientation / kHAnimRadiansPerDegree, Kit::Combine::Replace);
        frame->Translate({m_Position[0], m_Position[1], m_Position[2]}, Kit::Combine::PostConcat);
    }
    if (m_Current != nullptr) m_AnimationTime += dt;
    if (m_Hierarchy != nullptr) m_Hierarchy->UpdateMatrices();
    m_LastTime = time;
}

TW_REGISTER_CLASS(ED::CHAnimEffect, CHAnimEffect::kClassId);

}  // namespace ED
