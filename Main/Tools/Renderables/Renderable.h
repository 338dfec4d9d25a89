#pragma once
// ERwTools::IRenderable: a guide a tool draws into the 3D view (a model
// preview, a brush outline, a selection on the ground).  Its visible state
// is 0 hidden, 1 shown or 2 shown tinted (a place where the thing may not
// go).

#include <cstdint>

namespace Platform::Kit {
class Clump;
class Frame;
}  // namespace Platform::Kit

namespace ERwTools {

enum ERenderableState : uint32_t { RenderableHidden = 0, RenderableShown = 1, RenderableTinted = 2 };

class IRenderable {
public:
    virtual void SetVisible(uint32_t state) = 0;
    virtual uint32_t IsVisible() const = 0;
    // Draws now; false when nothing was drawn.
    virtual bool Render() = 0;
    // Null while there is nothing to place.
    virtual Platform::Kit::Frame* GetFrame() const = 0;
    // World units.
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual ~IRenderable() = default;
};

// What the renderables take from the display that it does not offer yet:
// its list of managed clumps (a preview's clump leaves it before it is
// destroyed) and the tint colour of the render settings (red, green, blue,
// alpha bytes).
struct SRenderableDisplay {
    void (*RemoveManagedClump)(Platform::Kit::Clump* clump) = nullptr;
    uint8_t TintColor[4] = {255, 48, 48, 255};
};
SRenderableDisplay& GetRenderableDisplay();

}  // namespace ERwTools
