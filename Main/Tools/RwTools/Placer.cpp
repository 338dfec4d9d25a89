/*
 * Moves a preview over the ground with the mouse and asks the host to place at its point on a left
 * click. Moves and left presses store the mouse position and run UpdatePreview, which projects it,
 * keeps the result in m_Point and sets the preview's look; the release then calls Place with that
 * stored point. The preview's visibility is therefore state as well as display: Place reads it to
 * know whether m_Point is current.
 */
#include "Tools/RwTools/Placer.h"

#include "Tools/Renderables/Renderable.h"
#include "Tools/RwTools/MouseInput.h"
#include "Tools/RwTools/RwToolsClasses.h"

namespace Kit = Platform::Kit;

namespace ERwTools {

// Only the process's placer is kept by its runtime class.
CRwPlacer::~CRwPlacer() { ForgetRwToolInstance(kClassId, this); }

void* CRwPlacer::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        case EToolsManager::kSingletonId: return this;
        case EToolsManager::kRuntimeClassId: return GetRwToolsRuntimeClass(kClassId);
        case kPlacerId: return static_cast<IPlacer*>(this);
        case EToolsManager::kInputDrivenId: return static_cast<EToolsManager::IInputDriven*>(this);
        case kSimpleToolPartId: return static_cast<EToolsManager::ITool*>(&m_Tool);
        default: return nullptr;
    }
}

void* CRwPlacer_NoSingelton::CastToIdentifier(uint32_t interfaceId) {
    // This placer is not shared, so it must not answer as a singleton. The runtime class needs its
    // own branch too, since the base would look it up by the base's kClassId.
    if (interfaceId == EToolsManager::kSingletonId) return nullptr;
    if (interfaceId == EToolsManager::kRuntimeClassId) return GetRwToolsRuntimeClass(kClassId);
    return CRwPlacer::CastToIdentifier(interfaceId);
}


void CRwPlacer::SetRenderable(IRenderable* renderable) {
    m_Preview = renderable;
    // Hidden until the first projection, which also keeps Place from using a point that belongs to
    // an earlier preview.
    if (renderable != nullptr) renderable->SetVisible(RenderableHidden);
}

bool CRwPlacer::ScreenToWorld(Kit::Camera* camera, int32_t x, int32_t y, Kit::Vec3& out) {
    return m_Transformer.Get()->ScreenToWorld(camera, static_cast<float>(x), static_cast<float>(y), out,
                                              kToolPlaneHeight);
}

// Needs a preview; HandleInput returns early without one.
void CRwPlacer::UpdatePreview() {
    IPlacerHost* host = Host();
    Kit::Vec3 point{};
    if (host == nullptr || !ScreenToWorld(host->GetCamera(), m_MouseX, m_MouseY, point)) {
        m_Preview->SetVisible(RenderableHidden);
        return;
    }
    m_Point = point;
    m_Preview->SetVisible(host->IsValidPoint(point) ? RenderableShown : RenderableTinted);
    m_Preview->SetPosition(point.x, point.y, point.z);
}

void CRwPlacer::Place(uint32_t modifiers) {
    // Only a hidden preview stops the placement. A tinted one still reaches the host, which has
    // the last word on the point.
    if (m_Preview->IsVisible() == RenderableHidden) return;
    if (IPlacerHost* host = Host()) host->Place(m_Point, modifiers);
}

bool CRwPlacer::HandleInput(const Tw::CInputEvent& event, Tw::IObject* /*handledBy*/) {
    const Tw::CMouseEvent* mouse = AsMouseEvent(event);
    if (m_Preview == nullptr || mouse == nullptr) return false;
    const bool left = (MouseButtons(*mouse) & static_cast<uint32_t>(Tw::kMouseButtonLeft)) != 0;
    switch (event.GetEventId()) {
        case Tw::EventMouseMove:
            m_MouseX = mouse->m_X;
            m_MouseY = mouse->m_Y;
            break;
        case Tw::EventMouseButtonDown:
            if (!left) return false;
            m_Pressed = true;
            m_MouseX = mouse->m_X;
            m_MouseY = mouse->m_Y;
            break;
        case Tw::EventMouseButtonUp:
            // A release counts only after a left press seen here. Its own coordinates are not
            // used: the point is that of the last move or press.
            if (m_Pressed) {
                if (left) Place(MouseModifiers(*mouse));
                m_Pressed = false;
            }
            return false;
        default:
            return false;
    }
    UpdatePreview();
    return false;
}

}  // namespace ERwTools
