/*
 * Runs a building made of a main model and up to two upgrades set at nodes of that model, with
 * site and rubble models while parts are built or destroyed. One walk, ForEachOuterRimPart,
 * decides from the level and the building state which parts count, and small functors do the work
 * on them: making clumps, placing them, measuring height, counting fire nodes and finding clip
 * heights. CreateModel must find the props before parts can be made, and state changes run the
 * update walk again. Fires, emitters and colours then treat the parts separately, by their place
 * in the stack.
 */
#include "EDisplay/Services/DisplayEntities/OuterRimBuilding.h"

#include <algorithm>
#include <iterator>

#include "EDisplay/Props/OuterRimBuildingProps.h"
#include "EDisplay/Services/DisplayEntities/BuildingPartParameters.h"
#include "EDisplay/Services/DisplayEntities/CityBuilding.h"
#include "EDisplay/Services/DisplayEntities/CityBuildingColour.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

// Below this share of the first construction only the site is built.
constexpr float kOuterRimSiteShare = 0.4f;
constexpr int32_t kOuterRimMainPass = 2;
const Kit::Vec3 kOuterRimNoOffset{0.0f, 0.0f, 0.0f};

float OuterRimModelHeight(Kit::Clump* clump) {
    const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Height : 0.0f;
}

// Shifts along the ground only: the node's height is dropped and the offset's own z is kept.
Kit::Vec3 OuterRimFlatOffset(const Kit::Vec3& offset, const Kit::Vec3& node) {
    return {offset.x + node.x, offset.y + node.y, offset.z};
}

}  // namespace

// Multiplies the tints in turn, starting from white: dirt, knocked down, damage, highlight. Dirt
// moves a channel at most 0.4 of the way to the dirt colour for a Dirt of 1, so a dirt channel of
// 0.5 gives 0.8. Damage is left out until construction is complete, when low health would
// otherwise darken a part still being built.
Platform::Gfx::Vec4 OuterRimPartColour(const SOuterRimColourInput& in) {
    float c[3] = {1.0f, 1.0f, 1.0f};
    if (in.ColourDirt) {
        for (int i = 0; i < 3; ++i) c[i] = 1.0f + (in.DirtColour[i] - 1.0f) * in.Dirt * 0.4f;
    }
    if (in.KnockedDown) c[0] *= 0.56f, c[1] *= 0.41f, c[2] *= 0.2f;
    if (in.Health < 1.0f && in.Progress >= 1.0f) {
        // Each of the L + 1 parts takes an equal share of the damage, the
        // top part first.
        const float share = 1.0f / static_cast<float>(in.Level + 1);
        // Signed, because a part above the current level gives a negative distance, which an
        // unsigned subtraction would turn into a huge number.
        const auto fromTop = static_cast<float>(static_cast<int32_t>(in.Level) - static_cast<int32_t>(in.Part));
        // With Level 1 and Health 0.6 the share is 0.5: the top part gets 0.4 / 0.5 = 0.8, held to
        // MaxDarkness, while the main part gets (0.4 - 0.5) / 0.5 = -0.2, raised to 0 and so not
        // darkened.
        const float m = std::max(0.0f, std::min((1.0f - in.Health - share * fromTop) / share, in.MaxDarkness));
        for (float& channel : c) channel *= 1.0f - m;
    }
    if (in.Highlighted) c[0] *= 2.0f, c[1] *= 0.5f, c[2] *= 0.5f;
    return {c[0], c[1], c[2], 1.0f};
}

// Makes, replaces and removes the parts the state calls for.
class COuterRimBuildingUpdateFunctor final : public COuterRimBuildingComponentFunctor {
public:
    // Dereferences the building's props, so it may be made only once m_Props is known to be set,
    // as RunUpdateFunctor checks. The level is read once and used for the whole walk.
    explicit COuterRimBuildingUpdateFunctor(COuterRimBuilding& building)
        : m_B(building), m_P(*building.m_Props), m_Level(building.GetUpgradeLevel()) {}

