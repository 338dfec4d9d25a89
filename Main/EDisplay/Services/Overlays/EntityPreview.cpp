/*
 * Keeps the model clumps that stand in for entities while they are being placed, and gives them
 * their position and tint. All clumps lie in one flat list with their model ids in a parallel
 * list, and a group is a run of that list named by its start index. AddPreview makes a group, the
 * transform calls move it, the state calls record whether the place is valid, and ApplyPreviewLook
 * turns state and slope into effect parameters. Effects have to be loaded before previews are
 * made, since they are put on the atomics at creation. The manager owns its clumps and takes them
 * out of the world before destroying them.
 */
#include "EDisplay/Services/Overlays/EntityPreview.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/CityBuildingProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/Wall.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

const TwRw::CStaticEffectID g_EffectID_PreviewNull("Null");
const TwRw::CStaticEffectID g_EffectID_Placement("Placement");
const TwRw::CStaticEffectID g_EffectID_WallPlacement("WallPlacement");

// Angles come in as radians, while the frame's Rotate is given degrees.
constexpr float kPreviewDegreesPerRadian = 57.29577791868205f;
constexpr uint8_t kPreviewAtomicKindMask = 0x1F;

// Holds the one manager. GetEntityPreviewManager fills it on first use, FindEntityPreviewManager
// only looks and may return null, and after DestroyEntityPreviewManager the next Get makes a new
// one.
std::unique_ptr<CEntityPreviewManager>& PreviewManagerSlot() {
    static std::unique_ptr<CEntityPreviewManager> manager;
    return manager;
}

// The atomic's own effect keeps its look in the preview.
bool PreviewKeepsOwnEffect(Kit::Atomic* atomic) {
    const TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
    // Atomics without atom data count as keeping their effect, and PreviewPutEffect relies on
    // this: it dereferences the atom data of every atomic that gets past this test.
    if (atom == nullptr) return true;
    if ((atom->Flags & kPreviewSkipDecalCandidate) != 0) return true;
    TwRw::CEffect* own = Tw::ResolveResourceProxy(atom->Effect);
    return own != nullptr && own->GetBoolByName("EffectProperty_HideDuringPreview", false);
}

void PreviewPutEffect(Kit::Clump* clump, const TwRw::CEffectProxyRef& effect) {
    // An empty reference leaves the model with its own effects instead of wiping them.
    if (effect.IsEmpty()) return;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (PreviewKeepsOwnEffect(atomic)) continue;
        TwRw::GetAtomData(atomic)->Effect = effect;
    }
}

const SEntityDisplayContext* PreviewDisplayContext() {
    auto* display = dynamic_cast<CDisplayEntityFactory*>(GetDisplayEntityFactory());
    return display != nullptr ? &display->GetContext() : nullptr;
}

// A clone of the model from the entity display, else from the resource
// manager.
Kit::Clump* PreviewDefaultClump(uint32_t model) {
    // Both ways below yield a new clump that belongs to the caller, never the shared source model.
    // Id 0 means no model, and null is also returned when neither place has it.
    if (model == 0) return nullptr;
    if (const SEntityDisplayContext* context = PreviewDisplayContext(); context != nullptr && context->GetModel) {
        if (CLoadedModel* loaded = context->GetModel(model)) return InstantiateModel(*loaded);
    }
    const CGlobalsBaseEx* base = GetGlobalsBase();
    IResourceManager* resources = base != nullptr ? base->ResourceManager : nullptr;
    Kit::Clump* source = resources != nullptr ? resources->GetModelClump(model) : nullptr;
    return source != nullptr ? source->Clone() : nullptr;
}

// Scale replaces the old matrix, so repeated calls do not add up. Rotation and translation follow
// in that order, which keeps the position unscaled and unturned: with scale 2 and position (100,
// 0, 0) the origin lands at 100, not 200.
void PreviewTransformFrame(Kit::Frame* frame, const Kit::Vec3& scale, float angle, const Kit::Vec3& position) {
    frame->Scale(scale, Kit::Combine::Replace);
    frame->Rotate({0.0f, 0.0f, 1.0f}, angle * kPreviewDegreesPerRadian, Kit::Combine::PostConcat);
    frame->Translate(position, Kit::Combine::PostConcat);
}

}  // namespace

