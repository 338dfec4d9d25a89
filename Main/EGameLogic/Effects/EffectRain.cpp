/*
 * The current rain is held as an effect ID in one process-wide variable, not as a pointer, so a
 * rain deleted elsewhere is simply no longer found. The sign of Duration holds the state: negative
 * is running, zero or more is stopped. Starting and stopping switch between the two on the same
 * effect, and a different type deletes it and makes another.
 */
#include "EGameLogic/Effects/EffectRain.h"

#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"

namespace EGL {
namespace {

uint32_t g_CurrentRain = 0;

CEffect* CurrentRainEffect() {
    CEffectManager* effects = GetEffectManager();
    return effects != nullptr && g_CurrentRain != 0 ? effects->LookupEntityByID(g_CurrentRain) : nullptr;
}

}  // namespace

TW_REGISTER_CLASS(EGL::CEffectRain, CEffectRain::kClassId);

CEffectRain::CEffectRain() {
    const CEffectManager* effects = GetEffectManager();
    // Separate from the effect's StartTurn: StartPrecipitation later changes that one and leaves
    // this slot alone.
    m_StartTurnSlot.Turn = effects != nullptr ? static_cast<int32_t>(effects->GetCurrentTurn()) : 0;
}

void CEffectRain::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CEffectRain, CEffect>(b.Next(), nullptr, Tw::SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CEffectRain::InitAfterLoad() {
    CEffect::InitAfterLoad();
    // If several rains were loaded, the last one initialised becomes the current rain.
    g_CurrentRain = GetID();
}

uint32_t GetCurrentRain() { return g_CurrentRain; }

void StartPrecipitation(uint32_t effectType) {
    if (effectType < 1) return;
    CEffectManager* effects = GetEffectManager();
    if (effects == nullptr) return;
    CEffect* current = CurrentRainEffect();
    if (current == nullptr || current->EffectType != effectType) {
        DeleteCurrentRain();
        CEffectCreator creator;
        creator.Type = effectType;
        creator.Position = C2DVector(0.0f, 0.0f);
        creator.PlayerID = 0;
        // A failed creation gives 0, which leaves no current rain, and the lookup below then finds
        // nothing to set.
        g_CurrentRain = effects->CreateEffect(creator);
        if (CEffect* made = CurrentRainEffect()) {
            // Set after creation so that it replaces whatever duration the set-up gave.
            made->Duration = -1;
            made->StartTurn = static_cast<int32_t>(effects->GetCurrentTurn());
        }
        return;
    }
    if (current->Duration >= 0) {
        current->Duration = -1;
        current->StartTurn = static_cast<int32_t>(effects->GetCurrentTurn());
    }
}

void StopPrecipitation() {
    CEffect* current = CurrentRainEffect();
    const CEffectManager* effects = GetEffectManager();
    if (current == nullptr || effects == nullptr || current->Duration >= 0) return;
    // Started in turn 100 and stopped in turn 130 gives 30. A stop in the starting turn gives 0,
    // which still counts as stopped.
    current->Duration = static_cast<int32_t>(effects->GetCurrentTurn()) - current->StartTurn;
}

void DeleteCurrentRain() {
    if (CEffect* current = CurrentRainEffect()) {
        current->RemoveFromLogic(false);
        delete current;
    }
    g_CurrentRain = 0;
}

void ResetCurrentRain() { g_CurrentRain = 0; }

}  // namespace EGL
