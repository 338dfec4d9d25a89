/*
 * Fits one model to a wall segment of any length and keeps its doors, clipping and shading in step
 * with the ground. CreateModel loads the doors but leaves them out of the world; the first
 * UpdateFromLogic runs RefitWall, which stores the half length, slope and scale that door
 * placement, heights and drawing read afterwards. PrepareAtomicForPass passes slope, colour and
 * health to the atomic's effect. The construction site builds on this and adds end markers, while
 * CWallBuilding shares only the colouring.
 */
#include "EDisplay/Services/DisplayEntities/Wall.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Props/WallProps.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/Effects/ParticleEffectSlot.h"
#include "EDisplay/Services/Effects/ParticleSystemEffect.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Walls/WallConstructionSiteCreators.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/World.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwRwExt/Engine/AtomData.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr float kWallDegreesPerRadian = 57.29578f;
// Below this share of the construction only the site shows.
constexpr float kWallSiteShare = 0.4f;

// The effect an atomic draws with (null: none found).
TwRw::CEffect* WallAtomicEffect(Kit::Atomic* atomic) {
    // A result other than null has a D3DX effect behind it, so SetWallColor can use GetD3DXEffect
    // without a check of its own.
    TwRw::CAtomData* atom = atomic != nullptr ? TwRw::GetAtomData(atomic) : nullptr;
    if (atom == nullptr || atom->Effect.IsEmpty()) return nullptr;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(atom->Effect);
    return effect != nullptr && effect->GetD3DXEffect() != nullptr ? effect : nullptr;
}

void SetWallColor(TwRw::CEffect* effect, const Platform::Gfx::Vec4& colour) {
    const Platform::Gfx::Fx::Handle factor = effect->m_Handles[TwRw::EffectHandle_MultiplyColor];
    if (factor != nullptr) effect->GetD3DXEffect()->SetVector(factor, &colour);
}

void IdentityFrame(Kit::Frame* frame) {
    Kit::Matrix identity{};
    identity.right = {1, 0, 0};
    identity.up = {0, 1, 0};
    identity.at = {0, 0, 1};
    frame->Transform(identity, Kit::Combine::Replace);
}

}  // namespace

SWallSlopeFit FitWallSlope(float minX, float maxX, float halfLength, float orientation, float x, float y,
                           const std::function<float(float, float)>& height) {
    SWallSlopeFit fit;
    const float m = maxX - minX;
    const float reach = halfLength == 0.0f ? m / 2.0f : halfLength;
    const float dx = reach * std::cos(orientation), dy = reach * std::sin(orientation);
    const auto ground = [&height](float px, float py) { return height ? height(px, py) : 0.0f; };
    const float h0 = ground(x - dx, y - dy), h1 = ground(x + dx, y + dy), hc = ground(x, y);
    const float w = (h1 - h0) / 2.0f;
    // Perpendicular to the line between the ends and pointing down: a reach of 3 along x with a
    // rise of 2 gives (3, 0, -9), at right angles to (3, 0, 1). A reach of 0 leaves no length to
    // divide by, so straight down is used.
    const Kit::Vec3 d{w * dx, w * dy, -(dx * dx + dy * dy)};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    fit.Direction = length > 0.0f ? Kit::Vec3{d.x / length, d.y / length, d.z / length} : Kit::Vec3{0.0f, 0.0f, -1.0f};
    fit.XScale = halfLength == 0.0f || m <= 0.0f ? 1.0f : 2.0f * halfLength / m;
    fit.LeftHeight = h0;
    fit.RightHeight = h1;
    fit.SlopeInfo[0] = minX;
    fit.SlopeInfo[1] = h0 - hc;
    fit.SlopeInfo[2] = h1 - h0;
    fit.SlopeInfo[3] = m > 0.0f ? 1.0f / m : 0.0f;
    return fit;
}

bool WallShowsDoors(const CWallProps& props, float halfLength) {
    return 2.0f * halfLength > float(props.ShowDoorsForLengthGreaterThan);
}

