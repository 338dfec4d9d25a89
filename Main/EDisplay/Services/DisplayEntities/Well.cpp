/*
 * Works out a well's water level afresh from the amount and capacity last set on the entity, and
 * hands it to the effect of each atomic prepared for a pass.
 */
#include "EDisplay/Services/DisplayEntities/Well.h"

#include "EDisplay/Services/DisplayEntities/WellWater.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace ED {

void CWell::PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t /*pass*/) {
    TwRw::CAtomData* atom = atomic != nullptr ? TwRw::GetAtomData(atomic) : nullptr;
    // Tested before the proxy is resolved, so an atomic with no effect asks for no resource.
    if (atom == nullptr || atom->Effect.IsEmpty()) return;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return;
    const Platform::Gfx::Vec4 level = WellWaterLevel(m_WaterAmount, m_WaterCapacity);
    const float values[4] = {level.x, level.y, level.z, level.w};
    TwRw::SetEffectVectorByName(m_WaterLevelParameter, effect, "g_WaterLevel", values);
    // A value set after a D3DX pass has begun reaches the device only once it is committed.
    effect->CommitChanges();
}

TW_REGISTER_CLASS(ED::CWell, CWell::kClassId);

}  // namespace ED
