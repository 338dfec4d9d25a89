/*
 * Shows a castle as three part models under one placement, plus an old part and a scaffold during
 * an upgrade. CreateModel reads the levels from the logic and builds the state in full, even in
 * the middle of an upgrade. Afterwards SetUpgradeLevel takes over new levels,
 * OnConstructionFinished swaps the models at the start and end of an upgrade, and
 * SetConstructionProgress moves the clip height that GetClipHeight applies to the growing part
 * alone. CreateModel must come first, since it sets the properties the swap depends on.
 */
#include "EDisplay/Services/DisplayEntities/CastleBuilding.h"

#include <algorithm>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/CastleBuildingProps.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/Building.h"
#include "TwLib/Core/ClassFactory.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

float CastleModelHeight(Kit::Clump* clump) {
    const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Height : 0.0f;
}

}  // namespace

CCastleBuilding::CCastleBuilding() { SetKeepConstructionSite(true); }

CCastleBuilding::~CCastleBuilding() {
    // The behaviours may still hold the parts' hierarchies and models.
    DestroyBehaviours();
    DestroyClump(m_Depot);
    DestroyClump(m_Treasury);
    DestroyClump(m_OldPart);
}

void CCastleBuilding::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) { RaiseNotSerializable(kClassId); }

// Returns the slot itself so that callers can replace or empty it; any value other than depot or
// treasury means the main clump.
Kit::Clump*& CCastleBuilding::PartSlot(uint32_t part) {
    if (part == CCastleBuildingProps::PartDepot) return m_Depot;
    if (part == CCastleBuildingProps::PartTreasury) return m_Treasury;
    return MainClumpSlot();
}

Kit::Clump* CCastleBuilding::GetPartClump(uint32_t part) const {
    if (part == CCastleBuildingProps::PartDepot) return m_Depot;
    if (part == CCastleBuildingProps::PartTreasury) return m_Treasury;
    return GetMainClump();
}

uint32_t CCastleBuilding::GetPartLevel(uint32_t part) const {
    if (part == CCastleBuildingProps::PartDepot) return m_DepotLevel;
    if (part == CCastleBuildingProps::PartTreasury) return m_TreasuryLevel;
    return GetUpgradeLevel();
}

// The keep answers from the flag stored here, the other two from the logic at each call. A state
// that cannot be read counts as not upgrading.
bool CCastleBuilding::IsPartUpgrading(uint32_t part) const {
    if (part == CCastleBuildingProps::PartKeep) return IsUpgrading();
    SUpgradeState state;
    return ReadUpgradeState(state, part) && state.Upgrading;
}

// PartCount stands for none, so callers must test the result before using it as a part.
uint32_t CCastleBuilding::FirstUpgradingPart() const {
    for (uint32_t part = 0; part < CCastleBuildingProps::PartCount; ++part) {
        if (IsPartUpgrading(part)) return part;
    }
    return CCastleBuildingProps::PartCount;
}

void CCastleBuilding::CreateModel(uint32_t modelOverride) {
    CDisplayBuilding::CreateModel(modelOverride);
    m_Props = dynamic_cast<const CCastleBuildingProps*>(GetTypeProps());
    SUpgradeState keep, depot, treasury;
    // Without a state for the keep, the model made by the base class stays as it is.
    if (!ReadUpgradeState(keep, CCastleBuildingProps::PartKeep)) return;
    ReadUpgradeState(depot, CCastleBuildingProps::PartDepot);
    ReadUpgradeState(treasury, CCastleBuildingProps::PartTreasury);
    // Levels and the keep's flag are stored before any model is chosen, because GetPartLevel and
    // FirstUpgradingPart read them below.
    StoreUpgradeLevel(keep.Level);
    SetUpgrading(keep.Upgrading);
    m_DepotLevel = depot.Level;
    m_TreasuryLevel = treasury.Level;
    if (m_Props == nullptr) return;
    for (uint32_t part = 0; part < CCastleBuildingProps::PartCount; ++part) {
        ReplaceModelClump(m_Props->GetPart(part).GetModel(GetPartLevel(part)), PartSlot(part), Kit::Vec3{0, 0, 0});
    }
    const uint32_t part = FirstUpgradingPart();
    if (part >= CCastleBuildingProps::PartCount) return;
    const CCastleBuildingPartProps& partProps = m_Props->GetPart(part);
    const uint32_t level = GetPartLevel(part);
    // During an upgrade the level already names the new model, so the old one is a level lower:
    // level 2 keeps model 1 standing, and level 0 stays at 0 instead of wrapping. The scaffold
    // goes by the new level.
    const bool changed = ReplaceModelClump(partProps.GetModel(level > 0 ? level - 1 : 0), m_OldPart, Kit::Vec3{0, 0, 0});
    if (part == CCastleBuildingProps::PartKeep && changed) FindHierarchy();
    ReplaceModelClump(partProps.GetUpgradeSite(level), SiteClumpSlot(), Kit::Vec3{0, 0, 0});
}

