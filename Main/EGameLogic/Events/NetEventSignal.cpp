/*
 * Keeps the signal in a file-local unique_ptr that GetNetEventSignal fills when null; references
 * to it must not be held across DestroyNetEventSignal, which leaves it null again.
 */
#include "EGameLogic/Events/NetEventSignal.h"

#include <memory>

#include "TwLib/System/Fpu.h"

namespace EGL {

namespace {
std::unique_ptr<CNetEventSignal> g_NetEventSignal;
}  // namespace

CNetEventSignal& GetNetEventSignal() {
    if (g_NetEventSignal == nullptr) g_NetEventSignal = std::make_unique<CNetEventSignal>();
    return *g_NetEventSignal;
}

void PostNetEvent(Tw::CEvent& event) {
    Tw::EmitSignal1<Tw::CEvent&>(GetNetEventSignal(), event);
    Tw::SetFpuSinglePrecision();
}

void DestroyNetEventSignal() { g_NetEventSignal.reset(); }

}  // namespace EGL