    void OnMain() override {
        const uint32_t model = m_P.Model;
        if (!m_B.ShowsModel(model, m_B.GetMainClump())) m_B.ReplaceModelClump(model, m_B.MainClumpSlot(), kOuterRimNoOffset);
        const bool upgrading = m_B.IsUpgrading();
        const bool swap = m_B.IsModelSwapPending();
        const float progress = m_B.GetConstructionProgress();
        if (m_B.IsNightModelWanted() && !swap && (progress >= 1.0f || upgrading)) {
            // During an upgrade the level already includes the stage being built, so the night
            // model is the one below it: upgrading at level 2 shows the night model of level 1.
            const uint32_t level = upgrading && m_Level > 0 ? m_Level - 1 : m_Level;
            m_B.ReplaceModelClump(m_P.GetNightModel(level), m_B.NightClumpSlot(), kOuterRimNoOffset);
        } else {
            m_B.DestroyClump(m_B.NightClumpSlot());
        }
        // The site belongs to the first stage alone. This branch makes it but nothing here takes
        // it away; OnConstructionFinished does that.
        if (!upgrading && !swap && !m_B.IsKnockedDown() && m_Level == 0 && progress >= 0.0f && progress < 1.0f) {
            m_B.ReplaceModelClump(m_P.GetConstructionSiteModel(), m_B.SiteClumpSlot(), kOuterRimNoOffset);
        }
    }
    void OnUpgrade1() override {
        m_B.ReplaceModelClump(m_P.Upgrade1, m_B.m_Upgrade1, m_B.NodeOffset(COuterRimBuilding::kUpgrade1Node));
    }
    void OnNoUpgrade1() override { m_B.DestroyClump(m_B.m_Upgrade1); }
    void OnUpgrade2() override {
        m_B.ReplaceModelClump(m_P.Upgrade2, m_B.m_Upgrade2, m_B.NodeOffset(COuterRimBuilding::kUpgrade2Node));
    }
    void OnNoUpgrade2() override { m_B.DestroyClump(m_B.m_Upgrade2); }
    void OnUpgrade1Site() override {
        if (m_B.GetMainClump() == nullptr) return;
        const Kit::Vec3 at = m_B.NodeOffset(COuterRimBuilding::kUpgrade1Node);
        const int32_t destroyed = m_B.GetFloorsDestroyed();
        // Stage tells how high the walk found parts, so this must run after the parts were
        // visited. Two destroyed floors leave rubble at both nodes; a single one leaves it here
        // only if no upgrade was visited, and at the second node if Stage is 1.
        if (destroyed == 2 || (destroyed == 1 && Stage == 0)) {
            m_B.ReplaceModelClump(m_P.GetUpgradeRubble(1), m_B.m_Site1, at);
        } else if (Building() && ((m_Level == 1 && !m_B.IsDestroyed()) || (m_Level == 0 && m_B.IsDestroyed()))) {
            m_B.ReplaceModelClump(m_P.GetUpgradeSite(1), m_B.m_Site1, at);
        } else {
            m_B.DestroyClump(m_B.m_Site1);
        }
    }
    void OnUpgrade2Site() override {
        if (m_B.GetMainClump() == nullptr) return;
        const Kit::Vec3 at = m_B.NodeOffset(COuterRimBuilding::kUpgrade2Node);
        const int32_t destroyed = m_B.GetFloorsDestroyed();
        if (destroyed == 2 || (destroyed == 1 && Stage == 1)) {
            m_B.ReplaceModelClump(m_P.GetUpgradeRubble(2), m_B.m_Site2, at);
        } else if (Building() && (m_Level == 2 || (m_Level == 1 && m_B.IsModelSwapPending()))) {
            m_B.ReplaceModelClump(m_P.GetUpgradeSite(2), m_B.m_Site2, at);
        } else {
            m_B.DestroyClump(m_B.m_Site2);
        }
    }

private:
    bool Building() const { return m_B.IsUpgrading() || m_B.IsFirstConstruction(); }

    COuterRimBuilding& m_B;
    const COuterRimBuildingProps& m_P;
    uint32_t m_Level;
};

// Places the main model, the night model and the upgrades from a logic
// placement; the site clumps are placed by PlaceMainClump.
class COuterRimBuildingPositionFunctor final : public COuterRimBuildingComponentFunctor {
public:
    COuterRimBuildingPositionFunctor(COuterRimBuilding& building, const SLogicPlacement& placement)
        : m_B(building), m_Placement(placement) {}

