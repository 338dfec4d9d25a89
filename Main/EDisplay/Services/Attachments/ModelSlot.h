#pragma once
// A model slot: one extra model (a carried good, a tool) shown at a bone of
// an entity's model.  The copy is a clone of the model's atomic; it hangs
// on the bone's frame and follows it, or, with the own-frame switch, stands
// on a frame of its own at the bone's pose when it was set.

#include <cstdint>
#include <functional>

namespace Platform::Kit {
struct Matrix;
class Atomic;
class Clump;
class Frame;
class World;
}  // namespace Platform::Kit

namespace ED {

// Where the slot finds models and puts its copy.
struct SModelSlotServices {
    // The display's model resources: a model's clump (null: none).
    std::function<Platform::Kit::Clump*(uint32_t)> ModelClump;
    Platform::Kit::World* World = nullptr;
};
// The display globals' resource manager and kit world (null where none
// exist).
SModelSlotServices GetDisplayModelSlotServices();

// Sets the frame to the pose (its axes made unit length, so that a scaled
// parent does not scale what stands there) and updates its objects.
void PlaceFrameAtPose(Platform::Kit::Frame* frame, const Platform::Kit::Matrix& pose);

// The atom-data flag an attached copy carries.
inline constexpr uint8_t kAtomDisplayAttachedCopy = 0x40;

class CModelSlot {
public:
    CModelSlot() = default;
    ~CModelSlot() { Release(); }
    CModelSlot(const CModelSlot&) = delete;
    CModelSlot& operator=(const CModelSlot&) = delete;

    // Nothing when model and bone are the current ones; else the current
    // copy goes and the new one is shown (model 0: none).
    void Set(Platform::Kit::Clump* parent, uint32_t modelID, uint32_t boneID, uint8_t playerColor, bool ownFrame,
             const SModelSlotServices& services);
    void Set(Platform::Kit::Clump* parent, uint32_t modelID, uint32_t boneID, uint8_t playerColor, bool ownFrame) {
        Set(parent, modelID, boneID, playerColor, ownFrame, GetDisplayModelSlotServices());
    }
    // Detaches, removes and destroys the copy; both IDs become 0.
    void Release();

    uint32_t GetModelID() const { return m_ModelID; }
    uint32_t GetBoneID() const { return m_BoneID; }
    Platform::Kit::Atomic* GetCopy() const { return m_Copy; }

private:
    void Show(Platform::Kit::Clump* parent, uint8_t playerColor, bool ownFrame, const SModelSlotServices& services);

    uint32_t m_ModelID = 0;
    uint32_t m_BoneID = 0;
    Platform::Kit::Atomic* m_Copy = nullptr;
    Platform::Kit::Frame* m_OwnFrame = nullptr;
};

}  // namespace ED
