/*
 * Assembles a house from separate clumps and keeps them in step with its upgrade, damage and
 * construction state. ForEachComponent walks the parts bottom up and hands them to a functor: one
 * makes or replaces clumps, one places them, one sums their height. The functors carry a running
 * offset from floor to floor, so the gable and roof land on the last floor visited. Two flags,
 * m_RoofDestroyed and m_RoofHidden, are set by the level and damage calls and read by the next
 * walk, which picks the models from them. The remaining code derives clip heights, fire nodes,
 * emitters and colours from the same state.
 */
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Services/Behaviours/RallyPointBehavior.h"
#include "EDisplay/Services/Behaviours/WealthBehavior.h"
#include "EDisplay/Services/DisplayEntities/BuildingPartParameters.h"
#include "EDisplay/Services/DisplayEntities/CityBuildingColour.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Buildings/Building.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr int32_t kCityMainPass = 2;
// Share of the construction progress in which the site itself rises. GetClipHeight and
// GetFireFrames both use it, so the fire moves from the site to the house just when the house
// starts to show.
constexpr float kCitySiteShare = 0.4f;

// Gives 0 for a null clump or one without a loaded model, so callers can add or compare heights
// without checking.
float CityModelHeight(Kit::Clump* clump) {
    const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Height : 0.0f;
}

Kit::Vec3 CityAdd(const Kit::Vec3& a, const Kit::Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Frames 300 .. 300 + n - 1 of the clump, missing ones skipped.
void CityFireFrames(Kit::Clump* clump, uint32_t count, CEntity::FrameList& list) {
    if (clump == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (Kit::Frame* frame = FindNodeFrame(clump, CDisplayBuilding::kFireNodeBase + static_cast<int32_t>(i))) {
            list.push_back(frame);
        }
    }
}

}  // namespace

// Makes and replaces the parts the state calls for.
class CCityBuildingUpdateFunctor final : public CCityBuildingComponentFunctor {
public:
    // Dereferences m_Props, so a caller must check it for null first. m_Top is computed from
    // m_Count, which works because m_Count is declared before it. The count is fixed here for the
    // whole walk.
    explicit CCityBuildingUpdateFunctor(CCityBuilding& building)
        : m_B(building), m_P(*building.m_Props), m_Count(building.GetFloorCount()), m_Top(m_Count - 1) {}