std::array<float, 4> PreviewBaseColour(uint8_t state, bool embedded, const std::array<uint8_t, 3>& invalid) {
    // Embedded entities use the two colours whose fourth component is 1. With an invalid colour of
    // {255, 0, 0}, state 1 gives {1, 0, 0, 0} normally and {1, 0, 0, 1} when embedded; state 0
    // gives white in both cases, with 0 or 1 as the fourth component.
    const uint8_t v = embedded ? (state != 0 ? 3 : 2) : state;
    const std::array<float, 3> red{invalid[0] / 255.0f, invalid[1] / 255.0f, invalid[2] / 255.0f};
    switch (v) {
        case 0: return {1.0f, 1.0f, 1.0f, 0.0f};
        case 1: return {red[0], red[1], red[2], 0.0f};
        case 3: return {red[0], red[1], red[2], 1.0f};
        default: return {1.0f, 1.0f, 1.0f, 1.0f};
    }
}

// Only the services left empty get a default, so a caller can replace them one by one. The
// defaults look up the globals on each call, not here, so the manager may be made before the
// globals exist.
CEntityPreviewManager::CEntityPreviewManager(SEntityPreviewServices services) : m_Services(std::move(services)) {
    if (!m_Services.MakeClump) m_Services.MakeClump = PreviewDefaultClump;
    if (!m_Services.World) {
        m_Services.World = []() -> Kit::World* {
            const CGlobalsBaseEx* base = GetGlobalsBase();
            return base != nullptr && base->World != nullptr ? base->World->GetKitWorld() : nullptr;
        };
    }
    if (!m_Services.ScreenshotMode) {
        m_Services.ScreenshotMode = [] {
            const CGlobalsBaseEx* base = GetGlobalsBase();
            return base != nullptr && base->GetOptions().ScreenshotMode;
        };
    }
    if (!m_Services.InvalidColour) {
        m_Services.InvalidColour = []() -> std::array<uint8_t, 3> {
            const CGlobalsBaseEx* base = GetGlobalsBase();
            if (base == nullptr || base->DisplayProps == nullptr) return {255, 0, 0};
            const TwRw::CRwRGBA& c = base->DisplayProps->InvalidPositionColorModulate;
            return {c.R, c.G, c.B};
        };
    }
    if (!m_Services.MakeBuildAid) m_Services.MakeBuildAid = [] { return std::make_unique<CBuildAidDecal>(); };
    if (!m_Services.ModelSpan) {
        // On failure the two outputs stay untouched and the slope code falls back to a default
        // fit.
        m_Services.ModelSpan = [](Kit::Clump* clump, float& minX, float& maxX) {
            const CLoadedModel* model = clump != nullptr ? GetLoadedModel(clump) : nullptr;
            if (model == nullptr) return false;
            minX = model->Box.inf.x;
            maxX = model->Box.sup.x;
            return true;
        };
    }
    if (!m_Services.TerrainHeight) {
        m_Services.TerrainHeight = [](float x, float y) {
            const SEntityDisplayContext* context = PreviewDisplayContext();
            return context != nullptr && context->TerrainHeight ? context->TerrainHeight(x, y) : 0.0f;
        };
    }
}

// The clumps are held as raw pointers, so they have to be destroyed explicitly.
CEntityPreviewManager::~CEntityPreviewManager() { ClearPreviews(); }

// A null argument keeps whatever was loaded before. Previews that already exist are not changed by
// a later load.
void CEntityPreviewManager::LoadEffects(TwRw::IEffects* effects) {
    if (effects == nullptr) return;
    m_NullEffect = effects->GetResourceProxyByID(g_EffectID_PreviewNull.GetID());
    m_PlacementEffect = effects->GetResourceProxyByID(g_EffectID_Placement.GetID());
    m_WallPlacementEffect = effects->GetResourceProxyByID(g_EffectID_WallPlacement.GetID());
    m_EffectsReady = true;
}

Kit::World* CEntityPreviewManager::PreviewWorld() const { return m_Services.World ? m_Services.World() : nullptr; }

