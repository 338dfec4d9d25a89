/*
 * Shows one extra model at a bone of a parent clump by cloning the model's first atomic, giving
 * the clone a frame and adding it to the world. Set is the way in: it compares the IDs, lets
 * Release take down the old copy and then has Show build the new one. Show either hangs the clone
 * on the bone's frame or builds a separate frame at the bone's current pose. The slot owns the
 * clone and that separate frame, and Release destroys both.
 */
#include "EDisplay/Services/Attachments/ModelSlot.h"

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/ModelHierarchy.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

Kit::Vec3 Normalized(const Kit::Vec3& v) {
    Kit::Vec3 out{0, 0, 0};
    Platform::Gfx::Vec3Normalize(&out, &v);
    return out;
}

}  // namespace

void PlaceFrameAtPose(Kit::Frame* frame, const Kit::Matrix& pose) {
    Kit::Matrix* m = frame->GetMatrix();
    // Only the direction of each axis is taken over: an axis of (2, 0, 0) becomes (1, 0, 0), while
    // the position is copied unchanged.
    m->right = Normalized(pose.right);
    m->up = Normalized(pose.up);
    m->at = Normalized(pose.at);
    m->pos = pose.pos;
    m->flags = 0;
    frame->UpdateObjects();
}

SModelSlotServices GetDisplayModelSlotServices() {
    SModelSlotServices services;
    if (CGlobalsBaseEx* globals = GetGlobalsBase()) {
        if (IResourceManager* resources = globals->ResourceManager) {
            // The lambda holds a plain pointer to the resource manager, so the returned services
            // must not be used after that manager is gone.
            services.ModelClump = [resources](uint32_t id) { return resources->GetModelClump(id); };
        }
        services.World = globals->World != nullptr ? globals->World->GetKitWorld() : nullptr;
    }
    return services;
}

void CModelSlot::Set(Kit::Clump* parent, uint32_t modelID, uint32_t boneID, uint8_t playerColor, bool ownFrame,
                     const SModelSlotServices& services) {
    // Player colour, frame choice and parent are not compared, so a change in those alone leaves
    // the current copy as it is.
    if (modelID == m_ModelID && boneID == m_BoneID) return;
    // This must come before the new IDs are stored, because Release sets both to 0.
    Release();
    m_ModelID = modelID;
    m_BoneID = boneID;
    if (modelID != 0 && parent != nullptr) Show(parent, playerColor, ownFrame, services);
}

void CModelSlot::Show(Kit::Clump* parent, uint8_t playerColor, bool ownFrame, const SModelSlotServices& services) {
    if (!services.ModelClump) return;
    Kit::Clump* model = services.ModelClump(m_ModelID);
    Kit::Atomic* source = model != nullptr ? TwRw::GetClumpFirstAtomic(model) : nullptr;
    if (source == nullptr) return;
    Kit::HAnimHierarchy* hierarchy = TwRw::GetClumpHierarchy(parent);
    if (hierarchy == nullptr) return;
    Kit::Frame* frame = nullptr;
    const int index = hierarchy->IDGetIndex(static_cast<int32_t>(m_BoneID));
    if (index >= 0 && index < hierarchy->NumNodes()) frame = hierarchy->Nodes()[index].frame;
    if (frame == nullptr) frame = parent->GetFrame();
    if (frame == nullptr) return;

    Kit::Atomic* copy = source->Clone();
    if (copy == nullptr) return;
    const SClumpDisplayData* parentData = GetClumpDisplayData(parent);
    const SModelDisplayProps* props = GetModelDisplayProps(parentData);
    if (props != nullptr && (props->Flags & kModelDisplayFlagNoAttachedShadow) != 0) {
        // The flag is cleared on the clone only, so the source atomic keeps its own shadow
        // setting.
        copy->SetFlags(static_cast<uint8_t>(copy->GetFlags() & ~kAtomicFlagShadowCaster));
    }
    TwRw::CAtomData* atom = TwRw::GetAtomData(copy);
    if (atom != nullptr) {
        atom->Flags |= kAtomDisplayAttachedCopy;
        // Bit 7 stays as cloned and the low seven bits take the player colour: 0x85 with colour 6
        // gives 0x86.
        atom->PlayerColor = static_cast<uint8_t>((atom->PlayerColor & 0x80) | (playerColor & 0x7F));
    }
    if (ownFrame) {
        m_OwnFrame = Kit::Frame::Create();
        PlaceFrameAtPose(m_OwnFrame, *frame->GetLTM());
        copy->SetFrame(m_OwnFrame);
        if (IDisplayEntityView* entity = GetDisplayEntityView(parentData); entity != nullptr && atom != nullptr) {
            atom->PlayerColor = static_cast<uint8_t>((atom->PlayerColor & 0x7F) | (entity->IsVisibleInFoW() ? 0x80 : 0));
        }
        if (props != nullptr && props->CloseUp && atom != nullptr) atom->Flags |= kAtomDisplayCloseUp;
    } else {
        copy->SetFrame(frame);
    }
    if (services.World != nullptr) services.World->AddAtomic(copy);
    m_Copy = copy;
}

void CModelSlot::Release() {
    if (m_Copy != nullptr) {
        // The copy leaves its frame and its world before it is destroyed, and the own frame goes
        // last, when no copy refers to it.
        m_Copy->SetFrame(nullptr);
        if (Kit::World* world = m_Copy->GetWorld()) world->RemoveAtomic(m_Copy);
        Kit::Atomic::Destroy(m_Copy);
        m_Copy = nullptr;
    }
    if (m_OwnFrame != nullptr) {
        Kit::Frame::Destroy(m_OwnFrame);
        m_OwnFrame = nullptr;
    }
    m_ModelID = 0;
    m_BoneID = 0;
}

}  // namespace ED