void CCastleBuilding::SetUpgradeLevel(uint32_t level) {
    // Compared before the base class takes the new level. Only a change of the keep's level makes
    // OnConstructionFinished search the hierarchy again; depot and treasury levels do not.
    if (level != GetUpgradeLevel()) m_HierarchyRefreshed = false;
    CUpgradeableBuilding::SetUpgradeLevel(level);
    SUpgradeState state;
    if (ReadUpgradeState(state, CCastleBuildingProps::PartDepot)) m_DepotLevel = state.Level;
    if (ReadUpgradeState(state, CCastleBuildingProps::PartTreasury)) m_TreasuryLevel = state.Level;
}

void CCastleBuilding::OnConstructionFinished(uint32_t turn, float time) {
    (void)turn, (void)time;
    if (m_Props == nullptr) return;
    // The logic's progress: the shown one follows it only after this turn's
    // logic update, and an upgrade must keep its old part from its first
    // frame on.
    const EGL::IBuildingDisplay* logic = GetLogicBuilding();
    const float progress = logic != nullptr ? logic->GetConstructionProgress() : GetConstructionProgress();
    uint32_t scaffold = 0;
    // An old part already held means the swap for this upgrade is done; without this test a second
    // call would take the growing model for the old one.
    if (progress < 1.0f && m_OldPart == nullptr) {
        const uint32_t part = FirstUpgradingPart();
        if (part < CCastleBuildingProps::PartCount) {
            // The part's present model stays while the new one grows.
            Kit::Clump*& slot = PartSlot(part);
            // The clump changes owner: m_OldPart takes it and the slot is emptied, so the loop
            // below fills the slot with the new model and leaves the old one standing.
            m_OldPart = slot;
            if (slot == GetMainClump()) SetMainClump(nullptr);
            slot = nullptr;
            scaffold = m_Props->GetPart(part).GetUpgradeSite(GetPartLevel(part));
        }
    }
    for (uint32_t part = 0; part < CCastleBuildingProps::PartCount; ++part) {
        ReplaceModelClump(m_Props->GetPart(part).GetModel(GetPartLevel(part)), PartSlot(part), Kit::Vec3{0, 0, 0});
    }
    if (scaffold != 0) ReplaceModelClump(scaffold, SiteClumpSlot(), Kit::Vec3{0, 0, 0});
    // At the end the scaffold and the old part go, and the hierarchy is searched once, after the
    // new models are in their slots.
    if (progress >= 1.0f) {
        DestroyClump(SiteClumpSlot());
        DestroyClump(m_OldPart);
        if (!m_HierarchyRefreshed) {
            m_HierarchyRefreshed = true;
            FindHierarchy();
        }
    }
}

void CCastleBuilding::SetConstructionProgress(float progress) {
    StoreConstructionProgress(progress);
    if (progress >= 1.0f || IsDestroyed()) {
        SetClipHeight(-1.0f);
        return;
    }
    // A negative height means that no part is upgrading, in which case the tallest part is used. A
    // growing part 400 high at progress 0.25 is clipped at 100.
    float height = -1.0f;
    for (uint32_t part = 0; part < CCastleBuildingProps::PartCount; ++part) {
        if (IsPartUpgrading(part)) height = CastleModelHeight(GetPartClump(part));
    }
    SetClipHeight(progress * (height < 0.0f ? GetModelHeight() : height));
}

float CCastleBuilding::GetClipHeight(Kit::Clump* clump) const {
    // Has to come first: a part without a model also has a null clump and would match in the loop.
    if (clump == nullptr) return -1.0f;
    for (uint32_t part = 0; part < CCastleBuildingProps::PartCount; ++part) {
        if (clump == GetPartClump(part) && IsPartUpgrading(part)) return CDisplayStaticEntity::GetClipHeight(clump);
    }
    // Old part, scaffold and parts not being upgraded are drawn whole.
    return -1.0f;
}

float CCastleBuilding::GetModelHeight() const {
    return std::max({CastleModelHeight(GetMainClump()), CastleModelHeight(m_Depot), CastleModelHeight(m_Treasury)});
}

void CCastleBuilding::UpdatePlacement(const SLogicPlacement& placement) {
    // All five clumps get the same placement without an offset, so the old part, the new one and
    // the scaffold stay in line while the castle is placed again.
    for (Kit::Clump* clump : {GetMainClump(), m_Depot, m_Treasury, GetConstructionSiteClump(), m_OldPart}) {
        if (clump != nullptr) SetPlacement(placement, clump, Kit::Vec3{0, 0, 0}, false, 0.0f);
    }
}

TW_REGISTER_CLASS(ED::CCastleBuilding, CCastleBuilding::kClassId);

}  // namespace ED