// The last group runs to the end of the clump list. With starts {0, 3} and five clumps, group 0
// covers 0 to 2 and group 1 covers 3 and 4.
uint32_t CEntityPreviewManager::GroupEnd(uint32_t group) const {
    return group + 1 < m_GroupStarts.size() ? m_GroupStarts[group + 1] : static_cast<uint32_t>(m_Clumps.size());
}

uint32_t CEntityPreviewManager::GetGroupStart(uint32_t group) const {
    // An unknown group gives the index past the last clump, for which GetClump returns null.
    return group < m_GroupStarts.size() ? m_GroupStarts[group] : static_cast<uint32_t>(m_Clumps.size());
}

Kit::Clump* CEntityPreviewManager::GetClump(uint32_t index) const {
    return index < m_Clumps.size() ? m_Clumps[index] : nullptr;
}

const CEntityPreviewManager::SGroup* CEntityPreviewManager::GetGroup(uint32_t group) const {
    return group < m_Groups.size() ? m_Groups[group].get() : nullptr;
}

std::vector<Kit::Clump*> CEntityPreviewManager::GetGroupClumps(uint32_t group) const {
    if (group >= m_Groups.size()) return {};
    return {m_Clumps.begin() + m_GroupStarts[group], m_Clumps.begin() + GroupEnd(group)};
}

int32_t CEntityPreviewManager::FindGroup(const Kit::Clump* clump) const {
    const auto at = std::find(m_Clumps.begin(), m_Clumps.end(), clump);
    if (at == m_Clumps.end()) return -1;
    const auto index = static_cast<uint32_t>(at - m_Clumps.begin());
    // The first start beyond the index belongs to the next group, so the one before it is the
    // answer: with starts {0, 3}, index 3 gives group 1. Empty groups are skipped correctly:
    // starts {0, 0} and index 0 give group 1, the one that holds the clump. The single preview is
    // not in the list and gives -1.
    const auto start = std::upper_bound(m_GroupStarts.begin(), m_GroupStarts.end(), index);
    return static_cast<int32_t>(start - m_GroupStarts.begin()) - 1;
}

void CEntityPreviewManager::PrepareClump(Kit::Clump* clump, Kit::World* world) {
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (atomic->GetParticleData() != nullptr) Kit::ParticleAtomicSetEmitting(atomic, false);
        // Only the low five flag bits survive; alpha blending is then added for the preview.
        atomic->SetFlags(static_cast<uint8_t>((atomic->GetFlags() & kPreviewAtomicKindMask) | kAtomicAlphaBlend));
    }
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        data->Flags = static_cast<uint8_t>(data->Flags | kClumpFlagPreview);
        // A preview stands for no entity on the map, so the link is cleared in case the clump came
        // with one.
        data->DisplayEntity = nullptr;
    }
    // A null world is allowed and leaves the clump prepared but out of the scene;
    // ReplacePreviewModel uses this for a clump that was hidden.
    if (world != nullptr) world->AddClump(clump);
}

Kit::Clump* CEntityPreviewManager::MakePreviewClump(uint32_t model, const TwRw::CEffectProxyRef& effect) {
    Kit::Clump* clump = m_Services.MakeClump ? m_Services.MakeClump(model) : nullptr;
    if (clump == nullptr) return nullptr;
    // The effect goes on before the clump enters the world, so it is not in the scene with its
    // normal look.
    PreviewPutEffect(clump, effect);
    PrepareClump(clump, PreviewWorld());
    return clump;
}

// Accepts null, so callers can pass on a failed creation.
void CEntityPreviewManager::DestroyClump(Kit::Clump* clump) {
    if (clump == nullptr) return;
    if (Kit::World* world = clump->GetWorld()) world->RemoveClump(clump);
    if (CGlobalsLogicEx* logic = GetGlobalsLogic(); logic != nullptr && logic->VisibleClumps != nullptr) {
        std::vector<void*>& visible = *logic->VisibleClumps;
        // The visible list holds plain pointers, so an entry left behind would dangle once the
        // clump is destroyed.
        visible.erase(std::remove(visible.begin(), visible.end(), static_cast<void*>(clump)), visible.end());
    }
    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) data->DisplayEntity = nullptr;
    Kit::Clump::Destroy(clump);
}

void CEntityPreviewManager::ClearPreviews() {
    RemoveGroupsFrom(0);
    DestroyClump(m_Single);
    m_Single = nullptr;
}