    void OnYard() override {
        const EGL::IBuildingDisplay* logic = m_B.GetLogicBuilding();
        // An upgrade that has hardly begun keeps the yard of the level below: with m_Top 1 the
        // yard of level 0 stays until the logic progress passes 0.01.
        const bool early = m_B.IsUpgrading() && logic != nullptr && logic->GetConstructionProgress() <= 0.01f;
        const uint32_t level = early && m_Top > 0 ? m_Top - 1 : m_Top;
        if (m_B.ReplaceModelClump(m_P.GetYard(level), m_B.m_Yard, Offset)) {
            if (Kit::HAnimHierarchy* hierarchy = FindClumpHierarchy(m_B.m_Yard)) hierarchy->Attach();
            SwitchClumpEmitters(m_B.m_Yard, false, true);
        }
        // The night model needs a settled house: no swap pending and either complete or upgrading.
        // During an upgrade it is taken from the level below for the whole time, unlike the yard,
        // which changes early on. In every other case the slot is emptied.
        const bool swap = m_B.IsModelSwapPending();
        if (!swap && m_B.IsNightModelWanted() && (m_B.GetConstructionProgress() >= 1.0f || m_B.IsUpgrading())) {
            const uint32_t nightLevel = m_B.IsUpgrading() && m_Top > 0 ? m_Top - 1 : m_Top;
            m_B.ReplaceModelClump(m_P.GetNightModel(nightLevel), m_B.NightClumpSlot(), Offset);
        } else {
            m_B.DestroyClump(m_B.NightClumpSlot());
        }
    }
    void OnFloor(uint32_t index) override {
        if (index > m_Top) return;
        Kit::Clump*& slot = m_B.FloorSlot(index);
        const uint32_t model = m_P.GetFloor(index);
        if (!m_B.ShowsModel(model, slot)) {
            // FindHierarchy took this pointer from the clump that is about to be replaced, so it
            // is dropped first; the next FindHierarchy fills it again.
            if (index < 3) m_B.m_FloorHierarchies[index] = nullptr;
            m_B.ReplaceModelClump(model, slot, Offset);
        }
        // Read after the replacement, through the slot reference, so the new model's node counts.
        // With nodes at height 3 on two floors, floor 0 sits at 0, floor 1 at 3, and the gable and
        // roof at 6.
        Offset = CityAdd(Offset, CCityBuilding::GetAttachmentOffset(slot));
    }
    void OnMissingFloor(uint32_t index) override {
        Kit::Clump*& slot = m_B.FloorSlot(index);
        if (slot == nullptr) return;
        // The fire is updated while the floor's frames still exist; the hierarchies are looked up
        // again once the clump is gone.
        m_B.UpdateFire();
        m_B.DestroyClump(slot);
        m_B.FindHierarchy();
    }
    void OnGable() override {
        // The exact opposite of the destroyed case in OnRoof, so a gable goes with an intact roof
        // model and never with a ruined one. After a first collapse the intact pair stays while
        // the swap is pending, then the ruined roof replaces it.
        if (!m_B.m_RoofDestroyed || (!m_B.m_RoofHidden && m_B.IsModelSwapPending())) {
            m_B.ReplaceModelClump(m_P.GetGable(m_Top), m_B.m_Gable, Offset);
        } else {
            m_B.DestroyClump(m_B.m_Gable);
        }
    }
    void OnRoof() override {
        const bool destroyed = m_B.m_RoofDestroyed && (m_B.m_RoofHidden || !m_B.IsModelSwapPending());
        m_B.ReplaceModelClump(m_P.GetRoof(m_Top, destroyed), m_B.m_Roof, Offset);
    }
    void OnRuinedTop() override {
        // The qualified call asks CDisplayBuilding's own version. Leaving here during construction
        // keeps the site slot, which the ruined top shares with the scaffold, from being emptied.
        if (m_B.CDisplayBuilding::IsFirstConstruction() || m_B.GetConstructionProgress() < 1.0f) return;
        // While the topmost floor goes down with its intact roof, the ruined roof model already
        // stands on the floors that remain. It borrows the site slot for that time.
        if (m_Count > 1 && !m_B.m_RoofHidden && m_B.IsModelSwapPending() && !m_B.IsDestroyed()) {
            m_B.ReplaceModelClump(m_P.GetRoof(m_Top, true), m_B.SiteClumpSlot(), TopOfFloors());
        } else {
            m_B.DestroyClump(m_B.SiteClumpSlot());
        }
    }
    void OnUpgradeSite() override {
        // A scaffold stands on the floors below the new one, a site for a new house on the ground.
        if (m_B.IsUpgrading()) {
            m_B.ReplaceModelClump(m_P.GetUpgradeSite(m_Count - 1), m_B.SiteClumpSlot(), TopOfFloors());
        } else {
            m_B.ReplaceModelClump(m_P.GetConstructionSiteModel(), m_B.SiteClumpSlot(), Kit::Vec3{0, 0, 0});
        }
    }
    void OnNoUpgradeSite() override {
        // During a swap the slot may hold the ruined top that OnRuinedTop put there earlier in
        // this walk, so it must survive.
        if (!m_B.IsModelSwapPending()) m_B.DestroyClump(m_B.SiteClumpSlot());
    }

    Kit::Vec3 Offset{0.0f, 0.0f, 0.0f};

private:
    // Leaves out the top floor's height, but takes x and y from the offset gathered over the
    // visited floors.
    Kit::Vec3 TopOfFloors() const { return {Offset.x, Offset.y, m_B.GetStackedHeight(m_Count - 1)}; }

    CCityBuilding& m_B;
    const CCityBuildingProps& m_P;
    uint32_t m_Count;
    uint32_t m_Top;
};

// Places the parts that exist from a logic placement.
class CCityBuildingPositionFunctor final : public CCityBuildingComponentFunctor {
public:
    CCityBuildingPositionFunctor(CCityBuilding& building, const SLogicPlacement& placement)
        : m_B(building), m_Placement(placement) {}

    void OnYard() override {
        Place(m_B.m_Yard, m_Offset);
        Place(m_B.NightClumpSlot(), m_Offset);
    }
    void OnFloor(uint32_t index) override {
        Kit::Clump* floor = m_B.FloorSlot(index);
        Place(floor, m_Offset);
        // Starts from zero and grows with each floor, so a functor object serves a single walk. An
        // empty floor slot adds nothing.
        m_Offset = CityAdd(m_Offset, CCityBuilding::GetAttachmentOffset(floor));
    }
    void OnGable() override { Place(m_B.m_Gable, m_Offset); }
    void OnRoof() override { Place(m_B.m_Roof, m_Offset); }
    void OnRuinedTop() override {
        // The construction site stands on the ground; a scaffold or a
        // ruined top on the floors below the top.
        const bool onTop = m_B.IsUpgrading() || m_B.IsModelSwapPending();
        const uint32_t count = m_B.GetFloorCount();
        Place(m_B.SiteClumpSlot(),
              onTop ? Kit::Vec3{m_Offset.x, m_Offset.y, m_B.GetStackedHeight(count - 1)} : Kit::Vec3{0, 0, 0});
    }

private:
    void Place(Kit::Clump* clump, const Kit::Vec3& offset) {
        if (clump != nullptr) m_B.SetPlacement(m_Placement, clump, offset, false, 0.0f);
    }

