/*
 * Out-of-line part of the do-nothing effect: interface queries, the technique search and Begin,
 * holding no state.
 */
#include "TwRwExt/Effects/EffectNop.h"

namespace TwRw {

namespace Fx = Platform::Gfx::Fx;

Platform::Result CD3DXEffectNop::QueryInterface(const Platform::InterfaceId& id, void** object) {
    return Platform::AnswerQuery(this, id, object, {&Fx::IID_IBaseEffect, &Fx::IID_IEffect});
}

// The search ends at once: success with a null handle.
Platform::Result CD3DXEffectNop::FindNextValidTechnique(Handle, Handle* next) {
    if (next != nullptr) *next = nullptr;
    return Platform::S_OK;
}

Platform::Result CD3DXEffectNop::Begin(uint32_t* passes, uint32_t) {
    if (passes != nullptr) *passes = 1;
    return Platform::S_OK;
}

}  // namespace TwRw
