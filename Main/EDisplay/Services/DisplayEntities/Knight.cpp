/*
 * Gives a settler a second model on the same skeleton. The base class builds the main clump first,
 * because the second clump's first atomic then borrows the frame of the main hierarchy's first
 * node and so moves with it. The second clump still plays its own animation, taken from the middle
 * of the type's list. The destructor undoes this in reverse: behaviours first, then the borrowed
 * frame, then the clump.
 */
#include "EDisplay/Services/DisplayEntities/Knight.h"

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {

CKnight::~CKnight() {
    // The behaviours may still hold the second model's hierarchy.
    DestroyBehaviours();
    if (m_Second != nullptr && !m_Second->Atomics().empty()) m_Second->Atomics().front()->SetFrame(nullptr);
    DestroyClump(m_Second);
}

void CKnight::CreateModel(uint32_t modelOverride) {
    CDisplaySettler::CreateModel(modelOverride);
    const CEntityProps* props = GetDisplayProps();
    if (props == nullptr) return;
    CreateModelClump(props->Model2, m_Second, Kit::Vec3{0.0f, 0.0f, 0.0f});
    if (m_Second == nullptr) return;
    m_SecondHierarchy = FindClumpHierarchy(m_Second);
    // Whole-number division: 7 animations give index 3 and 1 gives 0. An empty list also gives 0,
    // which GetSecondAnimation finds out of range and answers with 0.
    m_AnimationIndex = static_cast<uint32_t>(props->Anims.size() / 2);
    const CLoadedModel* model = GetLoadedModel(m_Second);
    BindSkinAndAnimate(m_Second, m_SecondHierarchy, GetSecondAnimation(), model != nullptr ? model->Flags : 0);
    // The first atomic follows the knight's skeleton.
    Kit::HAnimHierarchy* hierarchy = GetHierarchy();
    if (hierarchy != nullptr && hierarchy->NumNodes() > 0 && hierarchy->Nodes()[0].frame != nullptr &&
        !m_Second->Atomics().empty()) {
        m_Second->Atomics().front()->SetFrame(hierarchy->Nodes()[0].frame);
    }
}

uint32_t CKnight::GetSecondAnimation() const {
    const CEntityProps* props = GetDisplayProps();
    return props != nullptr && m_AnimationIndex < props->Anims.size() ? props->Anims[m_AnimationIndex] : 0;
}

const char* CKnight::GetSecondModelName() const {
    const CLoadedModel* model = m_Second != nullptr ? GetLoadedModel(m_Second) : nullptr;
    return model != nullptr ? model->Name.c_str() : nullptr;
}

TW_REGISTER_CLASS(ED::CKnight, CKnight::kClassId);

}  // namespace ED