// The steps multiply. Knocked down and highlighted gives (1.32, 0.255, 0.15); health 0.5 with
// progress 1 and minHealth 0.8 then scales by 0.8 to (1.056, 0.204, 0.12). Alpha stays 1, and a
// piece with progress below 1 is not darkened, however low its health.
Platform::Gfx::Vec4 WallColor(bool knockedDown, bool highlighted, float health, float progress, float minHealth) {
    Platform::Gfx::Vec4 c{1.0f, 1.0f, 1.0f, 1.0f};
    if (knockedDown) c = {0.66f, 0.51f, 0.3f, 1.0f};
    if (highlighted) c = {c.x * 2.0f, c.y * 0.5f, c.z * 0.5f, c.w};
    if (health < 1.0f && progress >= 1.0f) {
        const float k = std::clamp(health, minHealth, 1.0f);
        c = {c.x * k, c.y * k, c.z * k, c.w};
    }
    return c;
}

// ---- CWall ----------------------------------------------------------------------------------------

CWall::CWall() = default;

CWall::~CWall() {
    DestroyClump(m_LeftDoor);
    DestroyClump(m_RightDoor);
}

void CWall::CreateModel(uint32_t modelOverride) {
    CDisplayBuilding::CreateModel(modelOverride);
    SetNightModelID(0);
    m_Props = dynamic_cast<const CWallProps*>(GetTypeProps());
    if (m_Props != nullptr && m_Props->DoorModel != 0) {
        CreateModelClump(m_Props->DoorModel, m_LeftDoor, Kit::Vec3{0.0f, 0.0f, 0.0f});
        CreateModelClump(m_Props->DoorModel, m_RightDoor, Kit::Vec3{0.0f, 0.0f, 0.0f});
        // They join the world once a segment is long enough.
        ShowDoors(false);
    }
}

float CWall::ReadHalfLength() const {
    if (!IsLogicEntityValid()) return 1.0f;
    // The segment is asked first, so its real length wins over a planned one. Both answer half
    // lengths, while ChooseClass takes the full length, hence the factor 2 at the callers.
    if (const auto* segment =
            static_cast<const EGL::IWallSegmentDisplay*>(GetLogic()->QueryDisplayPart(EGL::IWallSegmentDisplay::kPartId))) {
        return segment->GetHalfLength();
    }
    if (const auto* site = static_cast<const EGL::IWallConstructionSiteDisplay*>(
            GetLogic()->QueryDisplayPart(EGL::IWallConstructionSiteDisplay::kPartId))) {
        return site->GetPlannedHalfLength();
    }
    return 1.0f;
}

void CWall::UpdateFromLogic(uint32_t turn, float time) {
    // m_RefitNeeded starts out true, so the first update fits the wall whatever the turn. The
    // refit comes first so that the base update already works with the new model and scale.
    if (m_RefitNeeded || turn == 0) {
        RefitWall();
        m_RefitNeeded = false;
    }
    CDisplayBuilding::UpdateFromLogic(turn, time);
    if (GetConstructionSiteClump() != nullptr && m_Props != nullptr) {
        const uint32_t site = m_Props->GetClassConstructionSite(m_Props->ChooseClass(2.0f * ReadHalfLength()));
        ReplaceModelClump(site, SiteClumpSlot(), Kit::Vec3{0.0f, 0.0f, 0.0f});
    }
}

