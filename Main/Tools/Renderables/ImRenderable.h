#pragma once
// ERwTools::CImRenderable: geometry its owner builds itself (immediate-mode
// vertex and index arrays) on a kit atomic of its own with its own frame,
// which gives the position.  The atomic is made on demand, is in no world
// and is drawn by whoever renders it; derived classes fill the arrays and
// draw in Render.

#include <cstdint>
#include <memory>

#include "Platform/Kit/Im3D/Im3D.h"
#include "Tools/Renderables/Renderable.h"

namespace Platform::Kit {
class Atomic;
}

namespace ERwTools {

class CImRenderable : public IRenderable {
public:
    CImRenderable() = default;
    ~CImRenderable() override;
    CImRenderable(const CImRenderable&) = delete;
    CImRenderable& operator=(const CImRenderable&) = delete;

    // Turning on makes the atomic when there is none.
    void SetVisible(uint32_t visible) override;
    uint32_t IsVisible() const override { return m_Visible; }
    // False while hidden or without a current kit camera; else makes the
    // atomic when missing and answers true (derived classes draw here).
    bool Render() override;
    Platform::Kit::Frame* GetFrame() const override;
    void SetPosition(float x, float y, float z) override;

    // Frees the arrays; makes the atomic, its frame and its registration
    // when there is none; takes the atomic out of any world.
    virtual void Create();
    // Frees the arrays; with the flag, also the atomic and its frame.
    virtual void Release(bool destroyAtomic);

    Platform::Kit::Atomic* GetAtomic() const { return m_Atomic; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetIndexCount() const { return m_IndexCount; }

    // The renderable an atomic belongs to (null: none).
    static CImRenderable* FindByAtomic(const Platform::Kit::Atomic* atomic);

protected:
    // New arrays of the sizes (the old ones freed), for the derived class
    // to fill.
    void AllocateArrays(uint32_t vertexCount, uint32_t indexCount);
    Platform::Kit::Im3DVertex* Vertices() { return m_Vertices.get(); }
    uint16_t* Indices() { return m_Indices.get(); }
    // Draws the arrays as indexed primitives of the kind, placed by the
    // atomic's frame; false when there is nothing to draw.
    bool DrawArrays(int primitive);

private:
    uint32_t m_Visible = 0;
    uint32_t m_Reserved = 0;
    std::unique_ptr<uint16_t[]> m_Indices;
    std::unique_ptr<Platform::Kit::Im3DVertex[]> m_Vertices;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    Platform::Kit::Atomic* m_Atomic = nullptr;
};

}  // namespace ERwTools
