/*
 * Works out how fast a settler walks and how its path is shaped, on top of the default movement.
 * Handlers hooked up in AttachToEntity store the cart speed, road factors, alarm factor and cart
 * state; GetBaseSpeed, ConfigureStraightener and GetSpeedModifier read them later.
 * GetSpeedModifier picks the road factor, asks LookAtGround which part of it applies on the
 * ground, and lets a lost bonus fade. Both keep state from call to call, so each call moves the
 * fade on and a result depends on the calls before it. That state is serialized too, so that a
 * loaded settler goes on where it was.
 */
#include "EGameLogic/Movement/SettlerMovementBehavior.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "EGameLogic/Core/Handler.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityAccessors.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Landscape/LandscapeBase.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Movement/MovementBehaviorProps.h"
#include "EGameLogic/MovingEntities/MovingEntity.h"
#include "EGameLogic/Paths/Path.h"
#include "EGameLogic/Paths/PathStraightener.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

TW_REGISTER_CLASS(EGL::CSettlerMovement, EGL::CSettlerMovement::kClassId);

namespace EGL {

namespace {

constexpr uint32_t kSettlerMoveOptional = Tw::SerializationFlagOptional;
using CEventFloat = CEventValue<float, 1278362727>;
using CEventBool = CEventValue<bool, 703333479>;

struct SRoadLookOffset {
    int32_t Dx;
    int32_t Dy;
};

// The squares around a square out to the look's rings, nearest first.
const std::vector<SRoadLookOffset>& RoadLookOffsets() {
    // Built once, on the first call, and shared by all settlers. With two rings it holds the 5 x 5
    // block without its centre, 24 offsets.
    static const std::vector<SRoadLookOffset> offsets = [] {
        std::vector<SRoadLookOffset> list;
        const int32_t r = CSettlerMovement::kRoadLookRings;
        for (int32_t dy = -r; dy <= r; ++dy) {
            for (int32_t dx = -r; dx <= r; ++dx) {
                if (dx != 0 || dy != 0) list.push_back({dx, dy});
            }
        }
        // Sorts by squared distance, which needs no root. Equal distances keep their row order, so
        // the list is the same everywhere: (0,-1), (-1,0), (1,0), (0,1) come first, the four
        // corners at distance 8 last.
        std::stable_sort(list.begin(), list.end(), [](const SRoadLookOffset& a, const SRoadLookOffset& b) {
            return a.Dx * a.Dx + a.Dy * a.Dy < b.Dx * b.Dx + b.Dy * b.Dy;
        });
        return list;
    }();
    return offsets;
}

}  // namespace

void CSettlerMovement::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = CSettlerMovement;
        Tw::InitMemberDescBaseClass<S, CBehaviorDefaultMovement>(b.Next(), nullptr, 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, CartSpeed), "CartSpeed", kSettlerMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, SpeedFactorRoad), "SpeedFactorRoad", kSettlerMoveOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, LastTurnRoadSpeedModifier), "LastTurnRoadSpeedModifier",
                                kSettlerMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, LastTurnOnRoad), "LastTurnOnRoad", kSettlerMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, LastTurnOnTrail), "LastTurnOnTrail", kSettlerMoveOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(S, CartNotBackpackActive), "CartNotBackpackActive",
                               kSettlerMoveOptional);
    });
    table.Serialize(serializer, this);
    // The three factors are stored as one raw block, so their order and number here are part of
    // the saved form. The array starts with the current values; if reading leaves it untouched,
    // the copy back changes nothing.
    std::array<float, 3> factors = {CartRoadFactor, ExtraFactor, AlarmFactor};
    serializer->SerializeBytes(factors.data(), static_cast<uint32_t>(sizeof(factors)), "SpeedModifiers", kSettlerMoveOptional);
    if (serializer->IsReading()) {
        CartRoadFactor = factors[0];
        ExtraFactor = factors[1];
        AlarmFactor = factors[2];
    }
}