// The order matters: the half length picks the model, the model's bounding box feeds the slope
// fit, and the doors need the final clump, half length and slope. Without a loaded model the slope
// is flat, the scale is 1 and m_Direction keeps its last value.
void CWall::RefitWall() {
    m_HalfLength = ReadHalfLength();
    if (m_Props != nullptr) {
        const uint32_t lengthClass = m_Props->ChooseClass(2.0f * m_HalfLength);
        ReplaceModelClump(m_Props->GetClassModel(lengthClass), MainClumpSlot(), Kit::Vec3{0.0f, 0.0f, 0.0f});
    }
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    Kit::Clump* main = GetMainClump();
    const CLoadedModel* model = main != nullptr ? GetLoadedModel(main) : nullptr;
    SWallSlopeFit fit;
    if (model != nullptr) {
        const SEntityDisplayContext* context = GetContext();
        fit = FitWallSlope(model->Box.inf.x, model->Box.sup.x, m_HalfLength, placement.Orientation, placement.X,
                           placement.Y, context != nullptr ? context->TerrainHeight : std::function<float(float, float)>{});
        m_Direction = fit.Direction;
    }
    std::copy(fit.SlopeInfo, fit.SlopeInfo + 4, m_SlopeInfo);
    const bool scaleChanged = GetXScale() != fit.XScale;
    SetXScale(fit.XScale);
    // This has to come before the doors are placed, because they read the world position of the
    // main clump's nodes.
    if (scaleChanged) UpdatePlacement(placement);
    const bool doors = m_Props != nullptr && WallShowsDoors(*m_Props, m_HalfLength);
    ShowDoors(doors);
    if (doors) {
        PlaceWallDoor(1, Kit::Vec3{0.0f, 0.0f, 0.0f});
        PlaceWallDoor(0, Kit::Vec3{0.0f, 0.0f, 0.0f});
    }
    // The wall's ground is its left end: the site takes it over.
    if (model != nullptr) {
        for (Kit::Clump* clump : {main, GetConstructionSiteClump()}) {
            if (SClumpDisplayData* data = clump != nullptr ? GetClumpDisplayData(clump) : nullptr) {
                data->GroundHeight = fit.LeftHeight;
                data->GroundHeightValid = 1;
            }
        }
    }
}

void CWall::ShowDoors(bool shown) {
    m_DoorsShown = shown;
    const SEntityDisplayContext* context = GetContext();
    for (Kit::Clump* door : {m_LeftDoor, m_RightDoor}) {
        if (door == nullptr) continue;
        // Checking the world first lets repeated calls with the same value pass without adding or
        // removing a door twice.
        if (!shown && door->GetWorld() != nullptr) door->GetWorld()->RemoveClump(door);
        if (shown && door->GetWorld() == nullptr && context != nullptr && context->World != nullptr) {
            context->World->AddClump(door);
        }
    }
}

// The node gives only the direction from the centre and the height over the ground; the distance
// is the segment's half length. A node right over the centre gives no direction, and the door
// stays at the centre.
void CWall::PlaceWallDoor(int32_t side, const Kit::Vec3& offset) {
    Kit::Clump* door = side == 1 ? m_LeftDoor : m_RightDoor;
    Kit::Frame* node = FindNodeFrame(GetMainClump(), side == 1 ? kLeftDoorNode : kRightDoorNode);
    if (door == nullptr || node == nullptr || door->GetFrame() == nullptr) return;
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    const Kit::Vec3 local = node->GetMatrix()->pos;
    const Kit::Vec3 world = node->GetLTM()->pos;
    // Distance L from the centre towards the node.
    float ex = world.x - placement.X, ey = world.y - placement.Y;
    const float e = std::sqrt(ex * ex + ey * ey);
    ex = e > 0.0f ? ex / e : 0.0f;
    ey = e > 0.0f ? ey / e : 0.0f;
    const float px = placement.X + ex * m_HalfLength, py = placement.Y + ey * m_HalfLength;
    const SEntityDisplayContext* context = GetContext();
    float pz = (context != nullptr && context->TerrainHeight ? context->TerrainHeight(px, py) : 0.0f) + local.z;
    if (m_HalfLength > 0.0f && m_Props != nullptr) {
        // Follows the slope one turret radius in from the end: with radius 1, half length 6 and a
        // right end 2 higher, the left door rises by 1 / 12 * 2, about 0.17, and the right one
        // sinks by as much.
        const float rise = m_Props->TurretRadius / (2.0f * m_HalfLength) * m_SlopeInfo[2];
        pz += side == 1 ? rise : -rise;
    }
    Kit::Frame* frame = door->GetFrame();
    // Starting from identity keeps placements from piling up, and rotating before translating
    // turns the door about its own origin instead of swinging it round the world's.
    IdentityFrame(frame);
    const float degrees = placement.Orientation * kWallDegreesPerRadian - (side == 1 ? 0.0f : 180.0f);
    frame->Rotate(Kit::Vec3{0, 0, 1}, degrees, Kit::Combine::PostConcat);
    frame->Translate(Kit::Vec3{px, py, pz}, Kit::Combine::PostConcat);
    frame->Translate(offset, Kit::Combine::PostConcat);
}

