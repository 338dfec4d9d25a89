/*
 * Turns the remaining amount of a water resource into a clamp level for the water shader. Update
 * refreshes the level from the logic, or pins it while the water is frozen, and
 * PrepareAtomicForPass sends the last level out with each atomic it prepares.
 */
#include "EDisplay/Services/DisplayEntities/WaterResourceDoodad.h"

#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace ED {

// The division drops the fraction: 700 of 1000 gives 1500 / 1000, so level 1. The 64-bit signed
// difference keeps an amount above the maximum from wrapping round.
int32_t ResourceClampTarget(uint32_t amount, uint32_t maximum) {
    if (maximum == 0) return 5;
    return static_cast<int32_t>((5 * (int64_t{maximum} - int64_t{amount})) / int64_t{maximum});
}

void SResourceClamp::Update(uint32_t amount, uint32_t maximum, float time) {
    // A change during a blend starts again from the level shown now, so nothing jumps. Going from
    // 1 to 3 with 2 seconds left gives 1 + 0.6 * 2 = 2.2.
    if (amount != LastAmount) {
        LastAmount = amount;
        BlendEnd = time + kBlendSeconds;
        StartLevel = Level;
    }
    const auto target = static_cast<float>(ResourceClampTarget(amount, maximum));
    Level = time < BlendEnd ? StartLevel + (1.0f - (BlendEnd - time) / kBlendSeconds) * (target - StartLevel) : target;
}

void CWaterResourceDoodad::Update(uint32_t turn, float time) {
    const SEntityDisplayContext* context = GetContext();
    if (context != nullptr && context->WaterFrozen && context->WaterFrozen()) {
        // Only the level is overwritten; after a thaw an unchanged amount whose blend is over
        // returns to its target at once.
        m_Clamp.Level = SResourceClamp::kFrozenLevel;
    } else if (GetLogic() != nullptr) {
        if (const auto* resource = static_cast<const EGL::IResourceDoodadDisplay*>(
                GetLogic()->QueryDisplayPart(EGL::IResourceDoodadDisplay::kPartId))) {
            m_Clamp.Update(resource->GetAmount(), resource->GetCapacity(), time);
        }
    }
    CDisplaySettler::Update(turn, time);
}

void CWaterResourceDoodad::PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) {
    CDisplaySettler::PrepareAtomicForPass(atomic, pass);
    TwRw::CAtomData* atom = atomic != nullptr ? TwRw::GetAtomData(atomic) : nullptr;
    if (atom == nullptr || atom->Effect.IsEmpty()) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    if (effect == nullptr) return;
    const float clamp[4] = {0.0f, 0.0f, m_Clamp.Level * 255.0f, 0.0f};
    // This pass takes the vector straight from the device register, so the effect is neither set
    // nor committed.
    if (pass == 1) {
        if (Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice()) {
            device->SetVertexShaderConstantF(8, clamp, 1);
        }
        return;
    }
    if (TwRw::SetEffectVectorByName(m_ResourceClamp, effect, "g_ResourceClamp", clamp)) effect->CommitChanges();
}

TW_REGISTER_CLASS(ED::CWaterResourceDoodad, CWaterResourceDoodad::kClassId);

}  // namespace ED