    void OnMain() override {
        Place(m_B.GetMainClump(), kOuterRimNoOffset);
        Place(m_B.GetNightClump(), kOuterRimNoOffset);
    }
    void OnUpgrade1() override { Place(m_B.m_Upgrade1, m_B.NodeOffset(COuterRimBuilding::kUpgrade1Node)); }
    void OnUpgrade2() override { Place(m_B.m_Upgrade2, m_B.NodeOffset(COuterRimBuilding::kUpgrade2Node)); }

private:
    // Parts that the walk visits may have no clump yet, so null is skipped.
    void Place(Kit::Clump* clump, const Kit::Vec3& offset) {
        if (clump != nullptr) m_B.SetPlacement(m_Placement, clump, offset, false, 0.0f);
    }

    COuterRimBuilding& m_B;
    SLogicPlacement m_Placement;
};

// The tallest part visited.
class COuterRimBuildingHeightFunctor final : public COuterRimBuildingComponentFunctor {
public:
    explicit COuterRimBuildingHeightFunctor(const COuterRimBuilding& building) : m_B(building) {}

    void OnMain() override { Take(m_B.GetMainClump()); }
    void OnUpgrade1() override { Take(m_B.GetUpgradeClump(1)); }
    void OnUpgrade2() override { Take(m_B.GetUpgradeClump(2)); }
    void OnUpgrade1Site() override { Take(m_B.GetUpgradeSiteClump(1)); }
    void OnUpgrade2Site() override { Take(m_B.GetUpgradeSiteClump(2)); }

    float Height = 0.0f;

private:
    void Take(Kit::Clump* clump) { Height = std::max(Height, OuterRimModelHeight(clump)); }

    const COuterRimBuilding& m_B;
};

// The fire nodes of the parts visited.
class COuterRimBuildingFireCountFunctor final : public COuterRimBuildingComponentFunctor {
public:
    explicit COuterRimBuildingFireCountFunctor(const COuterRimBuildingProps& props) : m_P(props) {}

    // Negative counts in the props are taken as no fires, so that one part can't reduce the total
    // of the others.
    void OnMain() override { Count += std::max(m_P.FireCountMain, 0); }
    void OnUpgrade1() override { Count += std::max(m_P.FireCountUpgrade1, 0); }
    void OnUpgrade2() override { Count += std::max(m_P.FireCountUpgrade2, 0); }

    int32_t Count = 0;

private:
    const COuterRimBuildingProps& m_P;
};

// The clip height of one clump while the top part is built (-1: none).
class COuterRimBuildingClipPlaneFunctor final : public COuterRimBuildingComponentFunctor {
public:
    // Clip starts at -1 and changes only if the clump asked about belongs to the part visited, so
    // a clump of another part stays unclipped.
    COuterRimBuildingClipPlaneFunctor(const COuterRimBuilding& building, Kit::Clump* clump)
        : m_B(building), m_Clump(clump) {}

    // Construction has two phases that meet at a progress of 0.4. At 0.2 the site is shown to half
    // its height and the body is clipped at 0; at 0.7 the body is shown to (0.7 - 0.4) / 0.6 =
    // half the model height and the site is no longer clipped.
    void OnMain() override {
        const float progress = m_B.GetConstructionProgress();
        Kit::Clump* site = m_B.GetConstructionSiteClump();
        const bool isBody = m_Clump == m_B.GetMainClump() || m_Clump == m_B.GetNightClump();
        if (progress > kOuterRimSiteShare) {
            if (isBody) Clip = (progress - kOuterRimSiteShare) / (1.0f - kOuterRimSiteShare) * m_B.GetModelHeight();
            if (m_Clump == site) Clip = -1.0f;
        } else {
            if (m_Clump == site) Clip = progress / kOuterRimSiteShare * OuterRimModelHeight(site);
            if (isBody) Clip = 0.0f;
        }
    }
    void OnUpgrade1() override {
        // The qualified name calls CDisplayBuilding's version directly, not the override in
        // COuterRimBuilding.
        if (m_Clump == m_B.GetUpgradeClump(1)) Clip = m_B.CDisplayBuilding::GetClipHeight(nullptr);
    }
    void OnUpgrade2() override {
        if (m_Clump == m_B.GetUpgradeClump(2)) Clip = m_B.CDisplayBuilding::GetClipHeight(nullptr);
    }

    float Clip = -1.0f;

private:
    const COuterRimBuilding& m_B;
    Kit::Clump* m_Clump;
};

COuterRimBuilding::COuterRimBuilding() { SetKeepConstructionSite(true); }