    CCityBuilding& m_B;
    SLogicPlacement m_Placement;
    Kit::Vec3 m_Offset{0.0f, 0.0f, 0.0f};
};

// Adds up the height of the shown parts.
class CCityBuildingHeightFunctor final : public CCityBuildingComponentFunctor {
public:
    explicit CCityBuildingHeightFunctor(const CCityBuilding& building) : m_B(building) {}

    void OnFloor(uint32_t index) override {
        Kit::Clump* floor = m_B.GetFloorClump(index);
        if (floor == nullptr) return;
        // A floor counts up to where the next part sits: a model 4 high with its node at 3 adds 3.
        // Without a node it adds 0.
        Height += std::min(CityModelHeight(floor), CCityBuilding::GetAttachmentOffset(floor).z);
    }
    void OnRoof() override {
        if (m_B.m_Roof == nullptr) return;
        // Roof and gable share one base, so the taller of them counts rather than their sum.
        Height += std::max(CityModelHeight(m_B.m_Roof), CityModelHeight(m_B.m_Gable));
    }

    float Height = 0.0f;

private:
    const CCityBuilding& m_B;
};

CCityBuilding::CCityBuilding() {
    SetClipHeight(0.0f);
    SetKeepConstructionSite(true);
}

CCityBuilding::~CCityBuilding() {
    // The behaviours may still hold the parts' hierarchies and models.
    DestroyBehaviours();
    // The main, night and site clumps live in slots reached through the base classes and are not
    // destroyed here.
    DestroyClump(m_Yard);
    DestroyClump(m_Floor2);
    DestroyClump(m_Floor3);
    DestroyClump(m_Gable);
    DestroyClump(m_Roof);
}

// Returns the slot by reference so that the caller can fill or clear it. Any index other than 1 or
// 2 gives the main clump, so a caller must stay below 3 or it would overwrite the ground floor;
// GetFloorClump gives null there instead.
Kit::Clump*& CCityBuilding::FloorSlot(uint32_t index) {
    if (index == 1) return m_Floor2;
    if (index == 2) return m_Floor3;
    return MainClumpSlot();
}

Kit::Clump* CCityBuilding::GetFloorClump(uint32_t index) const {
    switch (index) {
        case 0: return GetMainClump();
        case 1: return m_Floor2;
        case 2: return m_Floor3;
        default: return nullptr;
    }
}

// The level already excludes a collapsing floor, so one is added during the swap. At level 0 that
// makes 2, and the walk visits the falling floor through OnFloor; with 1 it would reach
// OnMissingFloor and be destroyed at once. The result can exceed the three floor slots, so users
// cap it.
uint32_t CCityBuilding::GetFloorCount() const {
    const uint32_t level = GetUpgradeLevel();
    return IsModelSwapPending() && !IsDestroyed() ? level + 2 : level + 1;
}

Kit::Vec3 CCityBuilding::GetAttachmentOffset(Kit::Clump* clump, int32_t nodeId) {
    if (clump == nullptr) return {0.0f, 0.0f, 0.0f};
    Kit::Frame* root = clump->GetFrame();
    Kit::Frame* node = FindNodeFrame(clump, nodeId);
    if (node == nullptr || node == root) return {0.0f, 0.0f, 0.0f};
    // The node's position in the clump's own space: its modelling matrices
    // up to (not including) the root.
    Kit::Vec3 p = node->GetMatrix()->pos;
    // Carries the point through each parent's rotation and translation in turn. A node at height 1
    // below an unrotated parent at height 2 ends at 3. The new value is built in full from the old
    // one before it is assigned.
    for (Kit::Frame* parent = node->GetParent(); parent != nullptr && parent != root; parent = parent->GetParent()) {
        const Kit::Matrix& m = *parent->GetMatrix();
        p = {p.x * m.right.x + p.y * m.up.x + p.z * m.at.x + m.pos.x,
             p.x * m.right.y + p.y * m.up.y + p.z * m.at.y + m.pos.y,
             p.x * m.right.z + p.y * m.up.z + p.z * m.at.z + m.pos.z};
    }
    return p;
}

