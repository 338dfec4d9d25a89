#pragma once
// What the display's services read of the entity display's objects: the
// model display properties that a clump's display data points to, and the
// display entity behind a clump.  The entity display stores exactly these
// types in the per-clump data (`SClumpDisplayData::ModelDisplayProps` and
// `DisplayEntity`).

#include <cstdint>

#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Atomic;
class Clump;
}  // namespace Platform::Kit

namespace ED {

// Model display-property flag bits.
inline constexpr uint8_t kModelDisplayFlagNoAttachedShadow = 0x08;  // attached copies cast no shadow

struct SModelDisplayProps {
    uint8_t Flags = 0;
    uint32_t SeasonMask = 15;      // the season-visibility mask
    bool CloseUp = false;          // culled by the close-up camera
    bool FogOfWarEffect = false;   // drawn with the fog-of-war effect
    int8_t SortByte = 0;           // negative: never in the globals' visible-clump list
    uint32_t AuraValue = 0;
};

class IDisplayEntityView {
public:
    virtual ~IDisplayEntityView() = default;
    // The logic entity's identifier.
    virtual uint32_t GetEntityID() const = 0;
    virtual float GetDisplayHeight() const = 0;
    virtual void SetCloseUpHidden(bool hidden) = 0;
    virtual bool IsVisibleInFoW() const = 0;

    // What the render lists ask while drawing the entity's atomics (the
    // pass numbers of ERenderPass).
    virtual void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) { (void)atomic, (void)pass; }
    // The height above the ground the model is cut at; below 0: not cut.
    virtual float GetClipHeight(Platform::Kit::Clump* clump) const {
        (void)clump;
        return -1.0f;
    }
    // The cut plane's normal for a clump (turned round while a model swap
    // is pending).
    virtual Platform::Kit::Vec3 GetDirection(Platform::Kit::Clump* clump) const {
        (void)clump;
        return {0.0f, 0.0f, -1.0f};
    }
    virtual bool IsModelSwapPending() const { return false; }
};

inline const SModelDisplayProps* GetModelDisplayProps(const SClumpDisplayData* data) {
    return data != nullptr ? static_cast<const SModelDisplayProps*>(data->ModelDisplayProps) : nullptr;
}
inline IDisplayEntityView* GetDisplayEntityView(const SClumpDisplayData* data) {
    return data != nullptr ? static_cast<IDisplayEntityView*>(data->DisplayEntity) : nullptr;
}

}  // namespace ED