// The behaviours go first, while the clumps they may point into still exist. Only the four clumps
// this class adds are destroyed here.
COuterRimBuilding::~COuterRimBuilding() {
    // The behaviours may still hold the parts' hierarchies and models.
    DestroyBehaviours();
    DestroyClump(m_Upgrade1);
    DestroyClump(m_Upgrade2);
    DestroyClump(m_Site1);
    DestroyClump(m_Site2);
}

// An index other than 1 or 2 gives the main clump.
Kit::Clump* COuterRimBuilding::GetOuterRimPart(uint32_t index) const {
    if (index == 1) return m_Upgrade1;
    if (index == 2) return m_Upgrade2;
    return GetMainClump();
}

Kit::Vec3 COuterRimBuilding::NodeOffset(int32_t node) const {
    return CCityBuilding::GetAttachmentOffset(GetMainClump(), node);
}

// Visits the parts from the top down, then calls both site methods. A pending swap on a building
// that isn't destroyed counts one level more. At level 1 with nothing pending the calls are
// OnUpgrade1, OnNoUpgrade2, OnMain and the two sites. The order matters: Stage, raised by the
// upper parts, stops OnMain from reporting upgrade 1 as absent. The walk never resets Stage, so
// each walk needs a new functor. With topOnly it stops after the highest part.
void COuterRimBuilding::ForEachOuterRimPart(COuterRimBuildingComponentFunctor& functor, bool topOnly) {
    const uint32_t level = GetUpgradeLevel();
    const bool swap = IsModelSwapPending();
    const bool building = IsUpgrading() || IsFirstConstruction();
    const uint32_t n = swap && !IsDestroyed() ? level + 1 : level;
    const auto visit = [&functor](uint32_t stage) {
        switch (stage) {
            case 0:
                functor.OnMain();
                if (functor.Stage == 0) functor.OnNoUpgrade1();
                break;
            case 1:
                functor.OnUpgrade1();
                if (functor.Stage == 0) {
                    functor.OnNoUpgrade2();
                    functor.Stage = 1;
                }
                break;
            default:
                functor.OnUpgrade2();
                functor.Stage = 2;
                break;
        }
    };
    if (n == 0) {
        visit(0);
    } else {
        bool done = false;
        if (n >= 2) {
            // The second upgrade isn't visited while its swap is pending during building work, yet
            // a topOnly walk still ends here and doesn't move on to the part below.
            if (!(swap && building)) visit(2);
            done = topOnly;
        }
        if (!done) {
            // Upgrade 1 is left out in one case: it is the highest part, and the building is
            // destroyed but not knocked down while still under construction.
            if (n > 1 || IsKnockedDown() || !IsDestroyed() || !building) visit(1);
            if (!topOnly) visit(0);
        }
    }
    functor.OnUpgrade1Site();
    functor.OnUpgrade2Site();
}

void COuterRimBuilding::RunUpdateFunctor() {
    if (m_Props == nullptr) return;
    COuterRimBuildingUpdateFunctor update(*this);
    ForEachOuterRimPart(update, false);
}

// The base runs first, and the update walk comes last because it needs m_Props. If the type's
// props are of another class m_Props stays null, and the update walk, the fire functions and
// PrepareAtomicForPass return early.
void COuterRimBuilding::CreateModel(uint32_t modelOverride) {
    CUpgradeableBuilding::CreateModel(modelOverride);
    m_Props = dynamic_cast<const COuterRimBuildingProps*>(GetTypeProps());
    if (m_Props == nullptr) return;
    m_DirtColour[0] = m_Props->DirtColor.Red;
    m_DirtColour[1] = m_Props->DirtColor.Green;
    m_DirtColour[2] = m_Props->DirtColor.Blue;
    RunUpdateFunctor();
}

void COuterRimBuilding::OnConstructionFinished(uint32_t turn, float time) {
    (void)turn, (void)time;
    RunUpdateFunctor();
    // The walk makes the site clump but never removes it, so it is destroyed here, and only when
    // construction is really complete.
    if (GetConstructionProgress() >= 1.0f) DestroyClump(SiteClumpSlot());
}

void COuterRimBuilding::UpdatePlacement(const SLogicPlacement& placement) {
    COuterRimBuildingPositionFunctor position(*this, placement);
    ForEachOuterRimPart(position, false);
}

