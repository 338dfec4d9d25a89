/*
 * Carries the upgrade state of the game logic over to the display and runs the debris particles of
 * a knocked-down building. Each logic update reads a snapshot, applies it, lets the base class
 * update and then calls OnConstructionFinished, where derived classes choose their models. The
 * frame update only times the debris, which the logic update starts.
 */
#include "EDisplay/Services/DisplayEntities/UpgradeableBuilding.h"

#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace ED {
namespace {

constexpr int32_t kUpgradeableKindDebris = 4;

}  // namespace

// The static_cast checks nothing at run time, so the part ID asked for and the interface cast to
// must belong together.
EGL::CUpgradableBuilding* CUpgradeableBuilding::GetLogicUpgradable() const {
    if (GetLogic() == nullptr) return nullptr;
    auto* part = static_cast<EGL::IUpgradableBuildingDisplay*>(
        GetLogic()->QueryDisplayPart(EGL::IUpgradableBuildingDisplay::kPartId));
    return part != nullptr ? &part->GetBuilding() : nullptr;
}

// Returns false and leaves `out` untouched when there is no upgradable logic building. A negative
// upgrade count is read as level 0.
bool CUpgradeableBuilding::ReadUpgradeState(SUpgradeState& out, uint32_t category) const {
    const EGL::CUpgradableBuilding* logic = GetLogicUpgradable();
    if (logic == nullptr) return false;
    out.Level = logic->NumberOfUpgrades > 0 ? static_cast<uint32_t>(logic->NumberOfUpgrades) : 0u;
    // The logic raises the castle's depot and treasury with its keep: they
    // stand at the keep's level and are never upgraded on their own.
    out.Upgrading = category == 0 && !logic->IsCancellingUpgrade && logic->UpgradeProgress < 1.0f;
    out.Cancelling = logic->IsCancellingUpgradeDisplay;
    out.HandlingCollapse = logic->HandlingUpgradedFloorCollapse;
    out.FloorsDestroyed = static_cast<int32_t>(logic->NrOfFloorsDestroyed);
    return true;
}

void CUpgradeableBuilding::CreateModel(uint32_t modelOverride) {
    CDisplayBuilding::CreateModel(modelOverride);
    SUpgradeState state;
    // The display entity is made before the display lists the entity.
    if (!ReadUpgradeState(state)) return;
    m_Upgrading = state.Upgrading;
    m_Cancelling = state.Cancelling;
    // The state is set directly here, past the virtual setters, so that a building created at a
    // higher level or with lost floors does not play the reactions to a change.
    CDisplayBuilding::SetFloorsDestroyed(state.FloorsDestroyed);
    m_Level = state.Level;
    if (state.HandlingCollapse) StartUpgrade();
}

// The flags are stored before the level, so that an override of SetUpgradeLevel can already tell a
// cancelled upgrade from a lost level.
void CUpgradeableBuilding::ApplyUpgradeState(const SUpgradeState& state) {
    m_Upgrading = state.Upgrading;
    m_Cancelling = state.Cancelling;
    SetFloorsDestroyed(state.FloorsDestroyed);
    SetUpgradeLevel(state.Level);
}

void CUpgradeableBuilding::UpdateFromLogic(uint32_t turn, float time) {
    SUpgradeState state;
    if (IsLogicEntityValid() && ReadUpgradeState(state)) ApplyUpgradeState(state);
    CDisplayBuilding::UpdateFromLogic(turn, time);
    OnConstructionFinished(turn, time);
    // The empty list keeps the effect from being started again on every update while debris is
    // still present.
    if (IsKnockedDown() && GetConstructionProgress() < 1.0f && m_Debris.empty()) {
        StartEffectAtFires("Effects\\E_Debris01", true, false);
    }
}

void CUpgradeableBuilding::Update(uint32_t turn, float time) {
    CDisplayBuilding::Update(turn, time);
    if (m_Debris.empty()) return;
    // A start of 0 means the debris is not timed yet. If the first update sees it at time 50, it
    // is stopped once the time exceeds 50 + kDebrisSeconds.
    if (m_DebrisStart == 0.0f) {
        m_DebrisStart = time;
    } else if (time - m_DebrisStart > kDebrisSeconds) {
        StopParticles(m_Debris, true);
        m_DebrisStart = 0.0f;
    }
}

void CUpgradeableBuilding::StopAllParticles(bool fade) {
    CDisplayBuilding::StopAllParticles(fade);
    StopParticles(m_Debris, fade);
    StopParticles(m_Wealth, fade);
    m_DebrisStart = 0.0f;
}

bool CUpgradeableBuilding::IsFirstConstruction() const {
    // A cancelled upgrade is treated like a first construction until its progress is back at 1.
    return CDisplayBuilding::IsFirstConstruction() || (m_Cancelling && GetConstructionProgress() < 1.0f);
}

void CUpgradeableBuilding::SetUpgradeLevel(uint32_t level) {
    if (level == m_Level) return;
    m_PreviousLevel = m_Level;
    m_Level = level;
}

void CUpgradeableBuilding::StartEffectAtFires(const char* effect, bool allLevels, bool wealthList) {
    FrameList frames;
    CollectAllFireFrames(frames, allLevels);
    Tw::CIDManager* effects = Tw::GetIDManagerByKey(kEffectTypesIDManagerKey);
    // Without the ID manager the effect ID is 0. Both particle lists are started with the same
    // kind, the debris one.
    const uint32_t id = effects != nullptr ? effects->GetIDByName(effect) : 0;
    StartParticles(wealthList ? m_Wealth : m_Debris, frames, kUpgradeableKindDebris, id);
}

TW_REGISTER_CLASS(ED::CUpgradeableBuilding, CUpgradeableBuilding::kClassId);

}  // namespace ED