float CCityBuilding::GetStackedHeight(uint32_t floors) const {
    float height = 0.0f;
    // Stops at the third floor, and an absent floor adds 0, so a count that is too large does no
    // harm.
    for (uint32_t i = 0; i < floors && i < 3; ++i) height += GetAttachmentOffset(GetFloorClump(i)).z;
    return height;
}

// The order matters to the functors: floors come before the parts that stand on them, and
// OnRuinedTop before the site calls, since these work on the same slot.
void CCityBuilding::ForEachComponent(CCityBuildingComponentFunctor& functor) {
    const uint32_t count = GetFloorCount();
    if (count == 0) return;
    functor.OnYard();
    for (uint32_t i = 0; i < 3; ++i) {
        if (i < count) {
            functor.OnFloor(i);
        } else {
            functor.OnMissingFloor(i);
        }
    }
    // A house destroyed in the middle of an upgrade has lost its roof and gable in OnDestroyed;
    // visiting them here would make them again.
    if (!(IsDestroyed() && IsUpgrading())) {
        functor.OnGable();
        functor.OnRoof();
        functor.OnRuinedTop();
    }
    const float progress = GetConstructionProgress();
    // A scaffold or site belongs to a running upgrade or to an unfinished house that is neither
    // collapsing nor destroyed. A new house at progress 0.3 takes this branch, a finished one the
    // other.
    if (!IsKnockedDown() && (IsUpgrading() || (progress < 1.0f && !IsModelSwapPending() && !IsDestroyed()))) {
        functor.OnUpgradeSite();
    } else {
        functor.OnNoUpgradeSite();
    }
}

void CCityBuilding::RunUpdateFunctor() {
    if (m_Props == nullptr) return;
    CCityBuildingUpdateFunctor update(*this);
    ForEachComponent(update);
}

void CCityBuilding::CreateModel(uint32_t modelOverride) {
    CUpgradeableBuilding::CreateModel(modelOverride);
    m_Props = dynamic_cast<const CCityBuildingProps*>(GetTypeProps());
    if (m_Props == nullptr) return;
    // The behaviours are kept as plain pointers and stay owned elsewhere. Should there be several
    // of a kind, the last one found is used.
    for (IBehavior* behaviour : GetBehaviours()) {
        if (auto* wealth = dynamic_cast<CWealthBehavior*>(behaviour)) m_Wealth = wealth;
        if (auto* rally = dynamic_cast<CRallyPointBehavior*>(behaviour)) m_RallyPoint = rally;
    }
    SUpgradeState state;
    // Restores the damage of a house whose model is made late. One destroyed floor ruins the roof,
    // two also hide it, as two calls of SetUpgradeLevel would have done. The flags must be set
    // before the update walk, which chooses models by them.
    if (ReadUpgradeState(state)) {
        m_RoofDestroyed = state.HandlingCollapse || state.FloorsDestroyed != 0;
        m_RoofHidden = state.FloorsDestroyed > 1;
    }
    RunUpdateFunctor();
    StopEmitters(true);
}

void CCityBuilding::OnConstructionFinished(uint32_t turn, float time) {
    (void)turn, (void)time;
    if (m_Props != nullptr) {
        // Does the work of RunUpdateFunctor, but keeps the functor because its final offset is
        // needed below.
        CCityBuildingUpdateFunctor update(*this);
        ForEachComponent(update);
        // After a level change or destruction the roof and gable may stand at the wrong height.
        // They are placed again once no swap is pending, when the offset covers just the floors
        // that stay.
        if (m_PartsDirty && !IsModelSwapPending()) {
            SLogicPlacement placement;
            GetLogicPlacement(placement);
            if (m_Roof != nullptr) SetPlacement(placement, m_Roof, update.Offset, false, 0.0f);
            if (!m_RoofDestroyed && m_Gable != nullptr) SetPlacement(placement, m_Gable, update.Offset, false, 0.0f);
            m_PartsDirty = false;
        }
    }
    // Stored last and without regard to the props. GetClipHeight and SplitFireNodes read it, and
    // so see the upgrade state as of this call, even if the upgrade has ended since.
    m_WasUpgrading = IsUpgrading();
}

void CCityBuilding::UpdatePlacement(const SLogicPlacement& placement) {
    CCityBuildingPositionFunctor position(*this, placement);
    ForEachComponent(position);
}

