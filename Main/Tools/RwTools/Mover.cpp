/*
 * Turns mouse drags into move and rotate calls on the host. A button press that GrabTest accepts
 * starts a grab, later mouse moves go to DragTo or RotateTo, and a button release ends it. The
 * grab point and the last y are kept between events, so the host is given the change since the
 * previous event, not a total.
 */
#include "Tools/RwTools/Mover.h"

#include "Tools/RwTools/MouseInput.h"
#include "Tools/RwTools/RwToolsClasses.h"

namespace Kit = Platform::Kit;

namespace ERwTools {

CRwMover::~CRwMover() { ForgetRwToolInstance(kClassId, this); }

void* CRwMover::CastToIdentifier(uint32_t interfaceId) {
    switch (interfaceId) {
        case EToolsManager::kRuntimeClassId: return GetRwToolsRuntimeClass(kClassId);
        case kMoverId: return static_cast<IMover*>(this);
        case EToolsManager::kInputDrivenId: return static_cast<EToolsManager::IInputDriven*>(this);
        case kSimpleToolPartId: return static_cast<EToolsManager::ITool*>(&m_Tool);
        default: return nullptr;
    }
}


void CRwMover::MoveBy(float dx, float dy) {
    if (IMoverHost* host = Host()) host->MoveBy(dx, dy);
}

void CRwMover::RotateBy(float delta) {
    if (IMoverHost* host = Host()) host->RotateBy(delta);
}

// Serves both the press and each step of a drag. A grab already held goes on as long as the pixel
// projects onto the tool plane; otherwise the world is picked and the host decides, being given
// null when nothing was hit. Without a host the result is false with the default transformer,
// which refuses a null camera.
bool CRwMover::GrabTest(int32_t x, int32_t y) {
    m_LastY = y;
    IMoverHost* host = Host();
    Kit::Camera* camera = host != nullptr ? host->GetCamera() : nullptr;
    const bool projected = m_Transformer.Get()->ScreenToWorld(camera, static_cast<float>(x), static_cast<float>(y),
                                                              m_GrabPoint, kToolPlaneHeight);
    if (m_Grabbed && projected) return true;
    m_Grabbed = false;
    PickResults results;
    m_Picker.PickInWorld(results, camera, x, y, nullptr);
    if (host != nullptr && host->MayGrab(results.empty() ? nullptr : results.front())) m_Grabbed = true;
    return m_Grabbed;
}

void CRwMover::DragTo(int32_t x, int32_t y) {
    if (!m_Grabbed) return;
    // Saved first because GrabTest overwrites m_GrabPoint: going from (10, 5) to (13, 4) gives
    // MoveBy(3, -1). The default transformer leaves the point as it was when it fails, so a grab
    // kept by the pick alone then moves by 0.
    const Kit::Vec3 old = m_GrabPoint;
    GrabTest(x, y);
    if (m_Grabbed) MoveBy(m_GrabPoint.x - old.x, m_GrabPoint.y - old.y);
}

void CRwMover::RotateTo(int32_t y) {
    if (!m_Grabbed) return;
    RotateBy(static_cast<float>(y - m_LastY));
    // The next step counts from here: y going 200, 195, 193 turns by -5 and then by -2.
    m_LastY = y;
}

bool CRwMover::HandleInput(const Tw::CInputEvent& event, Tw::IObject* /*handledBy*/) {
    const Tw::CMouseEvent* mouse = AsMouseEvent(event);
    if (mouse == nullptr) return false;
    const uint32_t keyData = static_cast<uint32_t>(mouse->m_KeyData);
    switch (event.GetEventId()) {
        case Tw::EventMouseButtonDown:
            if (!HasLeftOrRight(keyData) || !GrabTest(mouse->m_X, mouse->m_Y)) return false;
            m_Moved = false;
            if (IMoverHost* host = Host()) host->BeginMove();
            return true;
        case Tw::EventMouseMove:
            if (!m_Grabbed) return false;
            if (!HasLeftOrRight(keyData)) {
                m_Grabbed = false;
                m_Moved = false;
                return false;
            }
            m_Moved = true;
            // The left button wins when both are held, so rotating needs the right button alone.
            if ((keyData & static_cast<uint32_t>(Tw::kMouseButtonLeft)) != 0) {
                DragTo(mouse->m_X, mouse->m_Y);
            } else {
                RotateTo(mouse->m_Y);
            }
            return true;
        case Tw::EventMouseButtonUp:
            if (!HasLeftOrRight(keyData)) return false;
            if (m_Moved) {
                if (IMoverHost* host = Host()) host->EndMove();
            }
            m_Grabbed = false;
            m_Moved = false;
            return false;
        default:
            return false;
    }
}

}  // namespace ERwTools
