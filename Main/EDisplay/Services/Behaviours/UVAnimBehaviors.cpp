/*
 * Advances texture animations by writing the display time into the UV slots of an atomic's
 * materials. One behaviour finds its layer atomics by node ID and keeps the pointers, so it
 * collects them again when the hierarchy reports a change, and it takes the layer switches from
 * the logic once a turn. The other keeps just the entity and walks its main clump on each update.
 */
#include "EDisplay/Services/Behaviours/UVAnimBehaviors.h"

#include "EDisplay/Services/Behaviours/LogicSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticWithHierarchy.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace Kit = Platform::Kit;

namespace ED {

void SetAtomicUVAnimTime(Kit::Atomic* atomic, float time) {
    Kit::Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (geometry == nullptr) return;
    // Clones share the materials: each keeps its own time too, which its
    // render callback applies before it is drawn.
    SetAtomicAnimationTime(atomic, time);
    for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
        Kit::Material* material = geometry->GetMaterial(i);
        if (material == nullptr || !material->UVAnimExists()) continue;
        for (Kit::UVAnimSlot& slot : material->UVAnimSlots()) slot.time = time;
        // Applied once per material, after all its slots have the new time.
        Kit::UVAnimApplyUpdate(material);
    }
}

void CUVAnimBehavior::Init(CEntity* entity, const CBehaviorProps* props) {
    m_Entity = entity;
    m_Hierarchy = dynamic_cast<CDisplayStaticWithHierarchy*>(entity);
    m_Slot = FindLogicSlot<EGL::CUVAnimsSlot>(entity, props);
    Collect();
}

void CUVAnimBehavior::Collect() {
    // Cleared first, so that an early return or a layer missing from the new model leaves null and
    // no pointer into the old one.
    for (Kit::Atomic*& atomic : m_Atomics) atomic = nullptr;
    // A building's main clump is the model of its current level.
    Kit::Clump* clump = m_Entity != nullptr ? m_Entity->GetMainClump() : nullptr;
    if (clump == nullptr) return;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        Kit::Frame* frame = atomic->GetFrame();
        if (frame == nullptr || (atomic->GetFlags() & TwRw::kAtomicUVAnimated) == 0) continue;
        // Node 702 gives layer 2; IDs below 700 or above 703 fail the range test. If two animated
        // atomics share a node, the later one in the clump is kept.
        const int32_t layer = frame->GetHAnimNodeID() - kFirstLayerNode;
        if (layer >= 0 && layer < kLayers) m_Atomics[layer] = atomic;
    }
}

void CUVAnimBehavior::RecollectIfRebuilt() {
    if (m_Hierarchy != nullptr && m_Hierarchy->IsHierarchyChanged()) Collect();
}

void CUVAnimBehavior::UpdateNextTurn(uint32_t turn, float time) {
    // Without a valid logic entity the last switches stay in force, so running layers keep
    // running.
    if (m_Slot != nullptr && m_Entity != nullptr && m_Entity->IsLogicEntityValid()) {
        EGL::SSlotArgsUVAnims args;
        m_Slot->CopyArgs(args);
        for (int i = 0; i < kLayers; ++i) m_Flags[i] = args.Layers[i];
    }
    UpdateWithinTurn(turn, time);
}

void CUVAnimBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    // Comes before the loop, which would otherwise write through atomics of a replaced model.
    RecollectIfRebuilt();
    for (int i = 0; i < kLayers; ++i) {
        if (m_Flags[i] != 0 && m_Atomics[i] != nullptr) SetAtomicUVAnimTime(m_Atomics[i], time);
    }
}

void CPermanentUVAnimBehavior::UpdateWithinTurn(uint32_t /*turn*/, float time) {
    Kit::Clump* clump = m_Entity != nullptr ? m_Entity->GetMainClump() : nullptr;
    if (clump == nullptr) return;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if ((atomic->GetFlags() & TwRw::kAtomicUVAnimated) != 0) SetAtomicUVAnimTime(atomic, time);
    }
}

TW_REGISTER_CLASS(ED::CUVAnimBehavior, CUVAnimBehavior::kClassId);
TW_REGISTER_CLASS(ED::CPermanentUVAnimBehavior, CPermanentUVAnimBehavior::kClassId);

}  // namespace ED