void CEntityPreviewManager::AddPreview(const CEntityProps& props, bool keepExisting) {
    if (!keepExisting) ClearPreviews();
    const auto start = static_cast<uint32_t>(m_Clumps.size());
    // The group is recorded before any clump is made. If the model cannot be made the group stays
    // empty, but its number remains valid and the starts stay in step with the group records.
    m_GroupStarts.push_back(start);
    m_Groups.push_back(std::make_unique<SGroup>());
    SGroup& group = *m_Groups.back();
    const bool screenshot = m_Services.ScreenshotMode && m_Services.ScreenshotMode();
    // The second model is used only when the props have a map editor model, screenshot mode is on
    // and its id is not 0; otherwise the normal one is used.
    const uint32_t model = props.HasMapEditorModel && screenshot && props.Model2 != 0 ? props.Model2 : props.Model;
    const bool wall = props.Class == kPreviewClassWall;
    const auto* city = props.Class == kPreviewClassCityBuilding ? dynamic_cast<const CCityBuildingProps*>(&props) : nullptr;
    if (city != nullptr) {
        BuildCityBuildingPreview(*city);
    } else if (Kit::Clump* clump = MakePreviewClump(model, wall ? m_WallPlacementEffect : m_PlacementEffect)) {
        m_Clumps.push_back(clump);
        m_ClumpModels.push_back(model);
    }
    // A wall's doors, as the wall display makes them: out of the world
    // until a segment is long enough.
    const auto* wallProps = wall ? dynamic_cast<const CWallProps*>(&props) : nullptr;
    // Doors need the wall's main clump, because PlaceWallDoor reads the door nodes from the
    // group's first clump.
    if (wallProps != nullptr && wallProps->DoorModel != 0 && m_Clumps.size() > start) {
        for (Kit::Clump*& door : group.Doors) {
            door = MakePreviewClump(wallProps->DoorModel, m_WallPlacementEffect);
            if (door == nullptr) continue;
            if (Kit::World* world = door->GetWorld()) world->RemoveClump(door);
            m_Clumps.push_back(door);
            m_ClumpModels.push_back(wallProps->DoorModel);
        }
        group.DoorsForLengthGreaterThan = static_cast<float>(wallProps->ShowDoorsForLengthGreaterThan);
        group.TurretRadius = wallProps->TurretRadius;
    }
    switch (props.Class) {
        case kPreviewClassDisplayBuilding:
        case kPreviewClassCityBuilding:
        case kPreviewClassOuterRimBuilding:
        case kPreviewClassReplaceUpgradeBuilding:
            // The aid starts at the map's origin with the default size; UpdateBuildAid moves it to
            // the building. Groups of other classes have none.
            if (m_Services.MakeBuildAid) {
                group.BuildAid = m_Services.MakeBuildAid();
                if (group.BuildAid != nullptr) group.BuildAid->Place(0.0f, 0.0f, kBuildAidDefaultSize);
            }
            break;
        case kPreviewClassEmbeddedEntity:
            group.Embedded = true;
            break;
        default:
            break;
    }
}

void CEntityPreviewManager::BuildCityBuildingPreview(const CCityBuildingProps& props) {
    // The house at level 0: the first floor carries the yard at its root
    // and the roof and the gable at its node 210.
    const uint32_t floorModel = props.GetFloor(0);
    Kit::Clump* floor = MakePreviewClump(floorModel, m_PlacementEffect);
    // Without a floor there is nothing to hang the other parts on, so the group stays empty.
    if (floor == nullptr || floor->GetFrame() == nullptr) {
        DestroyClump(floor);
        return;
    }
    // The floor is stored before its parts. Removal runs backwards and relies on this order to
    // free the children first.
    m_Clumps.push_back(floor);
    m_ClumpModels.push_back(floorModel);
    Kit::Frame* top = FindNodeFrame(floor, kPreviewCityAttachNode);
    // A floor without the attach node carries the roof and gable at its root.
    if (top == nullptr) top = floor->GetFrame();
    const struct {
        uint32_t Model;
        Kit::Frame* Parent;
    } parts[] = {{props.GetYard(0), floor->GetFrame()}, {props.GetRoof(0, false), top}, {props.GetGable(0), top}};
    for (const auto& part : parts) {
        Kit::Clump* clump = part.Model != 0 ? MakePreviewClump(part.Model, m_PlacementEffect) : nullptr;
        if (clump == nullptr || clump->GetFrame() == nullptr) {
            DestroyClump(clump);
            continue;
        }
        part.Parent->AddChild(clump->GetFrame());
        m_Clumps.push_back(clump);
        m_ClumpModels.push_back(part.Model);
    }
}

