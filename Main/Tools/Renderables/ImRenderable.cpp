/*
 * Holds vertex and index arrays that a derived class fills, and an atomic whose frame places them.
 * SetVisible and Render call the virtual Create when the atomic is missing, which is where a
 * derived class can allocate and fill its arrays. When the atomic itself is rendered, its callback
 * finds the owner in a static registry and calls the owner's Render.
 */
#include "Tools/Renderables/ImRenderable.h"

#include <unordered_map>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"

namespace Kit = Platform::Kit;

namespace ERwTools {
namespace {

std::unordered_map<const Kit::Atomic*, CImRenderable*>& AtomicRegistry() {
    static std::unordered_map<const Kit::Atomic*, CImRenderable*> registry;
    return registry;
}

Kit::Atomic* AtomicRegistryCallback(Kit::Atomic* atomic) {
    if (CImRenderable* owner = CImRenderable::FindByAtomic(atomic)) owner->Render();
    return atomic;
}

}  // namespace

CImRenderable* CImRenderable::FindByAtomic(const Kit::Atomic* atomic) {
    const auto it = AtomicRegistry().find(atomic);
    return it != AtomicRegistry().end() ? it->second : nullptr;
}

// In a destructor the call reaches this class's Release, not an override.
CImRenderable::~CImRenderable() { Release(true); }

void CImRenderable::SetVisible(uint32_t visible) {
    m_Visible = visible;
    if (visible != 0 && m_Atomic == nullptr) Create();
}

bool CImRenderable::Render() {
    if (m_Visible == 0 || Kit::Camera::GetCurrentCamera() == nullptr) return false;
    if (m_Atomic == nullptr) Create();
    // Draws nothing itself; true tells the derived class that it may draw.
    return true;
}

Kit::Frame* CImRenderable::GetFrame() const { return m_Atomic != nullptr ? m_Atomic->GetFrame() : nullptr; }

void CImRenderable::SetPosition(float x, float y, float z) {
    Kit::Frame* frame = GetFrame();
    if (frame == nullptr) return;
    frame->GetMatrix()->pos = {x, y, z};
    // The position was written straight into the matrix, so the frame has to be told of the
    // change.
    frame->UpdateObjects();
}

void CImRenderable::Create() {
    // Keeps the atomic and its frame, so the position survives a rebuild; the arrays are gone and
    // must be filled again.
    Release(false);
    if (m_Atomic == nullptr) {
        m_Atomic = Kit::Atomic::Create();
        m_Atomic->SetRenderCallBack(&AtomicRegistryCallback);
        AtomicRegistry()[m_Atomic] = this;
        m_Atomic->SetFrame(Kit::Frame::Create());
        m_Atomic->SetFlags(Kit::ATOMIC_RENDER);
    }
    if (Kit::World* world = m_Atomic->GetWorld()) world->RemoveAtomic(m_Atomic);
}

void CImRenderable::Release(bool destroyAtomic) {
    m_Vertices.reset();
    m_Indices.reset();
    m_VertexCount = 0;
    m_IndexCount = 0;
    if (!destroyAtomic || m_Atomic == nullptr) return;
    AtomicRegistry().erase(m_Atomic);
    if (Kit::World* world = m_Atomic->GetWorld()) world->RemoveAtomic(m_Atomic);
    // Fetched while the atomic still exists, and destroyed after it, so the atomic never points to
    // a freed frame.
    Kit::Frame* frame = m_Atomic->GetFrame();
    Kit::Atomic::Destroy(m_Atomic);
    m_Atomic = nullptr;
    Kit::Frame::Destroy(frame);
}

void CImRenderable::AllocateArrays(uint32_t vertexCount, uint32_t indexCount) {
    // The trailing parentheses zero the elements; a count of 0 gives a null array, which
    // DrawArrays refuses.
    m_Vertices.reset(vertexCount > 0 ? new Kit::Im3DVertex[vertexCount]() : nullptr);
    m_Indices.reset(indexCount > 0 ? new uint16_t[indexCount]() : nullptr);
    m_VertexCount = vertexCount;
    m_IndexCount = indexCount;
}

bool CImRenderable::DrawArrays(int primitive) {
    if (m_VertexCount == 0 || m_IndexCount == 0 || m_Atomic == nullptr) return false;
    Kit::Frame* frame = m_Atomic->GetFrame();
    const Kit::Matrix* ltm = frame != nullptr ? frame->GetLTM() : nullptr;
    if (Kit::Im3D::Transform(m_Vertices.get(), m_VertexCount, ltm, Kit::IM3D_VERTEXRGBA | Kit::IM3D_NOLIGHT) ==
        nullptr) {
        return false;
    }
    // The result is kept so that End closes a successful Transform whether or not the draw worked.
    const bool drawn = Kit::Im3D::RenderIndexedPrimitive(primitive, m_Indices.get(), m_IndexCount);
    Kit::Im3D::End();
    return drawn;
}

}  // namespace ERwTools