void CSettlerMovement::AttachToEntity(uint32_t entityId) {
    CBehaviorDefaultMovement::AttachToEntity(entityId);
    CEntity* entity = GetEntity();
    // For an entity that is not a moving one, the base's attachment is all that happens.
    if (entity == nullptr || entity->AsMovingEntity() == nullptr) return;
    using C = CSettlerMovement;
    entity->AddEventHandler(0x1100E, NewHandler<Tw::CEvent>(this, &C::HandleEventCartSpeed));
    entity->AddEventHandler(0x1100F, NewHandler<Tw::CEvent>(this, &C::HandleEventCartRoadFactor));
    entity->AddEventHandler(0x20047, NewHandler<Tw::CEvent>(this, &C::HandleEventSpeedFactorRoad));
    entity->AddEventHandler(0x11010, NewHandler<Tw::CEvent>(this, &C::HandleEventCartOn));
    entity->AddEventHandler(0x11011, NewHandler<Tw::CEvent>(this, &C::HandleEventCartOff));
    entity->AddTaskHandler(TASK_START_ALARM_SPEED_MODIFIER, NewHandler<CTaskArgs>(this, &C::HandleTaskStartAlarm));
    entity->AddTaskHandler(TASK_CLEAR_ALARM_SPEED_MODIFIER, NewHandler<CTaskArgs>(this, &C::HandleTaskClearAlarm));
}

void CSettlerMovement::InitFromProperties(CBehaviorProps* props) {
    CBehaviorDefaultMovement::InitFromProperties(props);
    // The settings below follow the base's init, so they hold whatever it made of the props.
    // Without an entity or default props they are left alone.
    if (IsEntityInvalid() || GetDefaultProps() == nullptr) return;
    SmoothPath = true;
    SplinePathEnds = true;
    SetStraighten(true);
}

std::unique_ptr<CPath> CSettlerMovement::CreatePath() {
    return std::make_unique<CSettlerPath>(static_cast<uint32_t>(EntityID));
}

void CSettlerMovement::ConfigureStraightener(CPathStraightener& straightener) {
    straightener.RoadMode = true;
    // The cart state is read at each call, so a change by StartCart or StopCart reaches the next
    // straightening.
    straightener.FinishEnds = CartNotBackpackActive;
}

float CSettlerMovement::GetBaseSpeed() const {
    // Zero means that no cart speed is set, which is also how StopCart leaves it.
    return CartSpeed != 0.0f ? CartSpeed : CBehaviorDefaultMovement::GetBaseSpeed();
}

float CSettlerMovement::GetRoadFactor() const {
    const CMovementBehaviorProps* props = GetPathProps();
    // A positive factor in the props wins over the one set by event. The props start at -1, which
    // counts as not set.
    return props != nullptr && props->SpeedFactorRoad > 0.0f ? props->SpeedFactorRoad : SpeedFactorRoad;
}

float CSettlerMovement::LookAtGround(float roadSpeed, float trailSpeed) {
    const CMovingEntity* entity = GetMovingEntity();
    const CLandscapeBase* landscape = GetLogicLandscape();
    if (entity == nullptr || landscape == nullptr) return 1.0f;
    int32_t column = 0;
    int32_t row = 0;
    entity->GetSquare(column, row);
    // The settler's own square decides first, and a road there outranks a trail.
    if (landscape->HasRoadAt(column, row, true)) {
        LastTurnOnRoad = true;
        return roadSpeed;
    }
    if (landscape->HasTrailAt(column, row, true)) {
        LastTurnOnTrail = true;
        return trailSpeed;
    }
    // The wider look is only for a settler that was on or near a road or trail at the last look.
    // Clearing both flags before searching makes that memory lapse once nothing lies within two
    // squares; after that, passing close by is not enough and the settler must step onto a road or
    // trail again.
    if (!LastTurnOnRoad && !LastTurnOnTrail) return 1.0f;
    LastTurnOnRoad = false;
    LastTurnOnTrail = false;
    for (const SRoadLookOffset& offset : RoadLookOffsets()) {
        const int32_t x = column + offset.Dx;
        const int32_t y = row + offset.Dy;
        if (!landscape->IsInsideSquareGrid(x, y)) continue;
        if (landscape->HasRoadAt(x, y, true)) {
            LastTurnOnRoad = true;
            break;
        }
        // A trail does not end the search, because a road further out still outranks it.
        if (landscape->HasTrailAt(x, y, true)) LastTurnOnTrail = true;
    }
    if (LastTurnOnRoad) return roadSpeed;
    return LastTurnOnTrail ? trailSpeed : 1.0f;
}