void CEntityPreviewManager::SetGroupTransform(const Kit::Vec3& position, float angle, uint32_t group, float scale) {
    if (group < m_Groups.size()) {
        for (uint32_t i = m_GroupStarts[group]; i < GroupEnd(group); ++i) {
            Kit::Frame* frame = m_Clumps[i]->GetFrame();
            // A clump that hangs on another one follows its parent's frame; placing it as well
            // would apply the position twice.
            if (frame == nullptr || frame->GetParent() != nullptr) continue;
            PreviewTransformFrame(frame, {scale, scale, scale}, angle, position);
        }
    }
    // The single preview follows every call, whichever group is named and even if that group does
    // not exist. Its height is not scaled, and its offset is added in world axes, so it does not
    // turn with the angle.
    if (m_Single != nullptr && m_Single->GetFrame() != nullptr) {
        PreviewTransformFrame(m_Single->GetFrame(), {m_SingleScale, m_SingleScale, 1.0f}, angle,
                              {position.x + m_SingleOffset.x, position.y + m_SingleOffset.y,
                               position.z + m_SingleOffset.z});
    }
}

// Stretches the wall's clumps to the segment and keeps the slope values for ApplyPreviewLook and
// PlaceWallDoor. The doors come after the loop, since their position is read from the main clump's
// new transform.
void CEntityPreviewManager::SetGroupTransformOnSlope(float halfLength, float angle, const Kit::Vec3& position,
                                                     uint32_t group) {
    if (group >= m_Groups.size()) return;
    SGroup& record = *m_Groups[group];
    for (uint32_t i = m_GroupStarts[group]; i < GroupEnd(group); ++i) {
        Kit::Clump* clump = m_Clumps[i];
        // Doors are neither stretched nor fitted to the slope; they are placed on their own below.
        if (std::find(record.Doors.begin(), record.Doors.end(), clump) != record.Doors.end()) continue;
        float minX = 0.0f, maxX = 0.0f;
        SWallSlopeFit fit;
        if (m_Services.ModelSpan && m_Services.ModelSpan(clump, minX, maxX)) {
            fit = FitWallSlope(minX, maxX, halfLength, angle, position.x, position.y, m_Services.TerrainHeight);
        }
        std::copy(std::begin(fit.SlopeInfo), std::end(fit.SlopeInfo), record.SlopeInfo.begin());
        record.SlopeInfoPresent = true;
        Kit::Frame* frame = clump->GetFrame();
        if (frame == nullptr || frame->GetParent() != nullptr) continue;
        PreviewTransformFrame(frame, {fit.XScale, 1.0f, 1.0f}, angle, position);
    }
    // The full length must exceed the limit: with a limit of 600, a half length of 300 shows no
    // doors and 301 does.
    const bool doors = 2.0f * halfLength > record.DoorsForLengthGreaterThan;
    for (int side = 0; side < 2; ++side) {
        Kit::Clump* door = record.Doors[static_cast<size_t>(side)];
        if (door == nullptr) continue;
        Kit::World* world = door->GetWorld();
        if (!doors) {
            if (world != nullptr) world->RemoveClump(door);
            continue;
        }
        // A door already in the world is not added a second time; only its position is updated.
        if (world == nullptr && PreviewWorld() != nullptr) PreviewWorld()->AddClump(door);
        PlaceWallDoor(record, side, halfLength, angle, position);
    }
}