float CCityBuilding::GetModelHeight() const {
    if (IsFirstUpdate()) return 0.0f;
    CCityBuildingHeightFunctor height(*this);
    // ForEachComponent is not const because other functors change the house; the height functor
    // holds a const reference and only reads.
    const_cast<CCityBuilding*>(this)->ForEachComponent(height);
    return height.Height;
}

void CCityBuilding::FindHierarchy() {
    SetHierarchy(nullptr);
    // The yard supplies the house's main hierarchy; without a yard the base class looks for one.
    if (m_Yard != nullptr) {
        SetHierarchy(FindClumpHierarchy(m_Yard));
    } else {
        CUpgradeableBuilding::FindHierarchy();
    }
    // Level 2 with a swap pending gives 4 floors, but the array has 3 entries.
    const uint32_t count = std::min(GetFloorCount(), 3u);
    for (uint32_t i = 0; i < count; ++i) {
        m_FloorHierarchies[i] = FindClumpHierarchy(GetFloorClump(i));
        if (m_FloorHierarchies[i] != nullptr) m_FloorHierarchies[i]->Attach();
    }
    MarkHierarchyChanged();
}

void CCityBuilding::SetFloorsDestroyed(int32_t count) {
    // Compared before the base call below, while the old count can still be read. Resetting the
    // counter starts the rise that UpdateConstructionDust plays.
    if (count < GetFloorsDestroyed()) {
        // Repaired: the new top rises.
        m_RoofDestroyed = false;
        m_RoofHidden = false;
        m_RiseCounter = 0;
    }
    CUpgradeableBuilding::SetFloorsDestroyed(count);
    // Brings the roof flag in line with the new count during a swap, and stops the particles only
    // if the flag really changes.
    if (IsModelSwapPending() && m_RoofDestroyed != (count != 0)) {
        m_RoofDestroyed = count != 0;
        StopAllParticles(true);
    }
}

void CCityBuilding::SetUpgradeLevel(uint32_t level) {
    if (IsDestroyed() || level == GetUpgradeLevel()) return;
    // A lower level means a collapse unless an upgrade is being cancelled. Equal levels and
    // destroyed houses have already returned.
    if (level < GetUpgradeLevel() && !IsCancellingUpgrade()) {
        // A floor collapsed.
        m_RoofHidden = m_RoofDestroyed;
        m_RoofDestroyed = true;
        // The old roof flag was copied before being set: the first collapse gives destroyed but
        // not hidden, the second gives both. In the other order the first would already hide the
        // roof.
        StartUpgrade();
        StartCollapse();
        if (GetFireFraction() > 0.0f) StopFireParticles(true);
    }
    CUpgradeableBuilding::SetUpgradeLevel(level);
    m_PartsDirty = true;
}

void CCityBuilding::OnDestroyed() {
    m_RoofHidden = m_RoofDestroyed;
    m_PartsDirty = true;
    if (IsUpgrading()) {
        // The unfinished floor no longer counts. The level is stored directly, since
        // SetUpgradeLevel would take the drop for a collapse or ignore it; the check for 0 keeps
        // the unsigned level from wrapping.
        if (GetUpgradeLevel() > 0) StoreUpgradeLevel(GetUpgradeLevel() - 1);
        DestroyClump(m_Roof);
        DestroyClump(m_Gable);
    }
    CUpgradeableBuilding::OnDestroyed();
}

void CCityBuilding::SetConstructionProgress(float progress) {
    StoreConstructionProgress(progress);
    if (progress < 1.0f) StopEmitters(false);
    // During a rise UpdateConstructionDust sets the clip height each time, so the progress must
    // not overwrite it.
    if (IsRiseRunning() || IsDestroyed() || IsKnockedDown()) return;
    const uint32_t level = GetUpgradeLevel();
    const float height = GetModelHeight();
    if (level == 0) {
        // The ground floor grows from the ground: height 8 at progress 0.25 is cut at 2.
        SetClipHeight(height * progress);
        return;
    }
    // Higher levels grow from the underside of the top floor, whose box may reach below its node.
    // With a base of 3 and a height of 8, progress 0.5 cuts at 5.5.
    float base = GetStackedHeight(level);
    if (const CLoadedModel* top = GetLoadedModel(GetFloorClump(level))) base += top->Box.inf.z;
    base = std::max(base, 0.0f);
    SetClipHeight(base + (height - base) * progress);
}