// The result is the greatest model height among the parts, not their sum: heights of 4, 3 and 5
// give 5. The walk isn't const because other functors change the building; this one only reads,
// which is why the const_cast is acceptable.
float COuterRimBuilding::GetModelHeight() const {
    COuterRimBuildingHeightFunctor height(*this);
    const_cast<COuterRimBuilding*>(this)->ForEachOuterRimPart(height, false);
    return height.Height;
}

// Answers -1 when nothing is to be clipped: for the decal clump, and for a building that is
// complete, destroyed or knocked down. With a clump it gives that clump's own height, and with
// null the height for the building as a whole.
float COuterRimBuilding::GetClipHeight(Kit::Clump* clump) const {
    const float progress = GetConstructionProgress();
    if (IsKnockedDown() || IsDestroyed() || progress >= 1.0f || (clump != nullptr && clump == GetDecalClump())) {
        return -1.0f;
    }
    if (clump != nullptr) {
        COuterRimBuildingClipPlaneFunctor clip(*this, clump);
        // The walk is topOnly because just the highest part is being built; clumps of lower parts
        // keep -1 and are drawn whole.
        const_cast<COuterRimBuilding*>(this)->ForEachOuterRimPart(clip, true);
        return clip.Clip;
    }
    // True for an upgrade outside the first construction, or for a first construction that has
    // passed level 0. A first construction at level 0 goes on to the two-phase heights below.
    if ((IsUpgrading() || IsFirstConstruction()) && (!IsFirstConstruction() || GetUpgradeLevel() > 0)) {
        return CDisplayStaticEntity::GetClipHeight(nullptr);
    }
    if (progress > kOuterRimSiteShare) return (progress - kOuterRimSiteShare) / (1.0f - kOuterRimSiteShare) * GetModelHeight();
    return progress / kOuterRimSiteShare * OuterRimModelHeight(GetConstructionSiteClump());
}

// Fire nodes are numbered upwards from kFireNodeBase within each part's clump; nodes the model
// lacks are skipped.
void COuterRimBuilding::CollectPartFires(FrameList& list, uint32_t part) const {
    if (m_Props == nullptr) return;
    Kit::Clump* clump = GetOuterRimPart(part);
    const int32_t count = m_Props->GetFireCount(part);
    for (int32_t i = 0; i < count; ++i) {
        if (Kit::Frame* frame = FindNodeFrame(clump, kFireNodeBase + i)) list.push_back(frame);
    }
}

// Chooses the nodes by state: a knocked-down building burns on all its parts whatever level is
// asked for, a first construction below a progress of 0.4 burns on its site, and otherwise the
// part at the given level burns. A negative level then adds nothing.
void COuterRimBuilding::GetFireFrames(FrameList& list, int32_t level) {
    if (m_Props == nullptr) return;
    if (IsKnockedDown()) {
        for (uint32_t part = 0; part <= TopPart(); ++part) CollectPartFires(list, part);
        return;
    }
    if (!WasEverConstructed() && GetConstructionProgress() < kOuterRimSiteShare) {
        for (uint32_t i = 0; i < m_Props->FireCountConstructionSite; ++i) {
            const auto node = static_cast<int32_t>(kFireNodeBase + i);
            if (Kit::Frame* frame = FindNodeFrame(GetConstructionSiteClump(), node)) list.push_back(frame);
        }
        return;
    }
    if (level >= 0) CollectPartFires(list, static_cast<uint32_t>(level));
}

void COuterRimBuilding::GetSmokeFrames(FrameList& list) {
    const uint32_t level = GetUpgradeLevel();
    // The stage under construction gives no smoke: upgrading at level 2 uses the nodes of part 1.
    // At level 0 there is no part below, so the level stays 0.
    GetFireFrames(list, static_cast<int32_t>(IsUpgrading() && level > 0 ? level - 1 : level));
}

void COuterRimBuilding::CollectAllFireFrames(FrameList& list, bool allLevels) {
    if (!allLevels) {
        GetFireFrames(list, static_cast<int32_t>(GetUpgradeLevel()));
        return;
    }
    for (uint32_t part = 0; part <= TopPart(); ++part) CollectPartFires(list, part);
}