void CEntityPreviewManager::PlaceWallDoor(const SGroup& group, int side, float halfLength, float angle,
                                          const Kit::Vec3& position) {
    Kit::Clump* door = group.Doors[static_cast<size_t>(side)];
    // The lookup also handles a null door: the list holds no null, so the index is -1 and the
    // method returns below.
    const int32_t index = FindGroup(door);
    Kit::Clump* main = index >= 0 ? GetClump(GetGroupStart(static_cast<uint32_t>(index))) : nullptr;
    Kit::Frame* node = main != nullptr ? FindNodeFrame(main, side == 1 ? CWall::kLeftDoorNode : CWall::kRightDoorNode)
                                       : nullptr;
    if (door == nullptr || door->GetFrame() == nullptr || node == nullptr) return;
    // Along the wall from its middle towards the node, at the segment's end.
    const Kit::Vec3 local = node->GetMatrix()->pos;
    const Kit::Vec3 world = node->GetLTM()->pos;
    // Takes the direction from the wall's middle to the door node and scales it to unit length. A
    // node offset of (300, 400) has length 500 and gives (0.6, 0.8), so a half length of 1000 puts
    // the door at (600, 800) from the middle. A node exactly at the middle gives no direction, and
    // the door stays there.
    float ex = world.x - position.x, ey = world.y - position.y;
    const float e = std::sqrt(ex * ex + ey * ey);
    ex = e > 0.0f ? ex / e : 0.0f;
    ey = e > 0.0f ? ey / e : 0.0f;
    const float px = position.x + ex * halfLength, py = position.y + ey * halfLength;
    // The height is the ground's at the door's own spot, plus the node's height within the model.
    float pz = (m_Services.TerrainHeight ? m_Services.TerrainHeight(px, py) : 0.0f) + local.z;
    if (halfLength > 0.0f) {
        // Corrects the height for the slope across the turret: radius 100, half length 500 and a
        // slope value of 50 give 100 / 1000 * 50 = 5, added on side 1 and taken off on side 0. The
        // check above avoids a division by zero.
        const float rise = group.TurretRadius / (2.0f * halfLength) * group.SlopeInfo[2];
        pz += side == 1 ? rise : -rise;
    }
    // The door on side 0 is turned by half a circle, so the two doors face opposite ways.
    PreviewTransformFrame(door->GetFrame(), {1.0f, 1.0f, 1.0f},
                          angle - (side == 1 ? 0.0f : 3.14159265358979f), {px, py, pz});
}

// Only stores the state; the tint changes when ApplyPreviewLook next runs for the group's clumps.
void CEntityPreviewManager::SetGroupState(uint8_t state, uint32_t group) {
    if (group < m_Groups.size()) m_Groups[group]->State = state;
}

void CEntityPreviewManager::SetAllGroupStates(uint8_t state) {
    for (auto& group : m_Groups) group->State = state;
}

void CEntityPreviewManager::UpdateBuildAid(float x, float y, const TBuildAidQuads& footprint,
                                           const TBuildAidQuads& marked, const SBuildAidFlags& flags, uint32_t group) {
    if (group >= m_Groups.size() || m_Groups[group]->BuildAid == nullptr) return;
    m_Groups[group]->BuildAid->Update(x, y, footprint, marked, flags);
}

void CEntityPreviewManager::ReplacePreviewModel(uint32_t model, uint32_t clumpIndex) {
    if (clumpIndex >= m_Clumps.size()) return;
    Kit::Clump* old = m_Clumps[clumpIndex];
    // The same model again is no change, so a tool may call this repeatedly without rebuilding the
    // clump.
    if (m_ClumpModels[clumpIndex] == model) return;
    // The new clump is made before the old one is touched, so a model that cannot be made leaves
    // the preview as it was.
    Kit::Clump* clump = m_Services.MakeClump ? m_Services.MakeClump(model) : nullptr;
    if (clump == nullptr) return;
    // The world is remembered because PrepareClump puts the new clump where the old one was, and
    // leaves it out if the old one was out.
    Kit::World* world = old->GetWorld();
    if (world != nullptr) world->RemoveClump(old);
    // The new clump hangs where the old one hung.
    Kit::Frame* oldFrame = old->GetFrame();
    Kit::Frame* parent = oldFrame != nullptr ? oldFrame->GetParent() : nullptr;
    if (parent != nullptr && clump->GetFrame() != nullptr) {
        // The old frame leaves its parent first, so destroying the old clump later does not
        // disturb the hierarchy.
        oldFrame->RemoveChild();
        parent->AddChild(clump->GetFrame());
    }
    // The new model takes the old one's preview effect: a wall's keeps the
    // wall placement, which bends it to the slope.
    const auto tinted = std::find_if(old->Atomics().begin(), old->Atomics().end(),
                                     [](Kit::Atomic* atomic) { return !PreviewKeepsOwnEffect(atomic); });
    // If every old atomic kept its own effect there is no preview effect to carry over, and the
    // new model keeps its own too.
    if (tinted != old->Atomics().end()) {
        const TwRw::CEffectProxyRef& used = TwRw::GetAtomData(*tinted)->Effect;
        PreviewPutEffect(clump, used.Get() == m_WallPlacementEffect.Get() ? m_WallPlacementEffect : m_PlacementEffect);
    }
    // Swapping in place keeps the list's length, so the start indices of later groups stay right.
    m_Clumps[clumpIndex] = clump;
    m_ClumpModels[clumpIndex] = model;
    PrepareClump(clump, world);
    DestroyClump(old);
}

