#pragma once
// ParticleEffectSlot: the small owner of one particle system that display
// entities hang on a node of their model (the particles follow the node)
// or on a fixed world position (the particles stay where they were
// started).  A changed model makes a new system; a dirty slot places its
// system again on its next update.

#include <cstdint>
#include <memory>

namespace Platform::Kit {
class Clump;
class Frame;
}  // namespace Platform::Kit

namespace ED {

class CEffectParticleSystem;
class CEffectProps;

class ParticleEffectSlot {
public:
    // Out of line: the owned system's type is complete only there.
    explicit ParticleEffectSlot(bool fixed = false);
    // Releases the system, detaching its frame.
    ~ParticleEffectSlot();
    ParticleEffectSlot(const ParticleEffectSlot&) = delete;
    ParticleEffectSlot& operator=(const ParticleEffectSlot&) = delete;

    // Without node, a slot that is not fixed does nothing.  A different
    // model releases the old system first; a new system is made for the
    // model at the origin (taking the props' emitter life time) and starts
    // emitting.  A slot on a node then hangs the system's frame under the
    // node; a fixed slot moves it to its position (on the surface plus the
    // height offset when that is not 0).  The slot is clean afterwards.
    // Answers the system's frame (null: none).
    Platform::Kit::Frame* Attach(Platform::Kit::Frame* node, uint32_t model, const CEffectProps* props);
    // On the clump's frame with the node ID (the clump's own frame when no
    // frame has it); a slot that is not fixed keeps the node ID.
    Platform::Kit::Frame* AttachToNode(Platform::Kit::Clump* clump, uint32_t model, uint32_t node,
                                       const CEffectProps* props);
    // AttachToNode only when the model or the node changed, or a fixed slot
    // is dirty.
    void Refresh(Platform::Kit::Clump* clump, uint32_t model, uint32_t node, const CEffectProps* props);
    // A dirty slot attaches again first; then the system's update.
    void Update(uint32_t turn, float time);
    // Detaches the system's frame from its parent when asked (slots on a
    // node only) and deletes the system; model, node and emitting become 0.
    void Release(bool detach);
    void StartEmitting();
    // Stops the system's emitting; the flag is cleared in any case.
    void StopEmitting();
    uint32_t LiveParticleCount() const;
    bool IsVisibleOrEmpty() const;
    CEffectParticleSystem* GetSystem() const { return System.get(); }

    uint32_t ModelID = 0;
    uint32_t NodeID = 0;
    uint32_t Fixed = 0;         // nonzero: at a world position, not on a node
    float HeightOffset = 0.0f;  // above the surface for fixed slots; 0: z as given
    bool Dirty = false;
    bool Emitting = false;
    float InitialPosition[3] = {0, 0, 0};
    float Position[3] = {0, 0, 0};
    std::unique_ptr<CEffectParticleSystem> System;
};

// The clump's frame that carries the node ID, depth first (null: none).
Platform::Kit::Frame* FindNodeFrame(Platform::Kit::Clump* clump, int32_t node);

}  // namespace ED
