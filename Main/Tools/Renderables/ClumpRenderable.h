#pragma once
// ERwTools::CRpClumpRenderable: a private copy of a display model that a
// tool shows at a point (the model preview of the tools, the placer's
// preview).  The copy keeps no particle emitters and no atomics that are
// not drawn, is drawn with the "SimpleObject" effect, white when shown and
// in the tint colour when tinted, and stands in a world (not owned) while it
// is shown.

#include <cstdint>

#include "Tools/Renderables/Renderable.h"

namespace Platform::Kit {
class Atomic;
class Clump;
class World;
}  // namespace Platform::Kit

namespace ERwTools {

class CRpClumpRenderable : public IRenderable {
public:
    CRpClumpRenderable() = default;
    ~CRpClumpRenderable() override;
    CRpClumpRenderable(const CRpClumpRenderable&) = delete;
    CRpClumpRenderable& operator=(const CRpClumpRenderable&) = delete;

    // Nothing when the state does not change; 0 takes the clump out of its
    // world, 1 and 2 put it in the world set (when there is one).
    void SetVisible(uint32_t state) override;
    uint32_t IsVisible() const override { return m_State; }
    // Draws the clump now while it is shown and a kit camera is current.
    bool Render() override;
    Platform::Kit::Frame* GetFrame() const override;
    // Moves the clump so that it stands at the point, keeping its rotation.
    void SetPosition(float x, float y, float z) override;

    // Destroys the copy held; then, for a source, takes a new copy turned
    // by `degrees` about the z axis.
    void Create(Platform::Kit::Clump* source, float degrees);
    Platform::Kit::Clump* GetClump() const { return m_Clump; }
    // The world the clump stands in while shown; a shown clump with no
    // world is hidden.
    void SetWorld(Platform::Kit::World* world);
    Platform::Kit::World* GetWorld() const { return m_World; }
    // One atomic of the clump: false in state 0 (not drawn).
    virtual bool RenderAtomic(Platform::Kit::Atomic* atomic);

    // The renderable a clump belongs to (null: none).
    static CRpClumpRenderable* FindByClump(const Platform::Kit::Clump* clump);

private:
    uint32_t m_State = RenderableHidden;
    Platform::Kit::Clump* m_Clump = nullptr;
    Platform::Kit::World* m_World = nullptr;
};

}  // namespace ERwTools