// Decides per clump where it is cut; -1 means uncut. The cases are tested in order: finished
// parts, a pending swap, an upgrade or a new house of several floors, and last a new house of one
// floor.
float CCityBuilding::GetClipHeight(Kit::Clump* clump) const {
    const float progress = GetConstructionProgress();
    if (progress >= 1.0f || (!CDisplayBuilding::IsFirstConstruction() && clump != nullptr && clump == GetDecalClump())) {
        return -1.0f;
    }
    if (clump != nullptr && m_RallyPoint != nullptr && clump == m_RallyPoint->GetFlagClump()) return -1.0f;
    const uint32_t level = GetUpgradeLevel();
    Kit::Clump* site = GetConstructionSiteClump();
    if (IsModelSwapPending()) {
        // Once the house is destroyed its own top floor goes down, otherwise the floor above the
        // current level. That floor, the roof, the gable and the site are cut at the height where
        // the collapse meets what stays.
        Kit::Clump* collapsing = GetFloorClump(IsDestroyed() ? level : level + 1);
        const bool clipped = clump != nullptr && (clump == collapsing || clump == m_Roof || clump == m_Gable || clump == site);
        return clipped ? GetUpgradeBaseHeight() : -1.0f;
    }
    if (m_WasUpgrading || (IsFirstConstruction() && level > 0)) {
        // Floors below the new one are already built and stay uncut, as does the scaffold. The new
        // floor and the parts on it fall through to the general clip height.
        for (uint32_t i = 0; i < level && i < 3; ++i) {
            if (clump == GetFloorClump(i)) return -1.0f;
        }
        if (clump != nullptr && (clump == site || (progress <= 0.0f && clump == m_Yard))) return -1.0f;
        return CDisplayStaticEntity::GetClipHeight(clump);
    }
    if (!IsKnockedDown() && progress > 0.0f) {
        const bool isSite = clump != nullptr && clump == site;
        // With a share of 0.4, progress 0.2 shows half of the site and nothing of the house. At
        // 0.7 the site is uncut and the house is cut at (0.7 - 0.4) / 0.6, half its height.
        if (progress <= kCitySiteShare) return isSite ? progress / kCitySiteShare * CityModelHeight(site) : 0.0f;
        return isSite ? -1.0f : (progress - kCitySiteShare) * GetModelHeight() / (1.0f - kCitySiteShare);
    }
    return CDisplayStaticEntity::GetClipHeight(clump);
}

void CCityBuilding::UpdateConstructionDust(uint32_t turn, float time) {
    CUpgradeableBuilding::UpdateConstructionDust(turn, time);
    if (m_RiseCounter >= kRiseTurns) return;
    // The call may come several times in a turn, but the counter advances once per turn.
    if (turn != m_RiseTurn) {
        ++m_RiseCounter;
        m_RiseTurn = turn;
    }
    // The rise ends after its last turn, or early when a collapse or an upgrade takes over the
    // clip height.
    if (m_RiseCounter >= kRiseTurns || IsModelSwapPending() || IsUpgrading()) {
        m_RiseCounter = kRiseTurns;
        SetClipHeight(-1.0f);
        return;
    }
    // The floors are already visible, so the cut travels from their top to the full height and
    // uncovers the roof alone.
    const float shown = GetStackedHeight(std::min(GetFloorCount(), 3u));
    const float height = GetModelHeight();
    // Fraction of the current turn, with a turn lasting 0.1: turn 50 at time 5.05 gives 0.5. With
    // the counter at 3 this makes t = 0.05 + 0.2 = 0.25, so the motion stays smooth between turns.
    const float f = (time - static_cast<float>(turn) * 0.1f) / 0.1f;
    const float t = f * 0.1f + static_cast<float>(m_RiseCounter - 1) / 10.0f;
    SetClipHeight(shown + (height - shown) * t);
}

void CCityBuilding::CollectFloorFires(FrameList& list, uint32_t floor) const {
    if (m_Props != nullptr) CityFireFrames(GetFloorClump(floor), m_Props->GetFireCountFloor(floor), list);
}

void CCityBuilding::CollectRoofFires(FrameList& list) const {
    if (m_Props != nullptr) CityFireFrames(m_Roof, m_Props->FireCountRoof, list);
}

void CCityBuilding::GetFireFrames(FrameList& list, int32_t level) {
    if (m_Props == nullptr) return;
    // Up to this progress the house is still cut at 0, so the site burns in its place, whichever
    // level was asked for.
    if (!IsModelSwapPending() && CDisplayBuilding::IsFirstConstruction() && GetConstructionProgress() < kCitySiteShare) {
        CityFireFrames(GetConstructionSiteClump(), m_Props->FireCountConstructionSite, list);
        return;
    }
    // A negative level adds nothing.
    if (level >= 0) CollectFloorFires(list, static_cast<uint32_t>(level));
}