void COuterRimBuilding::SplitFireNodes(float upper, float lower, FrameList& upperList, FrameList& lowerList) {
    if (m_Props == nullptr) return;
    COuterRimBuildingFireCountFunctor counter(*m_Props);
    ForEachOuterRimPart(counter, false);
    const auto total = static_cast<float>(counter.Count);
    const auto fires = static_cast<int32_t>(lower * total);
    const int32_t taken = std::max(fires, static_cast<int32_t>(upper * total));
    // From the top part down; a missing node still counts.
    int32_t i = 0;
    // Starting one above the top and testing before the decrement lets the unsigned counter reach
    // part 0 and still end the loop.
    for (uint32_t part = TopPart() + 1; part-- > 0 && i < taken;) {
        Kit::Clump* clump = GetOuterRimPart(part);
        const int32_t count = m_Props->GetFireCount(part);
        for (int32_t j = 0; j < count && i < taken; ++j, ++i) {
            if (Kit::Frame* frame = FindNodeFrame(clump, kFireNodeBase + j)) {
                (i < fires ? lowerList : upperList).push_back(frame);
            }
        }
    }
}

// A lower level that isn't a cancelled upgrade is treated as a collapse, which is started before
// the base class is given the new level. A destroyed building keeps its level, and setting the
// current level again does nothing.
void COuterRimBuilding::SetUpgradeLevel(uint32_t level) {
    if (IsDestroyed() || level == GetUpgradeLevel()) return;
    if (level < GetUpgradeLevel() && !IsCancellingUpgrade()) {
        // An upgrade collapsed.
        StartUpgrade();
        StartCollapse();
        if (GetFireFraction() > 0.0f) StopFireParticles(true);
    }
    CUpgradeableBuilding::SetUpgradeLevel(level);
}

void COuterRimBuilding::OnDestroyed() {
    if (IsUpgrading()) {
        // The unfinished stage no longer counts, so the level drops by one. The two tests below
        // read the lowered level: an upgrade at level 2 becomes level 1 and loses its second
        // upgrade clump. Level 0 isn't lowered, as the unsigned value would wrap round.
        if (GetUpgradeLevel() > 0) StoreUpgradeLevel(GetUpgradeLevel() - 1);
        if (GetUpgradeLevel() == 0) DestroyClump(m_Upgrade1);
        if (GetUpgradeLevel() == 1) DestroyClump(m_Upgrade2);
        // Ends the clipping of the interrupted work, so the parts that remain aren't cut off at
        // its height.
        SetClipHeight(-1.0f);
    }
    CUpgradeableBuilding::OnDestroyed();
}

void COuterRimBuilding::SetConstructionProgress(float progress) {
    CUpgradeableBuilding::SetConstructionProgress(progress);
    // Safe to reach repeatedly with a full progress, since StartEmitters returns when the emitters
    // already run.
    if (progress >= 1.0f) StartEmitters(false);
}

void COuterRimBuilding::StartEmitters(bool /*all*/) {
    if (AreEmittersRunning()) return;
    CUpgradeableBuilding::StartEmitters(false);
    for (Kit::Clump* clump : {GetNightClump(), m_Upgrade1, m_Upgrade2}) SwitchClumpEmitters(clump, true, false);
}

// Silences the top part and the night model while the finished parts below keep their emitters. At
// level 2 the main model and upgrade 1 end up on and upgrade 2 off; at level 0 all of them are
// off.
void COuterRimBuilding::StopEmitters(bool /*all*/) {
    if (!AreEmittersRunning()) return;
    const uint32_t level = GetUpgradeLevel();
    // The base clears the running flag and switches the main model off.
    CUpgradeableBuilding::StopEmitters(false);
    // Has to follow the base call, which would otherwise switch the main model off again.
    if (level >= 1) SwitchClumpEmitters(GetMainClump(), true, false);
    SwitchClumpEmitters(m_Upgrade1, level >= 2, false);
    SwitchClumpEmitters(m_Upgrade2, false, false);
    SwitchClumpEmitters(GetNightClump(), false, false);
}

// A building that isn't destroyed answers with the part one above its level, so level 0 gives
// upgrade 1; a destroyed one answers with the part at the level itself.
Kit::Clump* COuterRimBuilding::GetBuildingClump() const {
    const uint32_t level = GetUpgradeLevel();
    return GetOuterRimPart(IsDestroyed() ? level : level + 1);
}

