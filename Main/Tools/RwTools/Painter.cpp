/*
 * Turns mouse events into ground points for the attached host. HandleInput sorts the event,
 * OnMouseMove and OnButtonDown project the pixel through ValidGroundPoint, and the answer of the
 * host's PaintMove or PaintButtonDown goes back to the caller. The host is looked up again for
 * each event. PaintAt goes straight to the host, with no projection and no validity check.
 */
#include "Tools/RwTools/Painter.h"

#include "Tools/Renderables/Renderable.h"
#include "Tools/RwTools/MouseInput.h"
#include "Tools/RwTools/RwToolsClasses.h"

namespace Kit = Platform::Kit;

namespace ERwTools {

CRwPainter::~CRwPainter() { ForgetRwToolInstance(kClassId, this); }

void* CRwPainter::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        case EToolsManager::kRuntimeClassId: return GetRwToolsRuntimeClass(kClassId);
        case kPainterId: return static_cast<IPainter*>(this);
        case EToolsManager::kInputDrivenId: return static_cast<EToolsManager::IInputDriven*>(this);
        case kSimpleToolPartId: return static_cast<EToolsManager::ITool*>(&m_Tool);
        default: return nullptr;
    }
}


bool CRwPainter::PaintAt(float x, float y, uint32_t keyData) {
    IPainterHost* host = Host();
    return host != nullptr && host->PaintMove(x, y, keyData);
}

bool CRwPainter::ValidGroundPoint(IPainterHost& host, int32_t x, int32_t y, Kit::Vec3& point) {
    // The host is asked about the point only after ScreenToWorld has succeeded, so it never judges
    // a point that was not projected.
    const bool valid = GetCoordTransformer()->ScreenToWorld(host.GetCamera(), static_cast<float>(x),
                                                            static_cast<float>(y), point, kToolPlaneHeight) &&
                       host.IsValidPoint(point);
    if (m_Cursor != nullptr) {
        m_Cursor->SetVisible(valid ? RenderableShown : RenderableHidden);
        // A hidden cursor keeps its last position.
        if (valid) m_Cursor->SetPosition(point.x, point.y, point.z);
    }
    return valid;
}

bool CRwPainter::OnMouseMove(int32_t x, int32_t y, uint32_t keyData) {
    IPainterHost* host = Host();
    Kit::Vec3 point{};
    // The order matters: ValidGroundPoint also moves or hides the cursor, so it must run before
    // the button test for the cursor to follow a mouse with no button held.
    if (host == nullptr || !ValidGroundPoint(*host, x, y, point) || !HasLeftOrRight(keyData)) return false;
    return host->PaintMove(point.x, point.y, keyData);
}

bool CRwPainter::OnButtonDown(int32_t x, int32_t y, uint32_t keyData) {
    IPainterHost* host = Host();
    Kit::Vec3 point{};
    if (host == nullptr || !ValidGroundPoint(*host, x, y, point) || !HasLeftOrRight(keyData)) return false;
    return host->PaintButtonDown(point.x, point.y, keyData);
}

bool CRwPainter::HandleInput(const Tw::CInputEvent& event, Tw::IObject* /*handledBy*/) {
    const Tw::CMouseEvent* mouse = AsMouseEvent(event);
    if (mouse == nullptr || Host() == nullptr) return false;
    const uint32_t keyData = static_cast<uint32_t>(mouse->m_KeyData);
    if (event.GetEventId() == Tw::EventMouseMove) return OnMouseMove(mouse->m_X, mouse->m_Y, keyData);
    if (event.GetEventId() == Tw::EventMouseButtonDown) return OnButtonDown(mouse->m_X, mouse->m_Y, keyData);
    return false;
}

}  // namespace ERwTools
