/*
 * Keeps a building's sub-animations in step with the logic's record. UpdateNextTurn compares the
 * record with what each SSub has stored and calls SetSubAnimation for those that differ, which
 * builds or reuses a sub-hierarchy and sets its animation. UpdateWithinTurn then moves the active
 * ones to the display time. The sub-hierarchies are made from the building's own hierarchy, so
 * both updates drop them when that one has changed.
 */
#include "EDisplay/Services/Behaviours/BuildingAnimationBehavior.h"

#include <cmath>
#include <cstring>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayBuilding.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr float kBuildingAnimationTurnSeconds = 0.1f;

// Null for animation 0, a missing manager or an ID it does not know; BuildingSubAnimationNode
// answers a null name with -1 unless the animation is 0.
const char* BuildingAnimationName(uint32_t animation) {
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kAnimationsIDManagerKey);
    if (names == nullptr || animation == 0 || !names->IsValidID(animation)) return nullptr;
    return names->GetName(animation).c_str();
}

}  // namespace

int32_t BuildingSubAnimationNode(uint32_t animation, const char* name, int index) {
    if (animation == 0) return CDisplayBehaviorBuildingAnimation::kFirstNode + index;
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length < 3) return -1;
    int32_t node = 0;
    // The length check above keeps length - 3 from wrapping round. A name ending in 602 builds up
    // 6, 60, 602.
    for (size_t i = length - 3; i < length; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        node = node * 10 + (name[i] - '0');
    }
    return node;
}

// A start turn of 50 is 5 seconds, so with a duration of 2 and a time of 9.5, x is 4.5: looping
// gives 0.5, or 1.5 backwards; without looping it holds at 2, or 0 backwards.
float BuildingSubAnimationTime(const EGL::SSlotArgsAnimation& record, float duration, float time) {
    if (!(duration > 0.0f)) return 0.0f;
    float x = time - static_cast<float>(record.StartTurn) * kBuildingAnimationTurnSeconds;
    if (x <= duration || record.Loop != 0) {
        x = std::fmod(x, duration);
        // fmod keeps the sign of x, so a time before the start turn is brought back into range
        // here.
        if (x < 0.0f) x += duration;
    } else {
        x = duration;
    }
    return record.PlayBackwards != 0 ? duration - x : x;
}

CDisplayBehaviorBuildingAnimation::~CDisplayBehaviorBuildingAnimation() { DropSubHierarchies(); }

void CDisplayBehaviorBuildingAnimation::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Building = dynamic_cast<CDisplayBuilding*>(entity);
    m_Slot = FindLogicSlot<EGL::CMultiSubAnimsSlot>(entity, props);
    if (m_Building == nullptr || m_Building->GetHierarchy() == nullptr) return;
    Kit::HAnimHierarchy* hierarchy = m_Building->GetHierarchy();
    hierarchy->Attach();
    hierarchy->Flags() |= Kit::HANIM_UPDATEMODELLINGMATRICES;
}

void CDisplayBehaviorBuildingAnimation::DropSubHierarchies() {
    for (SSub& sub : m_Subs) {
        if (sub.Hierarchy != nullptr) Kit::HAnimHierarchy::Destroy(sub.Hierarchy);
        sub = SSub{};
    }
}

void CDisplayBehaviorBuildingAnimation::SetSubAnimation(SSub& sub, int index,
                                                        const EGL::SSlotArgsMultiSubAnims::SSubAnim& next) {
    const uint32_t animation = next.Animation.Animation;
    const int32_t node = BuildingSubAnimationNode(animation, BuildingAnimationName(animation), index);
    Kit::HAnimHierarchy* building = m_Building->GetHierarchy();
    // A -1 from an unusable name fails the range check like any other foreign number, so
    // IDGetIndex is asked only about nodes 600 to 603.
    const int nodeIndex = building != nullptr && node >= kFirstNode && node < kFirstNode + kSubAnims
                              ? building->IDGetIndex(node)
                              : -1;
    // Stored stays as it was, so a difference that lasts is seen and tried again next turn.
    if (nodeIndex < 0) return;
    const Kit::Animation* played = nullptr;
    if (animation != 0) {
        played = m_Lookup ? m_Lookup(animation) : nullptr;
        // A sub-hierarchy belongs to the node it was created from, so an animation for another
        // node needs a new one.
        if (sub.Hierarchy != nullptr && sub.Node != node) {
            Kit::HAnimHierarchy::Destroy(sub.Hierarchy);
            sub.Hierarchy = nullptr;
        }
        if (sub.Hierarchy == nullptr) {
            sub.Hierarchy = Kit::HAnimHierarchy::CreateSubHierarchy(*building, nodeIndex, Kit::HANIM_SUBHIERARCHY, -1);
            if (sub.Hierarchy != nullptr) {
                sub.Hierarchy->Flags() |= Kit::HANIM_NOMATRICES | Kit::HANIM_UPDATEMODELLINGMATRICES;
            }
            sub.Node = node;
        }
        // An animation with another node count does not fit the sub-hierarchy; destroying it leads
        // to the branch below that clears Stored.
        if (sub.Hierarchy != nullptr && played != nullptr && played->GetNumNodes() != sub.Hierarchy->NumNodes()) {
            Kit::HAnimHierarchy::Destroy(sub.Hierarchy);
            sub.Hierarchy = nullptr;
        }
    }
    if (sub.Hierarchy != nullptr && played != nullptr) {
        sub.Hierarchy->Interpolator().SetCurrentAnim(played);
        sub.Stored = next;
    } else {
        sub.Stored = EGL::SSlotArgsMultiSubAnims::SSubAnim{};
    }
}

void CDisplayBehaviorBuildingAnimation::UpdateNextTurn(uint32_t turn, float time) {
    if (m_Building == nullptr) return;
    if (m_Building->IsHierarchyChanged()) DropSubHierarchies();
    if (m_Slot != nullptr && m_Building->IsLogicEntityValid()) {
        EGL::SSlotArgsMultiSubAnims args;
        m_Slot->CopyArgs(args);
        for (int i = 0; i < kSubAnims; ++i) {
            const auto& next = args.SubAnims[i];
            const auto& stored = m_Subs[i].Stored;
            // Only the animation and the active flag are compared; a new start turn, loop or
            // direction alone does not replace the stored record.
            if (next.Animation.Animation != stored.Animation.Animation || next.Active != stored.Active) {
                SetSubAnimation(m_Subs[i], i, next);
            }
        }
    }
    UpdateWithinTurn(turn, time);
}

void CDisplayBehaviorBuildingAnimation::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    if (m_Building == nullptr) return;
    if (!m_Building->IsHierarchyChanged()) {
        for (SSub& sub : m_Subs) {
            // An inactive part gets no new time or matrices, but keeps its sub-hierarchy.
            if (sub.Hierarchy == nullptr || sub.Stored.Active == 0) continue;
            const Kit::Animation* played = sub.Hierarchy->Interpolator().GetCurrentAnim();
            if (played == nullptr) continue;
            sub.Hierarchy->Interpolator().SetCurrentTime(
                BuildingSubAnimationTime(sub.Stored.Animation, played->GetDuration(), time));
            sub.Hierarchy->UpdateMatrices();
        }
    }
    // A rebuilt hierarchy: the next turn makes them anew.
    if (m_Building->IsHierarchyChanged()) DropSubHierarchies();
}

TW_REGISTER_CLASS(ED::CDisplayBehaviorBuildingAnimation, CDisplayBehaviorBuildingAnimation::kClassId);

}  // namespace ED