// Removes the named group and all groups after it. Cutting only at the tail means the remaining
// start indices need no correction. Dropping the group records also frees their build aids.
void CEntityPreviewManager::RemoveGroupsFrom(uint32_t group) {
    if (group >= m_Groups.size()) return;
    const uint32_t first = m_GroupStarts[group];
    // The last first: parts that hang on an earlier clump's frames leave
    // them before that clump goes.
    for (size_t i = m_Clumps.size(); i-- > first;) DestroyClump(m_Clumps[i]);
    m_Clumps.resize(first);
    m_ClumpModels.resize(first);
    m_GroupStarts.resize(group);
    m_Groups.resize(group);
}

// The old preview goes even if the new model cannot be made. Scale and offset take effect at the
// next SetGroupTransform call.
void CEntityPreviewManager::SetSinglePreview(uint32_t model, float scale, const Kit::Vec3& offset) {
    DestroyClump(m_Single);
    m_Single = MakePreviewClump(model, m_PlacementEffect);
    m_SingleScale = scale;
    m_SingleOffset = offset;
}

void CEntityPreviewManager::ApplyPreviewLook(Kit::Clump* clump) {
    const int32_t index = FindGroup(clump);
    const SGroup* group = index >= 0 ? m_Groups[static_cast<size_t>(index)].get() : nullptr;
    // A clump outside the groups, such as the single preview, has no state of its own and is drawn
    // as valid.
    const uint8_t state = group != nullptr ? group->State : kPreviewValid;
    const std::array<uint8_t, 3> invalid =
        m_Services.InvalidColour ? m_Services.InvalidColour() : std::array<uint8_t, 3>{255, 0, 0};
    const std::array<float, 4> colour = PreviewBaseColour(state, group != nullptr && group->Embedded, invalid);
    for (Kit::Atomic* atomic : clump->Atomics()) {
        const TwRw::CAtomData* atom = TwRw::GetAtomData(atomic);
        TwRw::CEffect* effect = atom != nullptr ? Tw::ResolveResourceProxy(atom->Effect) : nullptr;
        if (effect == nullptr) continue;
        // Slope values exist only after SetGroupTransformOnSlope has run; other groups leave the
        // parameter alone.
        if (group != nullptr && group->SlopeInfoPresent) {
            // The doors stand upright on the ground.
            const std::array<float, 4> upright{};
            const bool door = std::find(group->Doors.begin(), group->Doors.end(), clump) != group->Doors.end();
            TwRw::SetEffectVectorByName(m_SlopeInfo, effect, "g_SlopeInfo",
                                        door ? upright.data() : group->SlopeInfo.data());
        }
        // Previews share the same placement effects, so the values set here hold only until the
        // next clump's call. They must be set again for each clump, right before it is drawn.
        TwRw::SetEffectVectorByName(m_BaseColour, effect, "g_BaseColor", colour.data());
        effect->CommitChanges();
    }
}

CEntityPreviewManager& GetEntityPreviewManager() {
    std::unique_ptr<CEntityPreviewManager>& slot = PreviewManagerSlot();
    if (slot == nullptr) slot = std::make_unique<CEntityPreviewManager>();
    return *slot;
}

CEntityPreviewManager* FindEntityPreviewManager() { return PreviewManagerSlot().get(); }

void DestroyEntityPreviewManager() { PreviewManagerSlot().reset(); }

}  // namespace ED