void CCityBuilding::GetSmokeFrames(FrameList& list) {
    GetFireFrames(list, static_cast<int32_t>(GetUpgradeLevel()));
    CollectRoofFires(list);
}

void CCityBuilding::CollectAllFireFrames(FrameList& list, bool allLevels) {
    const auto level = static_cast<int32_t>(GetUpgradeLevel());
    if (!allLevels) {
        GetFireFrames(list, level);
        return;
    }
    // Roof frames are added once, after the floors, and only when every level is wanted.
    for (int32_t l = 0; l <= level; ++l) GetFireFrames(list, l);
    CollectRoofFires(list);
}

void CCityBuilding::SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) {
    if (m_Props == nullptr) return;
    const uint32_t level = std::min(GetUpgradeLevel(), 2u);
    const bool roofIntact = !m_RoofDestroyed;
    // Counts the nodes named by the props, including those the models lack, so the fractions below
    // refer to the nominal number.
    uint32_t total = roofIntact ? m_Props->FireCountRoof : 0;
    for (uint32_t i = 0; i <= level; ++i) total += m_Props->GetFireCountFloor(i);
    // From the top floor down; the top floor's nodes interleaved with the
    // roof's of the same number.
    FrameList ordered;
    // The roof of a house destroyed during an upgrade is already gone, so its nodes are not looked
    // up.
    const bool withRoof = roofIntact && !(m_WasUpgrading && IsDestroyed());
    // Counts down with an unsigned index: the test sees level + 1 first, the body level down to 0.
    for (uint32_t floor = level + 1; floor-- > 0;) {
        Kit::Clump* clump = GetFloorClump(floor);
        const uint32_t count = m_Props->GetFireCountFloor(floor);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t node = kFireNodeBase + static_cast<int32_t>(i);
            if (Kit::Frame* frame = FindNodeFrame(clump, node)) ordered.push_back(frame);
            if (floor == level && withRoof && i < m_Props->FireCountRoof) {
                if (Kit::Frame* frame = FindNodeFrame(m_Roof, node)) ordered.push_back(frame);
            }
        }
    }
    // Both products are cut to whole nodes. With a total of 10, lower 0.25 and upper 0.75 give 2
    // and 7: the first 2 nodes go to lowerList, the next 5 to upperList. Taking the maximum keeps
    // the second range from ending before the first.
    const auto fire = static_cast<size_t>(lower * static_cast<float>(total));
    const auto damage = std::max(fire, static_cast<size_t>(upper * static_cast<float>(total)));
    for (size_t i = 0; i < ordered.size() && i < damage; ++i) (i < fire ? lowerList : upperList).push_back(ordered[i]);
}

void CCityBuilding::SwitchPartEmitters(bool on, bool all) {
    SwitchClumpEmitters(m_Yard, on, all);
    // Only the yard follows the caller's wish for all emitters; these parts are switched with
    // false.
    for (Kit::Clump* clump : {m_Roof, m_Gable, m_Floor2, m_Floor3}) SwitchClumpEmitters(clump, on, false);
}

void CCityBuilding::StopEmitters(bool all) {
    // Tested before the base call, so that a repeated stop leaves the parts alone. StartEmitters
    // mirrors this.
    if (!AreEmittersRunning()) return;
    CUpgradeableBuilding::StopEmitters(false);
    SwitchPartEmitters(false, all);
}

void CCityBuilding::StartEmitters(bool all) {
    if (AreEmittersRunning()) return;
    CUpgradeableBuilding::StartEmitters(false);
    SwitchPartEmitters(true, all);
}

float CCityBuilding::GetUpgradeBaseHeight() const {
    // Floors 0 to the current level stay, so their summed height is where the collapsing floor
    // stands. A destroyed house goes down to the ground.
    return IsDestroyed() ? 0.0f : GetStackedHeight(GetUpgradeLevel() + 1);
}

float CCityBuilding::GetUpgradeHeight() const {
    if (IsDestroyed()) return GetModelHeight();
    const float floor = GetAttachmentOffset(GetFloorClump(GetUpgradeLevel() + 1)).z;
    // The distance the collapsing part takes up: one floor, plus the roof while that still goes
    // down with it.
    return floor + (m_RoofHidden ? 0.0f : CityModelHeight(m_Roof));
}