float CSettlerMovement::GetSpeedModifier() {
    // With a cart speed set, the extra, inherited and alarm factors do not apply; only the ground
    // changes the speed.
    const float m = CartSpeed != 0.0f ? 1.0f : ExtraFactor * CMovementBehavior::GetSpeedModifier() * AlarmFactor;
    const float roadFactor = GetRoadFactor();
    const float x = CartRoadFactor > 0.0f ? CartRoadFactor : roadFactor;
    float r = 1.0f;
    // When no factor differs from 1 the ground cannot matter, so the look is skipped and its flags
    // stay as they are. The fade below still runs.
    if (roadFactor != 1.0f || (CartRoadFactor > 0.0f && CartRoadFactor != 1.0f)) {
        // A trail gives a share of the road's bonus: with x = 1.4 and a trail modifier of 0.5 it
        // is 1 + 0.4 * 0.5 = 1.2.
        const float trail = 1.0f + (x - 1.0f) * GetLogicPropertiesOrDefaults().GetTrailSpeedModifier();
        r = LookAtGround(x, trail);
    }
    const float c = LastTurnRoadSpeedModifier;
    // A gain counts at once, but after a drop half of the last bonus remains. Leaving a road of
    // 1.4 for open ground gives 1.2, 1.1, 1.05 and so on, as each result is stored for the next
    // call.
    if (r < c) r = (c - 1.0f) / 2.0f + 1.0f;
    LastTurnRoadSpeedModifier = r;
    return r * m;
}

// Changes only the state and path shape; the cart's speed and road factor arrive through their own
// events.
void CSettlerMovement::StartCart() {
    CartNotBackpackActive = true;
    SetStraighten(true);
    SmoothPath = false;
    SplineControlDistance = 300.0f;
}

void CSettlerMovement::StopCart() {
    CartNotBackpackActive = false;
    SmoothPath = true;
    SplineControlDistance = 200.0f;
    // Zero in both hands the speed back to the default movement and the road factor back to
    // GetRoadFactor. Straightening stays on, as InitFromProperties set it for walking without a
    // cart.
    CartSpeed = 0.0f;
    CartRoadFactor = 0.0f;
}

void CSettlerMovement::HandleEventCartSpeed(Tw::CEvent& event) {
    // An event of another value type is ignored and the old speed stays.
    if (auto* value = dynamic_cast<CEventFloat*>(&event)) CartSpeed = value->Value;
}

void CSettlerMovement::HandleEventCartRoadFactor(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventFloat*>(&event)) CartRoadFactor = value->Value;
}

void CSettlerMovement::HandleEventSpeedFactorRoad(Tw::CEvent& event) {
    if (auto* value = dynamic_cast<CEventFloat*>(&event)) SpeedFactorRoad = value->Value;
}

void CSettlerMovement::HandleEventCartOn(Tw::CEvent& event) {
    // A value of false does nothing here; it does not stop the cart.
    if (auto* value = dynamic_cast<CEventBool*>(&event); value != nullptr && value->Value) StartCart();
}

void CSettlerMovement::HandleEventCartOff(Tw::CEvent& /*event*/) { StopCart(); }

void CSettlerMovement::HandleTaskStartAlarm(CTaskArgs& /*task*/) {
    // Assigned, not multiplied, so a repeated start does not add up. The value is read now and
    // kept until the clearing task.
    AlarmFactor = GetLogicPropertiesOrDefaults().GetFireAlarmSpeedModifier();
}

void CSettlerMovement::HandleTaskClearAlarm(CTaskArgs& /*task*/) { AlarmFactor = 1.0f; }

}  // namespace EGL
