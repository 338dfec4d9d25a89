/*
 * Clones a loaded model into a clump and ties it to a display entity for as long as it is shown.
 * Attach first takes down the previous clump through Remove, then builds, colours and places the
 * new one. It records the clump and both IDs last, so a failed attempt leaves the object empty and
 * the same request is tried again on the next call. Attach and SetRememberedInFog share the player
 * byte of the atoms, each replacing only its own bits.
 */
#include "EDisplay/Services/DisplayEntities/AttachedModel.h"

#include "EDisplay/Services/Attachments/ModelSlot.h"
#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {

void CAttachedModel::Attach(CDisplayStaticEntity& entity, Kit::Clump* parent, uint32_t model, int32_t node,
                            int32_t player, bool ownFrame) {
    if (model == m_Model && node == m_Node && (m_Clump != nullptr || model == 0)) return;
    Remove();
    const SEntityDisplayContext* context = entity.GetContext();
    if (model == 0 || parent == nullptr || context == nullptr || !context->GetModel) return;
    CLoadedModel* loaded = context->GetModel(model);
    Kit::Frame* at = FindNodeFrame(parent, node);
    if (at == nullptr) at = parent->GetFrame();
    if (loaded == nullptr || at == nullptr) return;
    Kit::Clump* clump = InstantiateModel(*loaded);
    if (clump == nullptr) return;
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->DisplayEntity = static_cast<IDisplayEntityView*>(&entity);
        data->Player = static_cast<uint8_t>(player);
    }
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) {
            // The low seven bits take the player while the top bit, the fog mark, is kept: 0x80
            // with player 3 becomes 0x83.
            atom->PlayerColor = static_cast<uint8_t>((atom->PlayerColor & 0x80) | (player & 0x7F));
        }
    }
    Kit::Frame* frame = clump->GetFrame();
    if (ownFrame) {
        PlaceFrameAtPose(frame, *at->GetLTM());
    } else {
        at->AddChild(frame);
    }
    // The height is read only now because the frame's world position depends on the placement or
    // parent chosen just above.
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->GroundHeightValid = 1;
        data->GroundHeight = frame->GetLTM()->pos.z;
    }
    if (context->World != nullptr) context->World->AddClump(clump);
    m_Clump = clump;
    m_Model = model;
    m_Node = node;
}

void CAttachedModel::Remove() {
    if (m_Clump != nullptr) {
        if (SClumpDisplayData* data = GetClumpDisplayData(m_Clump)) data->DisplayEntity = nullptr;
        // A clump hung on a node is unhooked before it is destroyed, so that the node's frame
        // keeps no dead child.
        if (Kit::Frame* frame = m_Clump->GetFrame(); frame != nullptr && frame->GetParent() != nullptr) {
            frame->RemoveChild();
        }
        if (Kit::World* world = m_Clump->GetWorld()) world->RemoveClump(m_Clump);
        Kit::Clump::Destroy(m_Clump);
        m_Clump = nullptr;
    }
    m_Model = 0;
    m_Node = 0;
}

// The mark goes to the atoms of the present clump and is not stored, so it has to be set again
// after Attach has built a new one.
void CAttachedModel::SetRememberedInFog(bool remembered) {
    if (m_Clump == nullptr) return;
    for (Kit::Atomic* atomic : m_Clump->Atomics()) {
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) {
            atom->PlayerColor = static_cast<uint8_t>((atom->PlayerColor & 0x7F) | (remembered ? 0x80 : 0));
        }
    }
}

}  // namespace ED