// The doors are clumps of their own and have to follow the main clump; they go second because
// their position comes from its nodes.
void CWall::PlaceMainClump(const SLogicPlacement& placement, const Kit::Vec3& offset) {
    CDisplayBuilding::PlaceMainClump(placement, offset);
    if (!m_DoorsShown) return;
    PlaceWallDoor(1, offset);
    PlaceWallDoor(0, offset);
}

// The shear lifts one end over the other: a wall of height 4 whose ends differ by 1.5 either way
// reaches 5.5. GetClipHeight needs this to uncover the higher end.
float CWall::GetModelHeight() const { return CDisplayBuilding::GetModelHeight() + std::fabs(m_SlopeInfo[2]); }

float CWall::GetConstructionSiteHeight() const {
    return CDisplayBuilding::GetConstructionSiteHeight() + std::fabs(m_SlopeInfo[2]);
}

// Construction shows the site first, then the wall. At progress 0.2 the site is clipped at half
// its height and other clumps at 0; at 0.7 the wall and doors stand at (0.7 - 0.4) / 0.6, half the
// model height, and the site gets -1, as a finished wall does. Without a site clump the base class
// decides.
float CWall::GetClipHeight(Kit::Clump* clump) const {
    const float progress = GetConstructionProgress();
    if (IsModelSwapFlagSet() || progress >= 1.0f) return -1.0f;
    Kit::Clump* site = GetConstructionSiteClump();
    if (site == nullptr) return CDisplayStaticWithHierarchy::GetClipHeight(clump);
    if (progress < kWallSiteShare) return clump == site ? progress / kWallSiteShare * GetConstructionSiteHeight() : 0.0f;
    if (clump != nullptr && (clump == GetMainClump() || IsDoorClump(clump))) {
        return (progress - kWallSiteShare) * GetModelHeight() / (1.0f - kWallSiteShare);
    }
    return -1.0f;
}

void CWall::SetSlopeInfo(TwRw::CEffect* effect, bool zero) {
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    TwRw::SetEffectVectorByName(m_SlopeParameter, effect, "g_SlopeInfo", zero ? none : m_SlopeInfo);
}

void CWall::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    (void)pass;
    TwRw::CEffect* effect = WallAtomicEffect(atomic);
    if (effect == nullptr) return;
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) {
        if (effect->GetBoolByName("EffectProperty_ImpactDecal", false)) {
            // Until the wall has been finished once, its impact decals are given full health,
            // whatever the health fraction says.
            const float health[4] = {WasEverConstructed() ? GetHealthFraction() : 1.0f, 0.0f, 0.0f, 0.0f};
            TwRw::SetEffectVectorByName(m_HealthParameter, effect, "g_HealthFraction", health);
        }
    } else {
        // An effect keeps the last values set, so slope and colour are written even when zero or
        // white. Doors get a zero slope because PlaceWallDoor has already set their height.
        SetSlopeInfo(effect, IsDoorClump(atomic->GetClump()));
        SetWallColor(effect, WallColor(IsKnockedDown(), IsHighlighted(), GetHealthFraction(), GetConstructionProgress(), 0.8f));
    }
    effect->CommitChanges();
}

