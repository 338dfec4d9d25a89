/*
 * Holds sermons, at most one in a month, and keeps them apart from upgrades. StartSermon checks
 * the conditions, marks the sermon as active and sends the priest an event; the sermon lasts until
 * EVENT_SERMON_ENDED comes back to the cathedral. SermonActive and LastSermonMonth carry this
 * state and are saved with the entity.
 */
#include "EGameLogic/Buildings/Cathedral.h"

#include "EGameLogic/Buildings/BuildingSupport.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Settlers/WorkerBehavior.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

using namespace BuildingSupport;

TW_REGISTER_CLASS(EGL::CCathedral, CCathedral::kClassId);

CCathedral* CastToCathedral(CEntity* entity) { return dynamic_cast<CCathedral*>(entity); }

CCathedral::CCathedral() {
    // Registered in the constructor because handlers are not in the member table; a loaded
    // cathedral needs this one to end a sermon that was saved while running.
    AddEventHandler(EVENT_SERMON_ENDED, NewHandler<Tw::CEvent>(this, &CCathedral::HandleEventSermonEnded));
}

void CCathedral::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBaseClass<CCathedral, CSpecialUpgradableBuilding>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CCathedral, SermonActive), "SermonActive", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CCathedral, LastSermonMonth), "LastSermonMonth", o);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CCathedral, SettlersInSermon), "SettlersInSermon", o);
    });
    table.Serialize(serializer, this);
}

void CCathedral::InitEntityFromProperties() {
    CSpecialUpgradableBuilding::InitEntityFromProperties();
    KeepIfPropsAre<CCathedralProps>();
}

void CCathedral::InitEntityAfterLoad() {
    CSpecialUpgradableBuilding::InitEntityAfterLoad();
    KeepIfPropsAre<CCathedralProps>();
}

bool CCathedral::CanStartUpgradeNow() const {
    // The other half of the rule is in CanSermonBeActivated, which refuses a sermon while upgrade
    // progress is below 1.
    return !SermonActive && CSpecialUpgradableBuilding::CanStartUpgradeNow();
}

uint32_t CCathedral::GetSermonSettlerLimit() const {
    const auto* props = dynamic_cast<const CCathedralProps*>(GetTypeProps());
    // No props or no entry for the level gives a limit of 0.
    const uint32_t* limit = props != nullptr ? LevelEntry(props->SermonSettlerLimits, GetUpgradeLevel()) : nullptr;
    return limit != nullptr ? *limit : 0;
}

int32_t CCathedral::GetCurrentMonth() {
    const uint32_t length = GetMonthLengthInTurns();
    // Counts whole months from turn 0 without starting over each year: with 600 turns a month,
    // turn 1799 is in month 2. A length of 0 gives month 0 instead of a division by zero.
    return length != 0 ? static_cast<int32_t>(GetCurrentTurnOfLogic() / length) : 0;
}

CBehavior* CCathedral::GetPriestBehavior(const CEntity& entity) {
    return entity.GetBehaviorByClass(kPriestBehaviorClassId);
}

CEntity* CCathedral::GetPriest() const {
    // The priest is the last worker linked to this workplace; without one the lookup gives null.
    return LookupEntity(const_cast<CCathedral*>(this)->ObserverEntities.GetLast(ATTACHMENT_WORKER_WORKPLACE));
}

bool CCathedral::CanSermonBeActivated() const {
    if (GetCurrentMonth() == LastSermonMonth || SermonActive) return false;
    if (FireSize > 0.0f) return false;
    if (GetUpgradeProgress() < 1.0f || ConstructionProgress < 1.0f) return false;
    if (Health != GetMaxHealth()) return false;
    CEntity* priest = GetPriest();
    if (priest == nullptr) return false;
    CBehavior* behavior = GetPriestBehavior(*priest);
    // A worker without the priest behavior does not hold the sermon back. One that has it must
    // offer IPriest and report itself ready.
    if (behavior == nullptr) return true;
    const auto* ready = dynamic_cast<const IPriest*>(behavior);
    return ready != nullptr && ready->IsReadyForSermon();
}

void CCathedral::StartSermon() {
    if (!CanSermonBeActivated()) return;
    // Month and flag are set before the event goes out. If the priest ended the sermon while
    // handling it, setting them afterwards would mark a finished sermon as active.
    LastSermonMonth = GetCurrentMonth();
    SermonActive = true;
    if (CEntity* priest = GetPriest()) {
        Tw::CEvent start(EVENT_START_SERMON);
        priest->HandleEvent(start);
    }
}

void CCathedral::HandleEventSermonEnded(Tw::CEvent& /*event*/) {
    // Cleared before the priest is looked up, so the sermon ends and upgrades are possible again
    // even when the priest is gone. LastSermonMonth stays, which rules out a second sermon in the
    // same month.
    SermonActive = false;
    if (CEntity* priest = GetPriest()) {
        Tw::CEvent over(EVENT_SERMON_OVER);
        priest->HandleEvent(over);
    }
}

}  // namespace EGL
