#pragma once
// The net-event signal: the one way the logic's feedback (group 0x23) and
// other reports to a player's interface leave the logic.  A host connects
// a slot to it; nothing in the logic does.  The signal is made empty on
// first use and deleted with its slots when the game logic that was
// current then goes; the next use makes a new, empty one.

#include "TwLib/Events/Event.h"
#include "TwLib/Events/Signal.h"

namespace EGL {

using CNetEventSignal = Tw::TSignal1<Tw::CEvent&>;

CNetEventSignal& GetNetEventSignal();

// Calls every connected slot with the event, in connection order, then sets
// the floating-point unit to single precision again (a slot may have
// changed it).  The caller keeps the event.
void PostNetEvent(Tw::CEvent& event);

// Deletes the signal with its slots (the game logic's destruction).
void DestroyNetEventSignal();

// PostNetEvent behind the one-operation interface, for code that posts
// through a Tw::IPostEvent.
class CNetEventPoster final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override { PostNetEvent(event); }
};

}  // namespace EGL