// Moves just the parts that go down and leaves the remaining floors where they are. For a
// destroyed house that is the yard and the whole stack, otherwise the floor above the level. The
// offset climbs with each floor placed, so roof, gable and site follow on top.
void CCityBuilding::PlaceMainClump(const SLogicPlacement& placement, const Kit::Vec3& offset) {
    const uint32_t level = GetUpgradeLevel();
    Kit::Vec3 at = offset;
    if (IsDestroyed()) {
        if (m_Yard != nullptr) SetPlacement(placement, m_Yard, offset, false, 0.0f);
        for (uint32_t i = 0; i <= level && i < 3; ++i) {
            Kit::Clump* floor = GetFloorClump(i);
            if (floor == nullptr) continue;
            SetPlacement(placement, floor, at, false, 0.0f);
            at = CityAdd(at, GetAttachmentOffset(floor));
        }
    } else if (Kit::Clump* collapsing = GetFloorClump(level + 1)) {
        SetPlacement(placement, collapsing, at, false, 0.0f);
        at = CityAdd(at, GetAttachmentOffset(collapsing));
    }
    const bool swap = IsModelSwapPending();
    if (m_Roof != nullptr && !(IsUpgrading() && swap)) SetPlacement(placement, m_Roof, at, false, 0.0f);
    if (m_Gable != nullptr && !m_RoofHidden && !IsUpgrading()) SetPlacement(placement, m_Gable, at, false, 0.0f);
    if (Kit::Clump* site = GetConstructionSiteClump()) SetPlacement(placement, site, at, false, 0.0f);
}

void CCityBuilding::GetMainPosition(Kit::Vec3& out) const {
    CUpgradeableBuilding::GetMainPosition(out);
    // Lifts the base position to the attachment node of the current top floor.
    out.z += GetStackedHeight(GetUpgradeLevel() + 1);
}

void CCityBuilding::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    if (pass != kCityMainPass || m_Props == nullptr) return;
    TwRw::CEffect* effect = DayAtomicEffect(atomic);
    if (effect == nullptr) return;
    Kit::Clump* clump = atomic->GetClump();
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) return;
    SCityColourInput in;
    in.Need = GetNeedValue();
    in.NeedCritical = GetNeedCriticalLevel();
    in.NeedAttention = GetNeedAttentionLevel();
    in.IsRoof = clump == m_Roof;
    in.IsGable = clump == m_Gable;
    in.RoofDestroyed = m_RoofDestroyed;
    in.KnockedDown = IsKnockedDown();
    in.Health = GetHealthFraction();
    in.Progress = GetConstructionProgress();
    in.FloorCount = GetFloorCount();
    // Stays -1 for a part that is no floor, such as the yard or the roof.
    in.Floor = -1;
    for (uint32_t i = 0; i < 3; ++i) {
        if (clump == GetFloorClump(i)) in.Floor = static_cast<int32_t>(i);
    }
    in.Highlighted = IsHighlighted();
    const SEntityDisplayContext* context = GetContext();
    in.ColourDirt = context != nullptr && context->ColourDirt && context->ColourDirt();
    SCityColourOutput out = ComputeCityBuildingColour(*m_Props, in);
    float fade = 1.0f;
    if (m_Wealth != nullptr && m_Wealth->FindItemFade(clump, fade)) {
        // A luxury item fades in and out; its lights burn at night only.
        out.Colour[3] = fade;
        if (effect->GetBoolByName("EffectProperty_Light", false)) {
            out.Colour[0] = out.Colour[1] = out.Colour[2] = 1.0f;
            out.Colour[3] = IsNightModelShown() ? 1.0f : 0.0f;
        }
    }
    // Without the colour-dirt option the effect draws the dirt itself; the
    // construction site keeps what it has.
    const bool dirtParameter = !in.ColourDirt && clump != GetConstructionSiteClump();
    // Remembered only when the part receives a dirt value, so GetDirtFactor keeps the last one
    // that was passed on.
    if (dirtParameter) m_DirtFactor = out.Dirt;
    const Platform::Gfx::Vec4 dirt{m_Props->DirtColor.Red, m_Props->DirtColor.Green, m_Props->DirtColor.Blue, out.Dirt};
    const Platform::Gfx::Vec4 colour{out.Colour[0], out.Colour[1], out.Colour[2], out.Colour[3]};
    SetBuildingPartParameters(effect, colour, dirtParameter ? &dirt : nullptr, m_Props->SnowFactor);
}

TW_REGISTER_CLASS(ED::CCityBuilding, CCityBuilding::kClassId);

}  // namespace ED
