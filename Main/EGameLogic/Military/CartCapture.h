#pragma once
// Capturing a cart that carries a load: the cart goes to the capturing
// player (re-created by the logic unless the event already names the new
// entity) and its load is handed to the new entity.

#include <cstdint>

namespace EGL {

class CEntity;
class CEventCapture;

// Writes the new entity into the event.  The cart's own object may be gone
// afterwards: the caller passes its load in and touches none of its members
// after the call.  A good type of 0 hands nothing over.
void CaptureCart(CEntity& cart, CEventCapture& capture, uint32_t goodType, uint32_t amount, uint32_t handOverEvent);

}  // namespace EGL