// ---- CWallConstructionSite ------------------------------------------------------------------------

CWallConstructionSite::~CWallConstructionSite() {
    DestroyClump(m_FirstMarker);
    DestroyClump(m_LastMarker);
}

void CWallConstructionSite::CreateModel(uint32_t modelOverride) {
    CWall::CreateModel(modelOverride);
    const CEntityProps* props = GetTypeProps();
    if (props == nullptr || props->Model2 == 0) return;
    float firstX = 0.0f, firstY = 0.0f, lastX = 0.0f, lastY = 0.0f;
    // The display entity is made before the display lists the entity: ask
    // the logic entity itself.
    if (const auto* plan = GetLogic() != nullptr ? static_cast<const EGL::IWallConstructionSiteDisplay*>(
                                                       GetLogic()->QueryDisplayPart(EGL::IWallConstructionSiteDisplay::kPartId))
                                                 : nullptr) {
        plan->GetPlanStartOffset(firstX, firstY);
        plan->GetPlanEndOffset(lastX, lastY);
    }
    // A start offset of (0, 0) gets no marker. The last marker is made regardless; without a plan
    // its offset stays 0 and it stands at the site's own position.
    if (firstX != 0.0f || firstY != 0.0f) {
        CreateModelClump(props->Model2, m_FirstMarker, Kit::Vec3{0.0f, 0.0f, 0.0f});
        PlaceMarker(m_FirstMarker, firstX, firstY);
    }
    CreateModelClump(props->Model2, m_LastMarker, Kit::Vec3{0.0f, 0.0f, 0.0f});
    PlaceMarker(m_LastMarker, lastX, lastY);
}

void CWallConstructionSite::PlaceMarker(Kit::Clump* marker, float dx, float dy) {
    if (marker == nullptr) return;
    // The plan's points lie in the world's axes: the marker is not turned.
    SLogicPlacement placement;
    GetLogicPlacement(placement);
    placement.Orientation = 0.0f;
    // The x scale holds the wall's stretch: it is 1 only while the marker is placed and must be
    // put back, or the wall would lose its fitted length.
    const float scale = GetXScale();
    SetXScale(1.0f);
    SetPlacement(placement, marker, Kit::Vec3{dx, dy, 0.0f}, false, 0.0f);
    SetXScale(scale);
}

void CWallConstructionSite::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    (void)pass;
    TwRw::CEffect* effect = WallAtomicEffect(atomic);
    if (effect == nullptr) return;
    const Kit::Clump* clump = atomic->GetClump();
    if (clump != nullptr && (clump == m_FirstMarker || clump == m_LastMarker)) return;
    if ((effect->GetFlags() & TwRw::EffectFlag_Decal) == 0) SetSlopeInfo(effect, false);
    effect->CommitChanges();
}

// ---- CWallBuilding --------------------------------------------------------------------------------

void CWallBuilding::PrepareAtomicForPass(Kit::Atomic* atomic, int32_t pass) {
    (void)pass;
    TwRw::CEffect* effect = WallAtomicEffect(atomic);
    if (effect == nullptr || (effect->GetFlags() & TwRw::EffectFlag_Decal) != 0) return;
    if (atomic->GetParticleData() != nullptr || atomic->GetClump() == GetNightClump()) return;
    // The limit of 0.4, against 0.8 for a segment, lets a building darken further: at health 0.5
    // the factor is 0.5 here and 0.8 there.
    SetWallColor(effect, WallColor(IsKnockedDown(), IsHighlighted(), GetHealthFraction(), GetConstructionProgress(), 0.4f));
    effect->CommitChanges();
}

TW_REGISTER_CLASS(ED::CWall, CWall::kClassId);
TW_REGISTER_CLASS(ED::CWallConstructionSite, CWallConstructionSite::kClassId);
TW_REGISTER_CLASS(ED::CWallBuilding, CWallBuilding::kClassId);

}  // namespace ED
