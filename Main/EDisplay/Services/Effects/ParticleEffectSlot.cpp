/*
 * Keeps one particle system hanging on a model's node or standing at a world position. Attach
 * makes the system when needed and places its frame; AttachToNode finds the node for it, and
 * Refresh decides whether attaching is needed at all. Release also clears the model ID, so a later
 * Refresh with a nonzero model builds a new system.
 */
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"

#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"

namespace Kit = Platform::Kit;

namespace ED {

namespace {

// A frame is tested before its children, so if several carry the ID, the first one in depth-first
// order wins.
Kit::Frame* FindNodeBelow(Kit::Frame* frame, int32_t node) {
    if (frame == nullptr) return nullptr;
    if (frame->GetHAnimNodeID() == node) return frame;
    for (Kit::Frame* child : frame->Children()) {
        if (Kit::Frame* found = FindNodeBelow(child, node)) return found;
    }
    return nullptr;
}

}  // namespace

Kit::Frame* FindNodeFrame(Kit::Clump* clump, int32_t node) {
    return clump != nullptr ? FindNodeBelow(clump->GetFrame(), node) : nullptr;
}

ParticleEffectSlot::ParticleEffectSlot(bool fixed) : Fixed(fixed ? 1u : 0u) {}

ParticleEffectSlot::~ParticleEffectSlot() { Release(true); }

Kit::Frame* ParticleEffectSlot::Attach(Kit::Frame* node, uint32_t model, const CEffectProps* props) {
    // Returning this early leaves an existing system and the dirty flag untouched.
    if (node == nullptr && Fixed == 0) return nullptr;
    if (System != nullptr && model != ModelID) Release(true);
    if (System == nullptr) {
        System = std::make_unique<CEffectParticleSystem>();
        System->CreateModel(model);
        ModelID = model;
        if (props != nullptr) System->Init(nullptr, props);
        System->StartEmitting();
        Emitting = true;
    }
    Kit::Frame* frame = System->GetFrame();
    if (frame != nullptr) {
        if (Fixed == 0) {
            // Records the node's world position at the moment of attaching; it is not updated as
            // the node moves.
            const Kit::Vec3& at = node->GetLTM()->pos;
            Position[0] = at.x, Position[1] = at.y, Position[2] = at.z;
            node->AddChild(frame);
        } else {
            float z = Position[2];
            // With the surface at 12 and an offset of 1.5 the frame goes to 13.5. Position[2]
            // itself is unchanged, so the height is worked out afresh on each attach.
            if (HeightOffset != 0.0f) z = EffectSurfaceHeight(Position[0], Position[1]) + HeightOffset;
            frame->Translate({Position[0], Position[1], z}, Kit::Combine::Replace);
        }
    }
    Dirty = false;
    return frame;
}

Kit::Frame* ParticleEffectSlot::AttachToNode(Kit::Clump* clump, uint32_t model, uint32_t node,
                                             const CEffectProps* props) {
    if (Fixed == 0) NodeID = node;
    Kit::Frame* frame = FindNodeFrame(clump, static_cast<int32_t>(node));
    if (frame == nullptr && clump != nullptr) frame = clump->GetFrame();
    return Attach(frame, model, props);
}

void ParticleEffectSlot::Refresh(Kit::Clump* clump, uint32_t model, uint32_t node, const CEffectProps* props) {
    if (model != ModelID || node != NodeID || (Fixed != 0 && Dirty)) AttachToNode(clump, model, node, props);
}

void ParticleEffectSlot::Update(uint32_t turn, float time) {
    // Without a node only a fixed slot gets through Attach. The null props matter only if a system
    // has to be made, which then goes without Init.
    if (Dirty) Attach(nullptr, ModelID, nullptr);
    if (System != nullptr) System->Update(turn, time);
}

void ParticleEffectSlot::Release(bool detach) {
    if (System != nullptr) {
        Kit::Frame* frame = System->GetFrame();
        // The frame must leave the model's hierarchy before the system is deleted, while GetFrame
        // can still supply it.
        if (detach && Fixed == 0 && frame != nullptr && frame->GetParent() != nullptr) frame->RemoveChild();
        System.reset();
    }
    ModelID = 0;
    NodeID = 0;
    Emitting = false;
}

void ParticleEffectSlot::StartEmitting() {
    // The flag keeps a system that is already emitting from being started again.
    if (System == nullptr || Emitting) return;
    System->StartEmitting();
    Emitting = true;
}

void ParticleEffectSlot::StopEmitting() {
    if (System != nullptr && Emitting) System->StopEmitting();
    Emitting = false;
}

uint32_t ParticleEffectSlot::LiveParticleCount() const { return System != nullptr ? System->LiveParticleCount() : 0u; }

// A slot without a system counts as empty, so the answer is true.
bool ParticleEffectSlot::IsVisibleOrEmpty() const { return System == nullptr || System->IsVisibleOrEmpty(); }

}  // namespace ED
