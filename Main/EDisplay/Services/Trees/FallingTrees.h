#pragma once
// Trees being felled are drawn one at a time after each part's batches,
// with the falling effects, which read the fall angle where the batched
// effects read the scale.  One part renderer a part chooses the set-up and
// the draw.

#include <vector>

namespace Platform::Kit {
class Texture;
}
namespace TwRw {
class CEffect;
}

namespace ED {

class CSpeedTreeRenderer;
class CSpeedTreeWrapper;
struct STreeEffectHandles;

class CFallingRenderer {
public:
    virtual ~CFallingRenderer() = default;
    // Draws the list's trees one by one; nothing when the first tree's
    // type has no buffers for the part.
    virtual void RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                                   STreeEffectHandles& handles) = 0;
};

class CFallingBranchesRenderer final : public CFallingRenderer {
public:
    explicit CFallingBranchesRenderer(CSpeedTreeRenderer& renderer) : m_Renderer(renderer) {}
    void RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                           STreeEffectHandles& handles) override;

private:
    CSpeedTreeRenderer& m_Renderer;
};

class CFallingFrondsRenderer final : public CFallingRenderer {
public:
    explicit CFallingFrondsRenderer(Platform::Kit::Texture* composite) : m_Composite(composite) {}
    void RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                           STreeEffectHandles& handles) override;

private:
    Platform::Kit::Texture* m_Composite;
};

class CFallingLeavesRenderer final : public CFallingRenderer {
public:
    explicit CFallingLeavesRenderer(Platform::Kit::Texture* composite) : m_Composite(composite) {}
    void RenderFallingList(const std::vector<CSpeedTreeWrapper*>& list, TwRw::CEffect* effect,
                           STreeEffectHandles& handles) override;

private:
    Platform::Kit::Texture* m_Composite;
};

}  // namespace ED