// Unless the building is destroyed, an active top part is placed alone and the function returns:
// upgrading at level 1 gives a top of 2 and moves just m_Site2. A destroyed building falls through
// instead, so the parts below, the main clump and both sites are placed too. A top of 0 or 3 goes
// straight to the main clump and the sites.
void COuterRimBuilding::PlaceMainClump(const SLogicPlacement& placement, const Kit::Vec3& offset) {
    const uint32_t level = GetUpgradeLevel();
    const bool destroyed = IsDestroyed();
    const bool upgrading = IsUpgrading();
    const uint32_t top = !destroyed || upgrading ? level + 1 : level;
    const Kit::Vec3 at1 = OuterRimFlatOffset(offset, NodeOffset(kUpgrade1Node));
    const Kit::Vec3 at2 = OuterRimFlatOffset(offset, NodeOffset(kUpgrade2Node));
    const auto place = [&](Kit::Clump* clump, const Kit::Vec3& at) {
        if (clump != nullptr) SetPlacement(placement, clump, at, false, 0.0f);
    };
    if (top == 2) {
        place(upgrading ? m_Site2 : m_Upgrade2, at2);
        if (!destroyed) return;
    }
    if (top == 1 || top == 2) {
        place(upgrading && top == 1 ? m_Site1 : m_Upgrade1, at1);
        if (!destroyed) return;
    }
    place(GetMainClump(), offset);
    place(m_Site1, at1);
    place(m_Site2, at2);
}

// Answers a world position: half way up the main model once destroyed, otherwise the node where an
// upgrade sits, the second at level 1 and the first at other levels. A model without that node
// uses its main frame, and without a main clump or frame the result is the origin.
void COuterRimBuilding::GetMainPosition(Kit::Vec3& out) const {
    Kit::Clump* main = GetMainClump();
    if (main == nullptr || main->GetFrame() == nullptr) {
        out = {0.0f, 0.0f, 0.0f};
        return;
    }
    if (IsDestroyed()) {
        out = main->GetFrame()->GetLTM()->pos;
        out.z += 0.5f * OuterRimModelHeight(main);
        return;
    }
    const Kit::Frame* node = FindNodeFrame(main, GetUpgradeLevel() == 1 ? kUpgrade2Node : kUpgrade1Node);
    if (node == nullptr) node = main->GetFrame();
    out = const_cast<Kit::Frame*>(node)->GetLTM()->pos;
}

// Sets the effect parameters of one atomic before the main pass; other passes leave the effect as
// it is. Decals get their textures and return before any tint is worked out.
void COuterRimBuilding::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    if (pass != kOuterRimMainPass || m_Props == nullptr) return;
    TwRw::CEffect* effect = DayAtomicEffect(atomic);
    if (effect == nullptr) return;
    Kit::Clump* clump = atomic->GetClump();
    Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx == nullptr) return;
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) {
        // These decals join the trails of the outer rim.
        SetDecalRoadTextures(effect, 1);
        return;
    }
    SOuterRimColourInput in;
    in.Highlighted = IsHighlighted();
    in.KnockedDown = IsKnockedDown();
    const SEntityDisplayContext* context = GetContext();
    in.ColourDirt = context != nullptr && context->ColourDirt && context->ColourDirt();
    in.Dirt = CityBuildingDirt(GetNeedValue(), GetNeedCriticalLevel(), GetNeedAttentionLevel());
    std::copy(std::begin(m_DirtColour), std::end(m_DirtColour), in.DirtColour);
    in.Health = GetHealthFraction();
    in.Progress = GetConstructionProgress();
    in.Level = GetUpgradeLevel();
    // Clumps other than the two upgrades, such as the night model and the sites, are shaded as
    // part 0.
    in.Part = clump == m_Upgrade1 ? 1u : clump == m_Upgrade2 ? 2u : 0u;
    in.MaxDarkness = m_Props->MaxDarknessFactor;
    const Platform::Gfx::Vec4 colour = OuterRimPartColour(in);
    Platform::Gfx::Vec4 dirt{m_DirtColour[0], m_DirtColour[1], m_DirtColour[2], in.Dirt};
    // Without the colour-dirt option the effect draws the dirt itself; the
    // construction site keeps what it has.
    const bool dirtParameter = !in.ColourDirt && clump != GetConstructionSiteClump();
    // m_DirtFactor records the dirt last handed to an effect, so it stays unchanged when the
    // parameter isn't sent.
    if (dirtParameter) m_DirtFactor = in.Dirt;
    SetBuildingPartParameters(effect, colour, dirtParameter ? &dirt : nullptr, m_Props->SnowFactor);
}

TW_REGISTER_CLASS(ED::COuterRimBuilding, COuterRimBuilding::kClassId);

}  // namespace ED
