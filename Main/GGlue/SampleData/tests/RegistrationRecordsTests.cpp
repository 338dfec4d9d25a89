// The registration records of the civil, nature, knight and generic classes
// and their neighbours, over
// the sample data's ID managers: each class is made by its class identifier
// and knows its name both ways; its member table names, orders, kinds and
// flags its members as files and saved games depend on (a class the
// factory does not make is checked through a class that carries it); and a
// default object written in XML and in binary reads back into an object
// that writes the same again.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EGameLogic/Effects/SwarmEffect.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace GGlue::SampleData {
namespace {

// Expected member kinds in the short form the records use. KindCode turns each into the
// serializer's own code, and Differences compares the two. Base-class entries and the end of a
// table have no enumerator here, because Differences deals with those itself through HasBase and
// the end marker.
enum class K { Int32, UInt32, Float, Bool, Str, ID, Object };

// One expected entry of a member table. Differences compares the name first, then the kind, the
// flag and the ID manager, and reports only the first mismatch of an entry. Initializers are
// positional, so the field order here is the column order of every row in Records.
struct SRecordMember {
    // Compared exactly, including odd spellings such as "HomePositon" or "BachloretteLeaveKeepTL",
    // because this is the element name the XML documents carry.
    const char* Name;
    // For Object the class of the nested object is not compared, just the fact that the member is
    // an object.
    K Kind;
    // 1 for an optional member, 0 for a required one. It is compared with the table's flags masked
    // by SerializationFlagOptional, so other flag bits in the table do not influence the result.
    uint32_t Flags;
    // Looked at only when Kind is ID. A row such as SoundID of the fire props has kind ID and key
    // 0, so its kind is checked and its manager is left open.
    uint32_t IDManagerKey;  // 0: any manager
};

// The expected registration of one class: its name, its identifier and the layout of its own
// member table. The table-driven tests walk these records and decide by ClassId whether the class
// can be made directly, goes through a carrier or is skipped.
struct SRecord {
    // The name as the factory reports it, namespace included. It is also the key that ties a
    // record to its entry in kCarriers, so both spellings have to be identical.
    const char* Class;
    // With 0 the name test and the round-trip test pass over the record. The table test then looks
    // for a carrier, and a record that has neither an identifier nor a carrier is not compared.
    uint32_t ClassId;  // 0: the factory does not make it
    // True when the table has to start with a base-class entry. That entry is not counted among
    // Members. If this is false and the table has one all the same, it shows up as a surplus
    // member and shifts the names after it.
    bool HasBase;
    // The class's own members in table order; the position counts, not just the name. Members of a
    // base belong in the base's record: the ranged effect ability lists just SecondsLeft, while
    // SecondsCharged stands in the record of EGL::CHeroAbility.
    std::vector<SRecordMember> Members;
};

// The expected layouts, shared by the three tests that go through all classes. To cover another
// class, add a row with its identifier, or a row with 0 and an entry in kCarriers. When a
// serialized member is added, renamed, moved or changes its kind or flag, its row has to follow,
// and old files and saved games are affected by the same change.
const std::vector<SRecord>& Records() {
    // Built on the first call and kept until the program ends, so the references and name pointers
    // the tests hold stay valid through their loops.
    static const std::vector<SRecord> records = {
        {"EGL::CStockBehaviorProps",
         0xD72A3B7Du,
         true,
         {{"MaxAmountOnStock", K::UInt32, 1, 0},
          {"MaxAmountOnStockGold", K::UInt32, 1, 0},
          {"ValueFactor", K::Float, 1, 0},
          {"AddsToGlobalPlayerStock", K::Bool, 1, 0}}},
        {"EGL::CStockBehavior",
         0,
         true,
         {{"CurrentMaxAmountOnStock", K::UInt32, 1, 0},
          {"CurrentMaxAmountOnStockGold", K::UInt32, 1, 0},
          {"ModelIndex", K::UInt32, 1, 0}}},
        {"EGL::CTheatreBehaviorProps",
         0x54F1CDE5u,
         true,
         {{"ActorSpawnPosition", K::Object, 1, 0},
          {"StageCenter", K::Object, 1, 0},
          {"WarpPosition", K::Object, 1, 0},
          {"PlayDurationInSeconds", K::UInt32, 0, 0},
          {"LeaveTL", K::ID, 1, 0x044356DDu},
          {"LeaveIntervalInSeconds", K::Float, 1, 0}}},
        {"EGL::CTheatreBehavior",
         0x229AD4F5u,
         true,
         {{"PlayStartTurn", K::Int32, 0, 0},
          {"NextLeaveTurn", K::Int32, 0, 0},
          {"EntertainmentProviderID", K::Int32, 0, 0},
          {"SeatsAssigned", K::UInt32, 0, 0},
          {"UpgradesWhenPlayStarted", K::UInt32, 0, 0}}},
        {"EGL::CBuildingMerchantType", 0, true, {{"MerchantID", K::UInt32, 1, 0}}},
        {"EGL::CBuildingMerchantBehavior",
         0x8D87CCB3u,
         true,
         {{"CurrentPlayer", K::Int32, 1, 0}, {"TraderEntityID", K::Int32, 1, 0}}},
        {"EGL::COffer",
         0x1079FB13u,
         false,
         {{"Amount", K::Int32, 1, 0},
          {"RefreshRate", K::Int32, 1, 0},
          {"Timer", K::Int32, 1, 0},
          {"AmountLimit", K::Int32, 1, 0},
          {"Amount", K::Int32, 1, 0}}},
        {"EGL::CTradePostBehavior",
         0xEE41C415u,
         true,
         {{"LastMonthTraded", K::Int32, 1, 0},
          {"ActiveTradeSlot", K::Int32, 1, 0},
          {"TradePartner", K::Int32, 1, 0},
          {"GenTradePartnerGoods", K::Bool, 1, 0},
          {"IgnoreTradePartnerStockOverflow", K::Bool, 1, 0},
          {"Active", K::Bool, 1, 0}}},
        {"EGL::CSettlerNeedBehaviorProps",
         0x18B84BBDu,
         true,
         {{"InitialValue", K::Float, 1, 0},
          {"DisappointmentAnimation", K::ID, 1, 0xA0773D5Du},
          {"NeedTaskList", K::ID, 1, 0x044356DDu},
          {"CriticalTaskList", K::ID, 1, 0x044356DDu},
          {"GoodAtCastleTaskList", K::ID, 1, 0x044356DDu},
          {"AttentionGoodCategory", K::ID, 1, 0xAF65A62Du},
          {"AttentionFallbackGoodCategory", K::ID, 1, 0xAF65A62Du},
          {"AttentionDisappointmentGoodTaskList", K::ID, 1, 0x044356DDu},
          {"CriticalGoodCategory", K::ID, 1, 0xAF65A62Du},
          {"CriticalDisappointmentGoodTaskList", K::ID, 1, 0x044356DDu},
          {"AttentionProviderCategory", K::ID, 1, 0x6C908ECDu},
          {"CriticalProviderCategory", K::ID, 1, 0x6C908ECDu},
          {"AttentionFulfillingMilliSeconds", K::Int32, 1, 0},
          {"CriticalFulfillingMilliSeconds", K::Int32, 1, 0},
          {"MaxTimesDisappointed", K::Int32, 1, 0}}},
        {"EGL::CSettlerNeedBehavior",
         0,
         true,
         {{"MilliSecondsToFulfill", K::Int32, 1, 0},
          {"TimesDisappointed", K::Int32, 1, 0},
          {"TurnToWaitForDisappointment", K::Int32, 1, 0},
          {"NeedAffectedPerSecond", K::Float, 1, 0},
          {"UseAttentionFallbackGoodCategory", K::Bool, 1, 0},
          {"Fulfilling", K::Bool, 1, 0},
          {"SkipCleanup", K::Bool, 1, 0},
          {"CheckForBetterProviderTurn", K::Int32, 1, 0},
          {"ReservedGoodType", K::ID, 1, 0xD9EDD2FDu},
          {"ReservationPriority", K::Int32, 1, 0},
          {"ReservationEntity", K::Int32, 1, 0},
          {"MissingGoodCategory", K::ID, 1, 0xAF65A62Du}}},
        {"EGL::CSlotBuildingSpouseAnims", 0, false, {{"BuildingSpouseAnimArgs", K::Object, 1, 0}}},
        {"EGL::CBuildingSpouseAnimsProps", 0x87BB2925u, true, {{"BuildingAnimSet", K::ID, 1, 0x56AF6ECDu}}},
        {"EGL::CBuildingSpouseAnimsBehavior", 0x8699ED05u, true, {{"SlotArgs", K::Object, 1, 0}}},
        {"EGL::CCivilUnitBehaviorProps", 0x4FB766A3u, true, {{"FrameworkTaskList", K::ID, 0, 0x044356DDu}}},
        {"EGL::CCivilUnitBehavior",
         0xA99D1FE3u,
         true,
         {{"WaitForAttachment", K::ID, 1, 0xFAEF7D2Du},
          {"WaitForDistance", K::Float, 1, 0},
          {"ResourceProviderEntityID", K::Int32, 1, 0},
          {"ReservationPriority", K::Int32, 1, 0},
          {"IsDancing", K::Bool, 1, 0},
          {"CarriedGoods", K::Object, 1, 0},
          {"SearchingResource", K::Object, 1, 0},
          {"IdleConversationPosition", K::Object, 1, 0},
          {"LastIdleConversationPartner", K::Int32, 1, 0},
          {"LastTurnSearchedForIdleConversationPartner", K::Int32, 1, 0},
          {"SkipConversationCleanup", K::Bool, 1, 0},
          {"RepairAlarmProgressFraction", K::Float, 1, 0},
          {"RepairAlarmProgressPerTurn", K::Float, 1, 0},
          {"RepairAlarmRemainingProgress", K::Float, 1, 0}}},
        {"EGL::CSpouseBehaviorProps",
         0xFB09FFD3u,
         true,
         {{"InitTL", K::ID, 0, 0x044356DDu},
          {"LeaveTL", K::ID, 0, 0x044356DDu},
          {"BachloretteLeaveKeepTL", K::ID, 1, 0x044356DDu},
          {"LeaveKeepQueueDelayMS", K::UInt32, 1, 0},
          {"IsFat", K::Bool, 1, 0},
          {"KidnappedModelID", K::ID, 0, 0xC861F72Du}}},
        {"EGL::CSpouseBehavior",
         0x55F039F3u,
         true,
         {{"FestivalEquipmentToBuilt", K::Int32, 0, 0},
          {"KeepLeaveTurn", K::Int32, 1, 0},
          {"FestivalDancePosition", K::Object, 1, 0},
          {"DuringKidnappingHusbandID", K::Int32, 1, 0}}},
        {"EGL::CWorkerNeedsBehaviorProps", 0xA1F3603Du, true, {}},
        {"EGL::CWorkerNeedsBehavior",
         0xD190440Du,
         true,
         {{"NeedCausingIdleState", K::Int32, 1, 0},
          {"FulfilledNeeds", K::Int32, 1, 0},
          {"CanProducedNeededGoodState", K::Int32, 1, 0},
          {"LastTurnAttemptedToProducedNeededGood", K::Int32, 1, 0},
          {"StartedStrikingTurn", K::Int32, 1, 0},
          {"StoppedStrikingTurn", K::Int32, 1, 0},
          {"HandleCriticalOnly", K::Bool, 1, 0},
          {"IsStriking", K::Bool, 1, 0},
          {"InhabitantIsDeliveringGoodsToStoreHouse", K::Bool, 1, 0}}},
        {"EGL::CTaxCollectorBehaviorProperties",
         0xC864F074u,
         true,
         {{"LeaveTreasuryTL", K::ID, 0, 0x044356DDu},
          {"ReturnToTreasuryTL", K::ID, 0, 0x044356DDu},
          {"CollectTaxTL", K::ID, 0, 0x044356DDu},
          {"LeaveTreasuryQueueDelayMS", K::UInt32, 1, 0},
          {"FleeSpeedModifier", K::Float, 1, 0}}},
        {"EGL::CTaxCollectorBehavior",
         0x190025E4u,
         true,
         {{"TaxCollectionID", K::Int32, 1, 0},
          {"TaxLevel", K::UInt32, 1, 0},
          {"CollectedGold", K::UInt32, 1, 0},
          {"LeaveTreasuryTurn", K::Int32, 1, 0},
          {"BuildingsToTax", K::UInt32, 1, 0},
          {"SecondsCounter", K::UInt32, 1, 0}}},
        {"EGL::CWorkerCartProps",
         0,
         false,
         {{"PrimaryModel", K::ID, 1, 0xC861F72Du},
          {"UsesSlaveClump", K::Bool, 1, 0},
          {"SlaveModel", K::ID, 1, 0xC861F72Du},
          {"SlaveModel2", K::ID, 1, 0xC861F72Du},
          {"Speed", K::Float, 1, 0},
          {"SpeedFactorRoad", K::Float, 1, 0}}},
        {"EGL::CWorkerVariableCartBehaviorProps", 0x257F2B85u, true, {}},
        {"EGL::CWorkerVariableCartBehavior", 0x9C9EBCA5u, true, {{"ActiveCartIndex", K::Int32, 1, 0}}},
        {"EGL::CWorkerFleeBehavior",
         0x83A6BCADu,
         true,
         {{"CarnivoreSearchRange", K::Object, 1, 0},
          {"FlightPosition", K::Object, 1, 0},
          {"MostRecentAttackTurn", K::Int32, 1, 0},
          {"MostRecentAttack", K::Int32, 1, 0},
          {"FlightSpeedActiveForSeconds", K::Int32, 1, 0},
          {"FleeReason", K::Int32, 1, 0},
          {"FleeingEnabled", K::Bool, 1, 0},
          {"IsCartActive", K::Bool, 1, 0}}},
        {"EGL::CWorkerFleeBehaviorProps",
         0x091415DDu,
         true,
         {{"FlightTaskList", K::ID, 1, 0x044356DDu}, {"FlightSpeedModifierSeconds", K::Int32, 1, 0}}},
        {"EGL::CBehaviorWalkCommand", 0xE23732C7u, true, {{"WalkTarget", K::Object, 1, 0}}},
        {"EGL::CTreeGrowBehaviorProps",
         0x8F069A65u,
         true,
         {{"Collapse", K::Bool, 1, 0}, {"TimeSeconds", K::Float, 1, 0}, {"Offset", K::Float, 1, 0}}},
        {"EGL::CTreeGrowBehavior", 0x1ECB2705u, true, {{"StartTurn", K::Int32, 1, 0}}},
        {"EGL::CTradeGathererBehaviorProperties",
         0x10D80275u,
         true,
         {{"FindTradingGoodsTL", K::ID, 0, 0x044356DDu},
          {"LeaveStoreHouseTL", K::ID, 0, 0x044356DDu},
          {"ReturnToStoreHouseTL", K::ID, 0, 0x044356DDu}}},
        {"EGL::CTradeGathererBehavior",
         0xFE88F6C5u,
         true,
         {{"GoodType", K::ID, 1, 0xD9EDD2FDu},
          {"GoodAmount", K::Int32, 1, 0},
          {"TargetPlayerId", K::Int32, 1, 0},
          {"NumberOfGoodsToBeGathered", K::Int32, 1, 0},
          {"TargetBuildingId", K::Int32, 1, 0},
          {"GoldPerGood", K::Float, 1, 0},
          {"GatheringSucceeded", K::Bool, 1, 0},
          {"SentFeedback", K::Bool, 1, 0}}},
        {"EGL::CSettlerProps",
         0xA2A53F58u,
         true,
         {{"ArmorClass", K::ID, 1, 0xCA5C34FDu},
          {"ArmorAmount", K::Int32, 1, 0},
          {"IdleTaskList", K::ID, 1, 0x044356DDu},
          {"HealingSeconds", K::Int32, 1, 0},
          {"HealingPoints", K::Int32, 1, 0},
          {"CanBePlacedOnBlockedGround", K::Bool, 1, 0},
          {"BuffGoodType", K::ID, 1, 0xD9EDD2FDu}}},
        {"EGL::CSettlerMerchantBehaviorProps",
         0xDF6E2BB3u,
         true,
         {{"InitTaskList", K::ID, 1, 0x044356DDu},
          {"MoveOutTaskList", K::ID, 1, 0x044356DDu},
          {"MoveInTaskList", K::ID, 1, 0x044356DDu}}},
        {"EGL::CSettlerMerchantBehavior", 0xAB50F013u, true, {{"AttachedBuilding", K::Int32, 1, 0}}},
        {"EGL::CProcessorBehaviorProps",
         0x8E5CAF03u,
         true,
         {{"FetchGoodTL", K::ID, 1, 0x044356DDu},
          {"FetchGoodFromKeepTL", K::ID, 1, 0x044356DDu},
          {"AddsGoodsToOutstock", K::Bool, 1, 0}}},
        {"EGL::CProcessorBehavior", 0x4F4D5563u, true, {{"ProducedGoods", K::UInt32, 1, 0}}},
        {"EGL::CGathererBehaviorProps",
         0x77E5BC44u,
         true,
         {{"ExtractionDelay", K::UInt32, 1, 0},
          {"ExtractionAmount", K::UInt32, 1, 0},
          {"HuntableCategory", K::ID, 1, 0x6C908ECDu},
          {"HuntingTaskList", K::ID, 1, 0x044356DDu},
          {"HunterRange", K::Float, 1, 0},
          {"HuntProjectileOffsetHeight", K::Float, 1, 0},
          {"HuntProjectileOffsetFront", K::Float, 1, 0},
          {"HuntProjectileOffsetRight", K::Float, 1, 0},
          {"HuntProjectileDamage", K::Int32, 1, 0},
          {"HuntProjectileEffectID", K::ID, 1, 0x94849E7Du}}},
        {"EGL::CGathererBehavior",
         0x8B4D13F4u,
         true,
         {{"NrTimesGatheredAtResource", K::UInt32, 1, 0},
          {"ResourceSlotPosition", K::Object, 1, 0},
          {"ResourceSlot", K::Float, 1, 0},
          {"LastUsedResource", K::Int32, 1, 0},
          {"IsWorking", K::Bool, 1, 0},
          {"HasSeasonallyUnavailableResource", K::Bool, 1, 0}}},
        {"EGL::CBuildingMerchantBehaviorProps",
         0xD3302443u,
         true,
         {{"ActivationDistance", K::Float, 1, 0},
          {"IsEmptyStringKey", K::Str, 1, 0},
          {"IsUnderUseStringKey", K::Str, 1, 0},
          {"MoveNearStringKey", K::Str, 1, 0},
          {"IsNearStringKey", K::Str, 1, 0},
          {"TraderEntityType", K::ID, 1, 0x68D5322Du}}},
        {"EGL::CBuildingMercenaryBehavior", 0x2B61C163u, true, {}},
        {"EGL::CMercenaryOffer",
         0x0339B693u,
         true,
         {{"LeaderType", K::ID, 1, 0x68D5322Du}, {"SoldierCount", K::UInt32, 1, 0}}},
        {"EGL::CBuildingGoodTrader", 0x494ACD03u, true, {}},
        {"EGL::CGoodTraderOffer",
         0x99042A13u,
         true,
         {{"Good", K::Object, 1, 0},
          {"GoodTraderTypeDelivery", K::ID, 1, 0x68D5322Du},
          {"GoodTraderTypeMarketer", K::ID, 1, 0x68D5322Du}}},
        {"EGL::CBuildingEntertainerBehavior", 0x2E59FBE5u, true, {}},
        {"EGL::CEntertainerOffer", 0x53377D45u, true, {{"EntertainerType", K::ID, 1, 0x68D5322Du}}},
        {"EGL::CBridgeEntity", 0x3736FF8Eu, true, {}},
        {"EGL::CWellBehaviorProps",
         0xB8843FADu,
         true,
         {{"WaterRefillRatePerSecond", K::Float, 1, 0},
          {"AddRateRain", K::Float, 1, 0},
          {"WaterType", K::ID, 1, 0xD9EDD2FDu},
          {"WarnIfWaterLow", K::Bool, 1, 0}}},
        {"EGL::CWellBehavior", 0xFBD05BDDu, true, {{"Water", K::Float, 1, 0}}},
        {"EGL::CSlotBuildingWealth",
         0x69D597EDu,
         true,
         {{"Slot1", K::Bool, 1, 0}, {"Slot2", K::Bool, 1, 0}, {"Slot3", K::Bool, 1, 0}, {"Slot4", K::Bool, 1, 0}}},
        {"EGL::CWealthGoodMakerBehaviorProperties",
         0xCC87B975u,
         true,
         {{"SearchRadius", K::Float, 1, 0},
          {"InstallWealthGoodTL", K::ID, 1, 0x044356DDu},
          {"ReturnWealthGoodTL", K::ID, 1, 0x044356DDu}}},
        {"EGL::CWealthGoodMakerBehavior",
         0x2DEFCCD5u,
         true,
         {{"LastTurnSearchedForEligableBuilding", K::Int32, 1, 0}, {"InstallationCompleteTurn", K::Int32, 1, 0}}},
        {"EGL::CWaterReservoirProps", 0xC8E83D7Au, true, {{"HygieneTL", K::ID, 1, 0x044356DDu}}},
        {"EGL::CWaterReservoir", 0xE90C414Au, true, {}},
        {"EGL::CWaitForStorageCapacityBehavior",
         0x6D3E8D95u,
         true,
         {{"GoldAmount", K::UInt32, 1, 0}, {"GoodAmounts", K::Object, 1, 0}}},
        {"EGL::CSettlerNeedWealth", 0x8C00422Du, true, {}},
        {"EGL::CSettlerNeedNutrition", 0x6B4C470Du, true, {}},
        {"EGL::CSettlerNeedMedicine", 0xA2533905u, true, {{"IllnessSpeedModifierActive", K::Bool, 1, 0}}},
        {"EGL::CSettlerNeedHygiene", 0x3FBB833Du, true, {}},
        {"EGL::CSettlerNeedEntertainment", 0xE495662Du, true, {{"EntertainerPosition", K::Object, 1, 0}}},
        {"EGL::CSettlerNeedClothing", 0xD687CB95u, true, {}},
        {"EGL::CNeedProviderBehaviorProps", 0x63244483u, true, {{"FulfillTL", K::ID, 1, 0x044356DDu}}},
        {"EGL::CNeedProviderBehavior", 0xB2DDA193u, true, {}},
        {"EGL::CNeedProviderEntertainment", 0xC69BA163u, true, {}},
        {"EGL::CNeedProviderNutrition", 0xE21DC543u, true, {}},
        {"EGL::CNeedProviderWealth", 0xFB9A3C73u, true, {}},
        {"EGL::CNeedProviderHygiene", 0x8615CFD3u, true, {}},
        {"EGL::CNeedProviderMedicine", 0x647337F5u, true, {}},
        {"EGL::CResourceMerchantBehaviorProps",
         0x1C503614u,
         true,
         {{"TaskList", K::ID, 0, 0x044356DDu},
          {"DefendedTaskList", K::ID, 0, 0x044356DDu},
          {"DeliverToBanditsTaskList", K::ID, 0, 0x044356DDu},
          {"DeliverToObjectTaskList", K::ID, 0, 0x044356DDu},
          {"FetchFromObjectTaskList", K::ID, 0, 0x044356DDu}}},
        {"EGL::CResourceMerchantBehavior",
         0x23D99B14u,
         true,
         {{"GoodAmount", K::Object, 1, 0},
          {"HomePositon", K::Object, 1, 0},
          {"HirerPlayerId", K::Int32, 1, 0},
          {"SendingPlayerID", K::Int32, 1, 0},
          {"OwnerPlayerID", K::Int32, 0, 0},
          {"IsDefended", K::Bool, 1, 0},
          {"AdditionalGoldAmount", K::Int32, 0, 0},
          {"CurrentTaskList", K::Int32, 0, 0}}},
        {"EGL::CPriestBehaviorProps",
         0x858B0F63u,
         true,
         {{"SermonTL", K::ID, 1, 0x044356DDu},
          {"SermonWaitTime", K::Int32, 1, 0},
          {"TurnsToWaitUntilNotifyNextAttendee", K::UInt32, 1, 0}}},
        {"EGL::CPriestBehavior",
         0x6FD34AB3u,
         true,
         {{"SermonWaitTimeStarted", K::Bool, 1, 0}, {"CollectWaitStarted", K::UInt32, 1, 0}}},
        {"EGL::CKnightHealAbility", 0x05274F85u, true, {}},
        {"EGL::CKnightFoodAbility", 0xCA26D915u, true, {}},
        {"EGL::CKnightGoodAbilityProps",
         0x3F01F055u,
         true,
         {{"TaskList", K::ID, 1, 0x044356DDu},
          {"Animation", K::ID, 1, 0xA0773D5Du},
          {"Effect", K::ID, 1, 0x94849E7Du},
          {"AnimationGood", K::ID, 1, 0xD9EDD2FDu},
          {"AnimationGoodAmount", K::UInt32, 1, 0}}},
        {"EGL::CKnightGoodAbility", 0, true, {{"EffectID", K::Int32, 1, 0}}},
        {"EGL::CKnightMiscAbilityProps",
         0xD50FF395u,
         true,
         {{"TaskList", K::ID, 1, 0x044356DDu},
          {"SearchRadius", K::Float, 1, 0},
          {"Ability", K::ID, 1, 0xC8B72CBDu},
          {"Amount", K::Int32, 1, 0},
          {"Effect", K::ID, 1, 0x94849E7Du}}},
        {"EGL::CKnightMiscAbility", 0x87F41955u, true, {{"Enabled", K::Bool, 1, 0}, {"EffectID", K::Int32, 1, 0}}},
        {"EGL::CKnightBardAbility", 0xB69A4343u, true, {}},
        {"EGL::CBeeHiveBehaviorProps",
         0x5BBA0E65u,
         true,
         {{"SwarmEffect", K::ID, 1, 0x94849E7Du}, {"GoodType", K::ID, 1, 0xD9EDD2FDu}}},
        {"EGL::CBeeHiveBehavior", 0x7DED5BB5u, true, {{"BeeEffect", K::Int32, 1, 0}}},
        {"EGL::CBeeHiveProps",
         0x492A596Au,
         true,
         {{"SwarmEffect", K::ID, 1, 0x94849E7Du}, {"GoodType", K::ID, 1, 0xD9EDD2FDu}}},
        {"EGL::CBeeHive", 0xD932245Au, true, {{"BeeEffect", K::Int32, 1, 0}}},
        {"EGL::CMovementBehaviorBase",
         0,
         true,
         {{"DefaultSpeed", K::Float, 1, 0},
          {"SpeedFactor", K::Float, 1, 0},
          {"ForcedSpeed", K::Float, 1, 0},
          {"CollisionFlag", K::Bool, 1, 0},
          {"NextWaypointOrientation", K::Float, 1, 0},
          {"DbgPrintPaths", K::Bool, 1, 0},
          {"NextWaypoint", K::Object, 1, 0}}},
        {"EGL::CWallGateConstructionSiteCreator", 0x4DCB3AC5u, true, {{"WallGatePlan", K::Object, 1, 0}}},
        {"EGL::CWallConstructionSiteCreator", 0x51D8F415u, true, {{"WallPlan", K::Object, 1, 0}}},
        // The nature, knight and generic classes and their neighbours.
        {"EGL::CDiscoverableResourceProperties", 0x7A1DB934u, true, {{"GoodType", K::ID, 1, 0xD9EDD2FDu}}},
        {"EGL::CDiscoverableResource", 0x6ADCD604u, true, {}},
        {"EGL::CResourceDoodadProperties",
         0x9B03A097u,
         true,
         {{"Radius", K::Float, 1, 0},
          {"Center", K::Object, 1, 0},
          {"LineStart", K::Object, 1, 0},
          {"LineEnd", K::Object, 1, 0},
          {"Model1", K::ID, 1, 0xC861F72Du},
          {"Model2", K::ID, 1, 0xC861F72Du},
          {"DepletedModel", K::ID, 1, 0xC861F72Du},
          {"Capacity", K::UInt32, 1, 0},
          {"CanFreezeOver", K::Bool, 1, 0}}},
        {"EGL::CResourceDoodad",
         0xB0778F47u,
         true,
         {{"GoodType", K::ID, 1, 0xD9EDD2FDu}, {"Capacity", K::UInt32, 1, 0}, {"Amount", K::UInt32, 1, 0}}},
        {"EGL::CRespawnResourceBehaviorProps",
         0xA3D534BDu,
         true,
         {{"MaxCapacity", K::UInt32, 0, 0},
          {"MinSpawn", K::Float, 0, 0},
          {"MaxSpawn", K::Float, 0, 0},
          {"MaxSpawnCapacity", K::UInt32, 0, 0}}},
        {"EGL::CRespawnResourceBehavior",
         0,
         true,
         {{"CurrentSpawn", K::Float, 0, 0},
          {"MaxCapacity", K::UInt32, 0, 0},
          {"MinSpawn", K::Float, 0, 0},
          {"MaxSpawn", K::Float, 0, 0},
          {"MaxSpawnCapacity", K::UInt32, 0, 0}}},
        {"EGL::CRespawnResourceEntityBehaviorProps",
         0x7B75138Du,
         true,
         {{"SpawnRange", K::Float, 0, 0},
          {"MinScale", K::Float, 1, 0},
          {"MaxScale", K::Float, 1, 0},
          {"SpawnBattalion", K::Bool, 1, 0},
          {"RemovedSpawnedOnDeletion", K::Bool, 1, 0}}},
        {"EGL::CRespawnResourceEntityBehavior",
         0x8E6B388Du,
         true,
         {{"UseFlockingBehaviorToFillEntityCreator", K::Bool, 1, 0}}},
        {"EGL::CRespawnResourceBlockingEntityBehaviorProps",
         0xD95D4564u,
         true,
         {{"MinScale", K::Float, 1, 0},
          {"MaxScale", K::Float, 1, 0},
          {"MinSeconds", K::Int32, 1, 0},
          {"MaxSeconds", K::Int32, 1, 0},
          {"RandomOrientation", K::Bool, 1, 0},
          {"PassOriginalType", K::Bool, 1, 0}}},
        {"EGL::CRespawnResourceBlockingEntityBehavior",
         0x227ACBA4u,
         true,
         {{"SecondsCounter", K::Int32, 1, 0},
          {"TargetSeconds", K::Int32, 1, 0},
          {"OriginalEntityType", K::UInt32, 1, 0}}},
        {"EGL::CRefillResourceBehavior", 0x074234EDu, true, {}},
        {"EGL::CTreeBehavior",
         0x74CA1CA7u,
         true,
         {{"OriginalEntityType", K::ID, 1, 0x68D5322Du},
          {"Position", K::Object, 1, 0},
          {"Orientation", K::Float, 1, 0}}},
        {"EGL::CReplaceableEntityBehaviorProperties",
         0x65E392E7u,
         true,
         {{"EntityType", K::ID, 1, 0x68D5322Du},
          {"CopyModel", K::Bool, 1, 0},
          {"ReplaceByOriginal", K::Bool, 1, 0},
          {"UseOriginalModelForCurrent", K::Bool, 1, 0}}},
        {"EGL::CReplaceableEntityBehavior",
         0x981BE357u,
         true,
         {{"IsReplacementActive", K::Bool, 1, 0}, {"OriginalEntityType", K::UInt32, 1, 0}}},
        {"EGL::CEffectCreator",
         0x78BD3AEDu,
         false,
         {{"Type", K::ID, 1, 0x94849E7Du},
          {"Flags", K::Int32, 1, 0},
          {"PlayerID", K::UInt32, 1, 0},
          {"Position", K::Object, 1, 0}}},
        {"EGL::CFlyingEffectCreator",
         0x3EA0B0BDu,
         true,
         {{"StartHeight", K::Float, 1, 0},
          {"StartHeightOffset", K::Float, 1, 0},
          {"EndHeightOffset", K::Float, 1, 0},
          {"StartPos", K::Object, 1, 0},
          {"TargetPos", K::Object, 1, 0}}},
        {"EGL::CEffectFireProps",
         0x08BA99D0u,
         true,
         {{"SpreadTime", K::Int32, 1, 0},
          {"SpreadDelay", K::Int32, 1, 0},
          {"SpreadRadius", K::Float, 1, 0},
          {"SoundID", K::ID, 1, 0}}},
        {"EGL::CEffectFire", 0x03448BEDu, true, {{"LastSpreadTime", K::Int32, 1, 0}, {"HasSpread", K::Bool, 1, 0}}},
        {"EGL::CSwarmEffectProps",
         0x9D656D6Eu,
         true,
         {{"Radius", K::Float, 1, 0},
          {"TargetSwitchInterval", K::Float, 1, 0},
          {"NumberOfTargets", K::UInt32, 1, 0},
          {"SwarmSpeedInMeterPerSecond", K::Float, 1, 0},
          {"SwarmSpeedModifier", K::Float, 1, 0}}},
        {"EGL::CSwarmEffectSlot", 0xD1E5044Eu, false, {{"SpeedModifier", K::Float, 1, 0}}},
        {"EGL::CSwarmEffect", 0x8B5120CEu, true, {{"LastUpdateTurn", K::Int32, 1, 0}, {"Slot", K::Object, 1, 0}}},
        {"EGL::CBeeSwarmEffect", 0x24C5E38Au, true, {}},
        {"EGL::CEffectSet",
         0,
         false,
         {{"Default", K::ID, 1, 0x94849E7Du}, {"Rain", K::ID, 1, 0x94849E7Du}, {"Snow", K::ID, 1, 0x94849E7Du}}},
        {"EGL::CSeasonalEffectProxyProps", 0xE7F6BFE7u, true, {{"Effects", K::Object, 1, 0}}},
        {"EGL::CSeasonalEffectProxy", 0xA9F47397u, true, {}},
        {"EGL::CPermanentEffectBehaviorProps", 0x08D1CB65u, true, {}},
        {"EGL::CPermanentEffectBehavior", 0x2E415A65u, true, {}},
        {"EGL::CSlotParticleEffectSwitch", 0, false, {{"ParticleEffectSwitchArgs", K::Object, 1, 0}}},
        {"EGL::CParticleEffectSwitchBehavior", 0x3EC808D7u, true, {{"Slot", K::Object, 1, 0}}},
        {"EGL::CSlotParticleEffectAttachment", 0, false, {{"ParticleEffectAttachmentArgs", K::Object, 1, 0}}},
        {"EGL::CParticleEffectAttachmentBehavior", 0xAAC20EB7u, true, {{"Slot", K::Object, 1, 0}}},
        {"EGL::CSlotUVAnims", 0, false, {{"SlotArgsUVAnims", K::Object, 1, 0}}},
        {"EGL::CUVAnimBehavior", 0x2503860Du, true, {{"SlotUVAnims", K::Object, 1, 0}}},
        {"EGL::CEntityProperties",
         0xC58BF747u,
         true,
         {{"DoodadEntity", K::ID, 1, 0x68D5322Du},
          {"SummerEffect", K::ID, 1, 0x94849E7Du},
          {"WinterEffect", K::ID, 1, 0x94849E7Du}}},
        {"EGL::CHeroAbilityProps", 0xA7450C5Du, true, {{"RechargeTimeSeconds", K::Int32, 1, 0}}},
        {"EGL::CHeroAbility", 0, true, {{"SecondsCharged", K::Int32, 1, 0}}},
        {"EGL::CRangedEffectAbilityProps",
         0xC025B92Du,
         true,
         {{"AffectsOwn", K::Bool, 1, 0},
          {"AffectsFriends", K::Bool, 1, 0},
          {"AffectsNeutrals", K::Bool, 1, 0},
          {"AffectsHostiles", K::Bool, 1, 0},
          {"AffectsMilitaryOnly", K::Bool, 1, 0},
          {"AffectsLongRangeOnly", K::Bool, 1, 0},
          {"Range", K::Float, 1, 0},
          {"DurationInSeconds", K::Int32, 1, 0},
          {"DamageFactor", K::Float, 1, 0},
          {"ArmorFactor", K::Float, 1, 0},
          {"HealthRecoveryFactor", K::Float, 1, 0},
          {"Effect", K::ID, 1, 0x94849E7Du},
          {"HealEffect", K::ID, 1, 0x94849E7Du}}},
        {"EGL::CRangedEffectAbility", 0xF622BC1Du, true, {{"SecondsLeft", K::Int32, 1, 0}}},
        {"EGL::CHeroBehavior",
         0xFCB04BADu,
         true,
         {{"ResurrectionTimePassed", K::Int32, 1, 0},
          {"SpawnTurn", K::Int32, 1, 0},
          {"FriendNear", K::Bool, 1, 0},
          {"EnemyNear", K::Bool, 1, 0}}},
        {"EGL::CInteractiveObjectBehaviorProps",
         0x3C3310C5u,
         true,
         {{"SecondsToOpen", K::Float, 1, 0},
          {"InteractionDistance", K::Float, 1, 0},
          {"Costs", K::Object, 1, 0},
          {"Rewards", K::Object, 1, 0},
          {"ReplacingEntityType", K::ID, 1, 0x68D5322Du},
          {"CostGoldCartType", K::ID, 1, 0x68D5322Du},
          {"CostResourceCartType", K::ID, 1, 0x68D5322Du},
          {"RewardGoldCartType", K::ID, 1, 0x68D5322Du},
          {"RewardResourceCartType", K::ID, 1, 0x68D5322Du},
          {"PlayerIDHandling", K::Int32, 1, 0},
          {"SpecificPlayerID", K::Int32, 1, 0}}},
        {"EGL::CInteractiveObjectBehavior",
         0xED4FD645u,
         true,
         {{"Props", K::Object, 1, 0},
          {"CurrentPlayer", K::Int32, 1, 0},
          {"Available", K::Bool, 1, 0},
          {"ArrivedCosts", K::Object, 1, 0},
          {"RewardsLeft", K::Object, 1, 0}}},
        {"EGL::CAnimalProps",
         0x21487A57u,
         true,
         {{"TerritoryRadius", K::Float, 1, 0},
          {"WanderRangeMin", K::Float, 1, 0},
          {"WanderRangeMax", K::Float, 1, 0},
          {"DefaultTaskList", K::ID, 1, 0x044356DDu},
          {"ShyRange", K::Float, 1, 0},
          {"FleeTaskList", K::ID, 1, 0x044356DDu},
          {"IsOnPredefinedPath", K::Bool, 1, 0},
          {"RequiredFamiliarityToAllowApproch", K::ID, 1, 0x6C908ECDu},
          {"FleeSpeedModifier", K::Float, 1, 0},
          {"WandersNearBuildings", K::Bool, 1, 0}}},
        {"EGL::CAnimal",
         0x05D6B737u,
         true,
         {{"FleeSearchRange", K::Object, 1, 0},
          {"TerritoryCenter", K::Object, 1, 0},
          {"FleeToPosition", K::Object, 1, 0},
          {"TerritoryRadius", K::Float, 1, 0},
          {"NextSeasonCheckTurn", K::Int32, 1, 0},
          {"NextWanderTurn", K::Int32, 1, 0},
          {"FleeingEnabled", K::Bool, 1, 0},
          {"SeasonHandlingEnabled", K::Bool, 1, 0},
          {"UseDefaultTLIfNoTLSet", K::Bool, 1, 0}}},
        {"EGL::CHerbivoreTerritoryBehaviorProps",
         0x7704ABA5u,
         true,
         {{"RequiredResourceType", K::ID, 0, 0xD9EDD2FDu},
          {"Migrates", K::Bool, 1, 0},
          {"DefaultTerritorySize", K::Float, 0, 0}}},
        {"EGL::CHerbivoreTerritoryBehavior",
         0xF0EB4745u,
         true,
         {{"Migrates", K::Bool, 1, 0}, {"SecondsToNextMigrationCheck", K::Int32, 1, 0}}},
        {"EGL::CCarnivoreTerritoryBehavior",
         0xC4DA4B55u,
         true,
         {{"CurrentHunger", K::Float, 1, 0},
          {"Hunting", K::Bool, 1, 0},
          {"OldPointOfInterest", K::Object, 1, 0},
          {"OldMinWalkDistance", K::Float, 1, 0},
          {"OldMaxWalkDistance", K::Float, 1, 0},
          {"ClosestEntity", K::Int32, 1, 0},
          {"PreyStatus", K::Int32, 1, 0},
          {"CarcassType", K::ID, 1, 0x68D5322Du}}},
        {"EGL::CLimitedAttachmentBehaviorProperties", 0xE4461E77u, true, {}},
        {"EGL::CLimitedAttachmentBehavior", 0x02776847u, true, {}},
        {"EGL::CFoundationBehaviorProps",
         0x449A39ADu,
         true,
         {{"TopEntityType", K::ID, 1, 0x68D5322Du}, {"XOffset", K::Float, 1, 0}, {"YOffset", K::Float, 1, 0}}},
        {"EGL::CFoundationBehavior", 0x0B68167Du, true, {}},
        {"EGL::CBehaviorFollow",
         0xDBF96E77u,
         true,
         {{"SqrdSuccessDistance", K::Float, 1, 0},
          {"SqrdFailureDistance", K::Float, 1, 0},
          {"TimeOutTurn", K::Int32, 1, 0},
          {"FollowStatus", K::Int32, 1, 0}}},
        {"EGL::CBehaviorPropsDying",
         0x07653C1Du,
         true,
         {{"DyingTaskList", K::ID, 1, 0x044356DDu}, {"DeadEntity", K::ID, 1, 0x68D5322Du}}},
        {"EGL::CBehaviorDying", 0xC035C4EDu, true, {}},
        {"EGL::CTaskHistory", 0x9D3D57FDu, true, {{"UpcomingIdleReason", K::Int32, 1, 0}}},
        {"EGL::CAnimationBehaviorExProps",
         0x2AE74258u,
         true,
         {{"AnimSet", K::ID, 1, 0x56AF6ECDu}, {"DefaultAnimation", K::ID, 1, 0xA0773D5Du}}},
        {"EGL::CBehaviorAnimationEx",
         0xA4947238u,
         true,
         {{"AnimSet", K::ID, 1, 0x56AF6ECDu}, {"AnimToRestore", K::Object, 1, 0}}},
        {"EGL::CActorBehavior", 0x1A7D55F5u, true, {}},
        {"SWeatherElement",
         0,
         false,
         {{"StartTime", K::Int32, 1, 0},
          {"Duration", K::UInt32, 1, 0},
          {"WeatherState", K::Int32, 1, 0},
          {"Priority", K::Int32, 1, 0},
          {"IsPeriodic", K::Bool, 1, 0},
          {"TransitionForeRun", K::UInt32, 1, 0},
          {"ID", K::Object, 1, 0},
          {"TransitionData", K::Object, 1, 0}}},
        {"EGL::CMilCommandMoveWithoutPathing",
         0x27433705u,
         true,
         {{"MoveTL", K::ID, 0, 0x044356DDu}, {"TargetPos", K::Object, 0, 0}}},
        {"EGL::CTransitionManager", 0, false, {{"CurrentState", K::Int32, 1, 0}, {"Transition", K::Object, 1, 0}}},
        {"EGL::CTransition",
         0,
         false,
         {{"PrevState", K::Int32, 1, 0}, {"StartTurn", K::Int32, 1, 0}, {"TargetTransition", K::Object, 1, 0}}},
        {"EGL::CTransitionData", 0, false, {{"State", K::Int32, 1, 0}, {"Duration", K::UInt32, 1, 0}}},
        {"ECam::CCameraBehaviourThroneRoom",
         0,
         false,
         {{"Speed", K::Float, 1, 0}, {"Yaw", K::Float, 1, 0}, {"Pitch", K::Float, 1, 0}, {"Inverted", K::Bool, 1, 0}}},
        {"EGL::CHeroBehaviorProps",
         0xD8C7955Du,
         true,
         {{"SermonParameter", K::Float, 1, 0},
          {"FestivalParameter", K::Float, 1, 0},
          {"TradeParameter", K::Float, 1, 0},
          {"TaxParameter", K::Float, 1, 0},
          {"ReputationParameter", K::Float, 1, 0},
          {"DiplomacyParameter", K::Float, 1, 0},
          {"MilitaryParameter", K::Float, 1, 0},
          {"UpgradeParameter", K::Float, 1, 0}}},
        {"EGL::CCarnivoreTerritoryBehaviorProps",
         0xC9A642A5u,
         true,
         {{"PrimaryHuntableCategory", K::ID, 0, 0x6C908ECDu},
          {"PrimaryHuntableValue", K::Float, 0, 0},
          {"SecondaryHuntableCategory1", K::ID, 1, 0x6C908ECDu},
          {"SecondaryHuntableCategory2", K::ID, 1, 0x6C908ECDu},
          {"SecondaryHuntableValue", K::Float, 1, 0},
          {"FoodProviderCategory", K::ID, 0, 0x6C908ECDu},
          {"FoodProviderValue", K::Float, 0, 0},
          {"FoodGoodCategory", K::ID, 0, 0xAF65A62Du},
          {"FoodGoodValue", K::Float, 0, 0},
          {"RequiredFoodAmount", K::Float, 0, 0},
          {"HungerPerSecond", K::Float, 0, 0},
          {"HungerThresholdForHunt", K::Float, 0, 0},
          {"HungerThresholdForAggressiveHunt", K::Float, 0, 0},
          {"HungerThresholdForHuntStop", K::Float, 0, 0},
          {"TakeDownPreyDistance", K::Float, 0, 0},
          {"StealOutStockDistance", K::Float, 0, 0},
          {"IdleTaskList", K::ID, 0, 0x044356DDu},
          {"HuntTaskList", K::ID, 0, 0x044356DDu},
          {"FeedTaskList", K::ID, 0, 0x044356DDu},
          {"TakeDownPreyTaskList", K::ID, 0, 0x044356DDu},
          {"StealOutStockTaskList", K::ID, 0, 0x044356DDu},
          {"DefaultTerritorySize", K::Float, 0, 0}}},
    };
    return records;
}

// Classes whose behavior is not built yet: the factory does not know them.
// A class that is built must leave this list (the tests say so).
const std::set<std::string> kNotBuilt = {};

// Classes the factory does not make, checked inside a class that writes
// them: as its base part or as a member object.
struct SCarrier {
    // Has to match SRecord::Class character for character. An entry whose name matches no record
    // has no effect.
    const char* Class;
    // A class the factory can make and whose serialization reaches the member table of Class. It
    // needs no record of its own: the carriers of EGL::CStockBehavior and
    // EGL::CMovementBehaviorBase are not among the records.
    uint32_t CarrierId;
};
// Consulted only by the table test, which makes the carrier instead of the class and searches the
// tables it reaches for one that fits the record. The heal ability, for example, stands in for
// EGL::CKnightGoodAbility, whose table holds EffectID.
constexpr SCarrier kCarriers[] = {
    {"EGL::CStockBehavior", 0xC249A9FDu},            // an out-stock
    {"EGL::CBuildingMerchantType", 0x494ACD03u},     // the good trader
    {"EGL::CSettlerNeedBehavior", 0x6B4C470Du},      // the nutrition need
    {"EGL::CSlotBuildingSpouseAnims", 0x8699ED05u},  // the spouse-animation behavior
    {"EGL::CKnightGoodAbility", 0x05274F85u},        // the heal ability
    {"EGL::CMovementBehaviorBase", 0x0B44F7F5u},     // the military movement
    {"EGL::CRespawnResourceBehavior", 0x8E6B388Du},  // the respawning entity
    {"EGL::CHeroAbility", 0xF622BC1Du},              // the ranged effect ability
    {"EGL::CEffectSet", 0xE7F6BFE7u},                // the seasonal proxy's props
    {"EGL::CSlotParticleEffectSwitch", 0x3EC808D7u},
    {"EGL::CSlotParticleEffectAttachment", 0xAAC20EB7u},
    {"EGL::CSlotUVAnims", 0x2503860Du},
};

// Translates a record's kind into the code found in a table's kind field. Each enumerator of K
// needs a case here, otherwise records using it would be compared with -1.
int32_t KindCode(K kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when K grows.
    switch (kind) {
        case K::Int32:
            return Tw::MemberKindInt32;
        case K::UInt32:
            return Tw::MemberKindUInt32;
        case K::Float:
            return Tw::MemberKindFloat;
        case K::Bool:
            return Tw::MemberKindBool;
        case K::Str:
            return Tw::MemberKindStr;
        case K::ID:
            return Tw::MemberKindID;
        case K::Object:
            return Tw::MemberKindMemberObject;
    }
    // Reached only for a value that is none of the enumerators above; it also gives the function a
    // result on the path behind the switch.
    return -1;
}

// An object-tree writer that keeps each member table it is handed, in the
// order the tables are reached.
class CTableRecorder final : public Tw::CObjectTreeSerializationWriter {
public:
    using CObjectTreeSerializationWriter::CObjectTreeSerializationWriter;
    // Hooks into the normal writing of an object: the table is noted, then the base class does the
    // actual work. Tables of base parts and member objects that are reached during that work come
    // back through this override and land behind the outer one.
    void SerializeMembers(void* object, Tw::SMemberDescriptor* table, int32_t tableIndex) override {
        // Noted before the base call for two reasons. The outermost table ends up at the front,
        // which TableDifferences relies on, and a table stays recorded when writing it throws. The
        // offer is such a case: its fifth entry repeats the name Amount, by which time its table
        // is already in the list.
        Tables.push_back(table);
        // Without this call the object would not be written any further, and the tables of nested
        // parts, which the carriers exist for, would not be reached.
        CObjectTreeSerializationWriter::SerializeMembers(object, table, tableIndex);
    }
    // Plain pointers that this recorder does not own. TableDifferences keeps the serialized object
    // alive while it compares them.
    std::vector<Tw::SMemberDescriptor*> Tables;
};

// Wraps the factory's raw pointer so that the caller owns the object. When the factory returns
// null the result is an empty pointer, which callers have to check before they use the object.
std::unique_ptr<Tw::IObject> MakeObject(uint32_t classId) {
    return std::unique_ptr<Tw::IObject>(Tw::GetClassFactory()->CreateObject(classId));
}

// Finds the member tables of an object by writing it once into a tree that is thrown away
// afterwards; just the list of tables is of interest. The result is empty when the object is
// written without handing over a member table.
std::vector<Tw::SMemberDescriptor*> TablesOf(Tw::IObject& object) {
    // Declared before the recorder, which keeps its address, so that the tree is destroyed after
    // the recorder.
    Tw::CObjectTree tree("Record");
    CTableRecorder recorder(&tree);
    try {
        // The object's own version is passed, so it takes the path for writing its present layout.
        object.Serialize(&recorder, object.GetSerializationVersion());
    } catch (const Tw::CException&) {
        // The tree takes one value of a name per block (an offer writes its
        // amount twice); the tables reached before stay recorded.
    }
    // Also reached after a caught exception, with the tables noted up to then.
    return recorder.Tables;
}

// The differences between a member table and the record; empty when equal.
std::string Differences(const Tw::SMemberDescriptor* table, const SRecord& record) {
    // The table's entries in order, without its leading element and its end marker. They point
    // into the table itself, nothing is copied.
    std::vector<const Tw::SMemberDescriptor*> entries;
    // Starts at table + 1 because the element at index 0 is not treated as a member, and stops at
    // the end marker. The table has to have that marker, as there is no other bound to this walk.
    for (const Tw::SMemberDescriptor* e = table + 1; e->kind != Tw::MemberKindEnd; ++e) entries.push_back(e);
    std::string out;
    // Index of the first entry that is the class's own member: 1 behind a base-class entry,
    // otherwise 0. When an expected base entry is missing it stays 0, so the members are still
    // compared from the start of the table.
    size_t first = 0;
    if (record.HasBase) {
        if (entries.empty() || entries[0]->kind != Tw::MemberKindBaseClass)
            out += "no base-class entry first; ";
        else
            first = 1;
    }
    // The subtraction cannot wrap below zero, since first becomes 1 only when there is at least
    // one entry. EGL::CStockBehaviorProps has to have 5 entries, base included: 5 - 1 = 4 members.
    // If its last one were gone, the text would read "has 3 members, wants 4; " and nothing more,
    // as the loop below ends after the three shared positions.
    if (entries.size() - first != record.Members.size()) {
        out += "has " + std::to_string(entries.size() - first) + " members, wants " +
               std::to_string(record.Members.size()) + "; ";
    }
    // Bounded by both lists, so a table that is too short is not read past its end. Surplus
    // entries are covered by the count above and are not named one by one.
    for (size_t i = 0; i < record.Members.size() && first + i < entries.size(); ++i) {
        const SRecordMember& want = record.Members[i];
        const Tw::SMemberDescriptor& have = *entries[first + i];
        // An entry may have a null name, from which a std::string must not be built; it is
        // compared as an empty name instead.
        const std::string name = have.name != nullptr ? have.name : "";
        // The checks form one chain because kind, flag and manager mean little once the name is
        // wrong. A member inserted in the middle therefore yields one name message for each
        // following position, not a pile of kind and flag messages.
        if (name != want.Name)
            out += "member " + std::to_string(i) + " is " + name + ", wants " + want.Name + "; ";
        else if (have.kind != KindCode(want.Kind))
            out += name + " has kind " + std::to_string(have.kind) + "; ";
        else if ((have.flags & Tw::SerializationFlagOptional) != want.Flags)
            out += name + " has the wrong flag; ";
        else if (want.Kind == K::ID && want.IDManagerKey != 0 && have.idManagerKey != want.IDManagerKey)
            out += name + " names another ID manager; ";
    }
    // Each finding ends in "; ", so several can be joined. Callers take an empty string as
    // agreement, so a new check has to add text when it fails.
    return out;
}

// The document a default-read object writes in the form (0 XML, 1 binary).
std::string Written(Tw::IObject& object, uint32_t mode) {
    // Lives on the stack and outlasts the writer, which gets just its address.
    Tw::CMemoryStream stream;
    {
        // The inner block destroys the writer before the stream's bytes are taken out below.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        // ReadInto opens its block with the same name and numbers; change the two together. The
        // object's version goes into the block here, and reading gets a version back from its own
        // BeginOfBlock.
        writer->BeginOfBlock("Record", 1, object.GetSerializationVersion(), 0);
        object.Serialize(writer.get(), object.GetSerializationVersion());
        writer->EndOfBlock();
        // Comes after the block is closed and before the stream is read, so that the document is
        // complete when it is copied.
        writer->Finish();
    }
    // Built from pointer and size, not from a terminated string, because a binary document may
    // contain zero bytes and would be cut off at the first one.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads a document made by Written into an existing object. There is no parameter for the form:
// the same call takes XML and binary. Errors arrive as Tw::CException, for instance when a
// required member is missing. Optional members absent from the document leave the object's values
// as they were, which the test of missing members depends on.
void ReadInto(Tw::IObject& object, const std::string& document) {
    // Held by a unique_ptr until the reader takes over, so the stream is freed if filling it
    // throws.
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(document.data(), static_cast<uint32_t>(document.size()));
    // Writing leaves the position behind the last byte; without going back to 0 the reader would
    // start at the end of the document.
    stream->SetPosition(0);
    // release() gives up ownership here, so from this call on the stream belongs to the reader and
    // must not be freed or used by this function.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    // The version that comes back, not the object's own, is passed to Serialize, so the object is
    // read by the layout the document states.
    const uint32_t version = reader->BeginOfBlock("Record", 1, object.GetSerializationVersion(), 0);
    object.Serialize(reader.get(), version);
    // Skipped when Serialize throws; the reader is then just destroyed while the exception travels
    // to the test.
    reader->EndOfBlock();
}

// Adds nothing to the sample world but a test suite name of its own. The world is needed because
// ID members and static IDs are resolved through the ID managers it fills from the sample data.
class RegistrationRecordsTest : public CSampleLogicWorld {};

// Checks identifier to name, name to identifier, and the identifier the finished object reports.
// The three together catch a class registered under another's number, a misspelled name, and an
// object that gives a different identifier than the one it was made by.
TEST_F(RegistrationRecordsTest, EachClassIsMadeByItsIdentifierAndKnowsItsName) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    for (const SRecord& record : Records()) {
        // A class with no identifier cannot be made by the factory; its layout is covered by the
        // table test if it has a carrier.
        if (record.ClassId == 0) continue;
        // The checks below are the same lines for all classes, so this adds the class name to the
        // message of a failure in this round.
        SCOPED_TRACE(record.Class);
        // A class on the list has to be unknown to the factory. As soon as it is registered this
        // fails, which keeps the list from going stale and hiding the class from the other tests.
        if (kNotBuilt.count(record.Class) != 0) {
            EXPECT_EQ(factory->GetClassName(record.ClassId), nullptr) << "built now: take it off the list";
            continue;
        }
        // The string comparison accepts a null pointer, so an unknown identifier is reported as a
        // failure and does not crash the test.
        EXPECT_STREQ(factory->GetClassName(record.ClassId), record.Class);
        EXPECT_EQ(factory->GetClassIDByName(record.Class), record.ClassId);
        std::unique_ptr<Tw::IObject> made = MakeObject(record.ClassId);
        // Ends the whole test, not just this round, since the next line uses the object. Records
        // further down are then not checked in that run.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassIdentifier(), record.ClassId);
    }
    // Two entries without a member table of their own here.
    EXPECT_STREQ(factory->GetClassName(0xD971B6D5u), "EGL::CStationaryFightBehavior");
    EXPECT_STREQ(factory->GetClassName(0x118BAA75u), "EGL::CFarmerBuildingProperties");
}

// The differences between the class's table and its record; empty when
// they agree.
std::string TableDifferences(const SRecord& record, uint32_t made) {
    // The swarm's slot hands the value of its table to the serializer as a
    // plain value (the layout of saved swarms): its table is compared as is.
    if (made == EGL::CSwarmEffectSlot::kClassId) return Differences(EGL::CSwarmEffectSlot::GetMemberTable(), record);
    // Stays alive until the function returns, as the table pointers collected from it are used up
    // to the last line.
    std::unique_ptr<Tw::IObject> object = MakeObject(made);
    // This text and the next one count as differences. A class that cannot be made or hands over
    // no table therefore fails the test and is not mistaken for one that agrees.
    if (object == nullptr) return "not made";
    const std::vector<Tw::SMemberDescriptor*> tables = TablesOf(*object);
    if (tables.empty()) return "writes no member table";
    // The class itself was made, so its own table is the first one recorded, ahead of those of its
    // parts. For the ranged effect ability that is the table with SecondsLeft, and the table of
    // its base is not considered here.
    if (made == record.ClassId) return Differences(tables.front(), record);
    // Carried: one of the tables the carrier reaches is the record's.
    std::string seen;
    // Where the wanted table stands among the carrier's tables is not known, so all of them are
    // tried and the first full match settles it. The match goes by layout alone: names, order,
    // kinds, flags and managers.
    for (const Tw::SMemberDescriptor* table : tables) {
        const std::string differences = Differences(table, record);
        if (differences.empty()) return {};
        // Collects why each table did not fit, in brackets, so that a failure shows how near the
        // right one came.
        seen += "[" + differences + "] ";
    }
    // Not empty at this point: there was at least one table, and each one tried added its
    // bracketed text.
    return seen;
}

// Compares every record that has an identifier or a carrier. Differences are reported class by
// class and the loop goes on, so one run shows all layouts that have drifted.
TEST_F(RegistrationRecordsTest, EachMemberTableNamesItsMembersInOrder) {
    // Counts the comparisons actually made, for the check after the loop.
    size_t checked = 0;
    for (const SRecord& record : Records()) {
        SCOPED_TRACE(record.Class);
        uint32_t made = record.ClassId;
        // A carrier takes precedence over the record's own identifier, so an entry in kCarriers
        // also redirects a class that could be made directly.
        for (const SCarrier& carrier : kCarriers) {
            // Turned into a std::string so that the text is compared; two const char pointers
            // would be compared by address.
            if (std::string(carrier.Class) == record.Class) made = carrier.CarrierId;
        }
        // Records with neither identifier nor carrier, such as SWeatherElement or
        // EGL::CTransition, are left out and do not count as checked.
        if (made == 0 || kNotBuilt.count(record.Class) != 0) continue;
        const std::string differences = TableDifferences(record, made);
        // Compared with "" and not tested with empty(), because the failure message then prints
        // the differences themselves.
        EXPECT_EQ(differences, "");
        ++checked;
    }
    // Guards against a test that passes because almost everything was skipped. With 40 comparisons
    // it fails, with 41 it passes.
    EXPECT_GT(checked, 40u) << "too few tables compared";
}

// Takes three objects per class and form: the first gives a document from default values, the
// second reads it and is written again, and the third reads that second document and has to write
// the very same bytes. XML and binary are tried separately, since they go through different
// writers.
TEST_F(RegistrationRecordsTest, ADefaultObjectReadsBackInXmlAndBinary) {
    for (const SRecord& record : Records()) {
        if (record.ClassId == 0 || kNotBuilt.count(record.Class) != 0) continue;
        SCOPED_TRACE(record.Class);
        // 0 writes XML and 1 binary, as Written expects. The number is added to the messages to
        // tell which form failed.
        for (uint32_t mode : {0u, 1u}) {
            std::unique_ptr<Tw::IObject> first = MakeObject(record.ClassId);
            ASSERT_NE(first, nullptr);
            // Building props derive a value or two when read (height
            // locking of buildings that flatten): a file written after one
            // read is the one that must read back unchanged.
            std::unique_ptr<Tw::IObject> second = MakeObject(record.ClassId);
            // An exception while reading ends the test at this class; the trace names it and the
            // message shows the form.
            ASSERT_NO_THROW(ReadInto(*second, Written(*first, mode))) << mode;
            const std::string written = Written(*second, mode);
            // A fresh object, not the second one again. Values that the first read changed are
            // then absent from it and have to come through the document to appear in its output.
            std::unique_ptr<Tw::IObject> third = MakeObject(record.ClassId);
            ASSERT_NO_THROW(ReadInto(*third, written)) << mode;
            EXPECT_EQ(Written(*third, mode), written) << mode;
        }
    }
}

// The swarm's slot, made by the factory, stores its targets and their flags
// ahead of its member table, as saved swarms hold them, and reads them back
// in both forms.
TEST_F(RegistrationRecordsTest, TheSwarmSlotKeepsItsTargetsFlagsAndModifier) {
    // Made through the factory and not with a constructor, so the registration of the slot is
    // exercised along with its layout.
    std::unique_ptr<Tw::IObject> made = MakeObject(EGL::CSwarmEffectSlot::kClassId);
    // Gives null both when nothing was made and when the object is of another class, so the one
    // check below covers both cases.
    auto* slot = dynamic_cast<EGL::CSwarmEffectSlot*>(made.get());
    ASSERT_NE(slot, nullptr);
    // Two targets and two flags, with values that differ from each other, so that a swapped order
    // or a lost element shows. The numbers here and the modifier 2.5 have exact binary fractions,
    // which lets the test compare the floats for equality after a trip through text.
    slot->Targets = {EGL::C2DVector(100.0f, 200.0f), EGL::C2DVector(-5.5f, 7.0f)};
    slot->UseSpeedModifierForTargets = {false, true};
    slot->SpeedModifier = 2.5f;
    const std::string xml = Written(*slot, 0);
    // Searched without the closing bracket, so the tag is found whatever follows its name.
    const size_t targets = xml.find("<Targets");
    const size_t flags = xml.find("<UseSpeedModifierForTargets");
    // The full tag is searched. It cannot hit the flags element by mistake, as that one begins
    // with "<Use".
    const size_t modifier = xml.find("<SpeedModifier>");
    // Only this position needs a check of its own. A search that fails gives the largest size_t,
    // so missing targets or flags break one of the comparisons below, whereas a missing modifier
    // would let "flags < modifier" pass.
    ASSERT_NE(modifier, std::string::npos) << xml;
    EXPECT_LT(targets, flags) << xml;
    EXPECT_LT(flags, modifier) << xml;
    // The order was checked on the XML text alone; here both forms have to bring the values back
    // into a new object.
    for (uint32_t mode : {0u, 1u}) {
        std::unique_ptr<Tw::IObject> read = MakeObject(EGL::CSwarmEffectSlot::kClassId);
        auto* back = dynamic_cast<EGL::CSwarmEffectSlot*>(read.get());
        ReadInto(*back, Written(*slot, mode));
        EXPECT_EQ(back->Targets, slot->Targets) << mode;
        EXPECT_EQ(back->UseSpeedModifierForTargets, slot->UseSpeedModifierForTargets) << mode;
        EXPECT_EQ(back->SpeedModifier, 2.5f) << mode;
    }
}

// An offer writes its amount first and last, and reads it twice: a file
// with both reads back with its amount.
TEST_F(RegistrationRecordsTest, AnOfferWritesAndReadsItsAmountTwice) {
    // The identifier of EGL::COffer from the records, where Amount is listed as the first and the
    // last of five members.
    std::unique_ptr<Tw::IObject> offer = MakeObject(0x1079FB13u);
    ASSERT_NE(offer, nullptr);
    const std::string xml = Written(*offer, 0);
    std::vector<size_t> found;
    // Collects the position of every such tag. The closing bracket in the search text keeps
    // AmountLimit out, and going on from at + 1 avoids finding the same place again.
    for (size_t at = xml.find("<Amount>"); at != std::string::npos; at = xml.find("<Amount>", at + 1))
        found.push_back(at);
    // Has to stop the test on failure, because found[1] is used right below.
    ASSERT_EQ(found.size(), 2u) << xml;
    EXPECT_LT(xml.find("<AmountLimit>"), found[1]) << "the second comes last";
    std::string changed = xml;
    // Goes from the back to the front because a replacement may change the length of the text. If
    // the value were -1, "<Amount>-1" with 10 characters would become "<Amount>7" with 9 and move
    // everything behind it. The positions come from the unchanged xml, and those further ahead
    // stay valid this way.
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        changed.replace(*at, xml.find("</Amount>", *at) - *at, "<Amount>7");
    }
    // In round 0 the edited XML is read once more; in round 1 the second object reads the binary
    // document.
    for (uint32_t mode : {0u, 1u}) {
        std::unique_ptr<Tw::IObject> read = MakeObject(0x1079FB13u);
        ReadInto(*read, changed);
        // A binary document cannot be edited as text here, so the 7 gets into it by reading the
        // edited XML first and writing that object in binary.
        const std::string binary = Written(*read, 1);
        std::unique_ptr<Tw::IObject> again = MakeObject(0x1079FB13u);
        ReadInto(*again, mode == 0 ? changed : binary);
        // Written as XML in both rounds, so the result can be searched for the same text whichever
        // form was read.
        const std::string text = Written(*again, 0);
        size_t sevens = 0;
        // Counts complete elements with the value 7. Both have to be there: 1 would mean that one
        // of the two places lost the value, 0 that it did not arrive at all.
        for (size_t at = text.find("<Amount>7</Amount>"); at != std::string::npos;
             at = text.find("<Amount>7</Amount>", at + 1)) {
            ++sevens;
        }
        EXPECT_EQ(sevens, 2u) << mode << text;
    }
}

// A member with flag 0 must be in an XML file; one with flag 1 may be missing.
TEST_F(RegistrationRecordsTest, RequiredAndOptionalMembersInXml) {
    // The identifier of EGL::CTheatreBehaviorProps. In its record PlayDurationInSeconds has flag 0
    // and LeaveTL has flag 1, so one class serves both halves of the test.
    const uint32_t theatreProps = 0x54F1CDE5u;
    std::unique_ptr<Tw::IObject> props = MakeObject(theatreProps);
    ASSERT_NE(props, nullptr);
    std::string xml = Written(*props, 0);
    const size_t begin = xml.find("<PlayDurationInSeconds>");
    ASSERT_NE(begin, std::string::npos) << xml;
    // The position just behind the closing tag, so that the erasure below takes out the whole
    // element and leaves well-formed XML.
    const size_t end = xml.find("</PlayDurationInSeconds>") + std::string("</PlayDurationInSeconds>").size();
    std::string without = xml;
    without.erase(begin, end - begin);
    std::unique_ptr<Tw::IObject> missing = MakeObject(theatreProps);
    try {
        ReadInto(*missing, without);
        // Reached only when reading did not throw, which is the failure case here.
        ADD_FAILURE() << "a missing required member was accepted";
    } catch (const Tw::CException& error) {
        // The message has to name the member; an exception about something else in the document
        // does not pass.
        EXPECT_NE(std::string(error.what()).find("PlayDurationInSeconds"), std::string::npos) << error.what();
    }
    // Searched without a closing bracket, since the element may be written empty as "<LeaveTL/>"
    // or with a value.
    const size_t leave = xml.find("<LeaveTL");
    ASSERT_NE(leave, std::string::npos) << xml;
    std::string optional = xml;
    // Removes the text from the tag to the end of its line and keeps the line break. This takes
    // the element to stand on one line. The copy comes from the full document, so the required
    // member is present this time.
    optional.erase(leave, xml.find('\n', leave) - leave);
    std::unique_ptr<Tw::IObject> kept = MakeObject(theatreProps);
    EXPECT_NO_THROW(ReadInto(*kept, optional));
}

// The nature classes' required and optional members as a reader of XML
// data meets them: a document written from a default object, less one
// element, is read into an object.  A required member that is missing
// fails with "Element not found"; a missing optional one keeps the value
// the object had (one given to it by an earlier read).
struct SMissing {
    // A label for the trace only. The object is made from ClassId, so this need not be a class
    // name.
    const char* Class;
    uint32_t ClassId;
    // The member's name in XML. It goes into a regular expression as it stands, so it has to
    // consist of plain letters and digits.
    const char* Element;
    // Required: nullptr.  Optional: a value other than the default, which
    // the object is given before the element goes missing.
    const char* Kept;
};

// The element may belong to a base part of the class: SecondsCharged is read by the ranged
// ability, yet its member is listed under EGL::CHeroAbility. Values for ID members are names and
// have to exist in the sample data, as A_Deer does for CarcassType.
constexpr SMissing kMissing[] = {
    {"carnivore props", 0xC9A642A5u, "HuntTaskList", nullptr},
    {"carnivore props", 0xC9A642A5u, "TakeDownPreyDistance", nullptr},
    {"carnivore props", 0xC9A642A5u, "SecondaryHuntableValue", "0.5"},
    {"carnivore props", 0xC9A642A5u, "SecondaryHuntableCategory1", "HuntableMeat"},
    {"herbivore props", 0x7704ABA5u, "RequiredResourceType", nullptr},
    {"herbivore props", 0x7704ABA5u, "DefaultTerritorySize", nullptr},
    {"herbivore props", 0x7704ABA5u, "Migrates", "false"},
    // The spawner's props: its own range and the rate engine's part.
    {"spawner props", 0x7B75138Du, "SpawnRange", nullptr},
    {"spawner props", 0x7B75138Du, "MaxSpawnCapacity", nullptr},
    {"spawner props", 0x7B75138Du, "MinScale", "3"},
    {"refill behavior", 0x074234EDu, "CurrentSpawn", nullptr},
    // Saved states of the animals and knights read what they find.
    {"pack", 0xC4DA4B55u, "OldMinWalkDistance", "250"},
    {"pack", 0xC4DA4B55u, "CarcassType", "A_Deer"},
    {"herd", 0xF0EB4745u, "SecondsToNextMigrationCheck", "12"},
    {"hero", 0xFCB04BADu, "ResurrectionTimePassed", "700"},
    {"ranged ability", 0xF622BC1Du, "SecondsCharged", "9"},
    {"ranged ability", 0xF622BC1Du, "SecondsLeft", "4"},
};

// Each row takes one of two ways. Without a Kept value, reading has to fail with a message that
// names the element. With one, the object first reads a document holding that value, then a
// document without the element, and has to write the same as before the second read.
TEST_F(RegistrationRecordsTest, AMissingRequiredMemberFailsAndAMissingOptionalOneKeepsItsValue) {
    for (const SMissing& missing : kMissing) {
        SCOPED_TRACE(std::string(missing.Class) + " without " + missing.Element);
        std::unique_ptr<Tw::IObject> written = MakeObject(missing.ClassId);
        ASSERT_NE(written, nullptr);
        const std::string whole = Written(*written, 0);
        const std::string name = missing.Element;
        // Matches an empty element or one with plain text, such as "<MinScale/>" or
        // "<MinScale>1</MinScale>". An element with children does not match, because the text may
        // not contain "<". The bracket right after the name keeps longer names that begin alike
        // from matching.
        const std::regex element("<" + name + "(/>|>[^<]*</" + name + ">)");
        // If the element were not found, the replacements below would change nothing and the test
        // would read a complete document.
        ASSERT_TRUE(std::regex_search(whole, element)) << "the document names the element";
        // Takes out the first match only, so the document lacks exactly one element and the
        // outcome can be put down to it.
        const std::string less = std::regex_replace(whole, element, "", std::regex_constants::format_first_only);
        std::unique_ptr<Tw::IObject> read = MakeObject(missing.ClassId);
        // The required case: the object is not looked at after the failed read, just the error.
        if (missing.Kept == nullptr) {
            try {
                ReadInto(*read, less);
                ADD_FAILURE() << "read without the element";
            } catch (const Tw::CException& e) {
                const std::string message = e.GetMessage().c_str();
                // The name is part of the expected text, so an error about a different missing
                // element, which would mean the wrong thing was cut out, does not pass.
                EXPECT_NE(message.find("Element not found: " + name), std::string::npos) << message;
            }
            continue;
        }
        // For SecondaryHuntableValue this gives
        // "<SecondaryHuntableValue>0.5</SecondaryHuntableValue>". The text is used as a
        // replacement pattern, in which "$" has a special meaning, so a Kept value must not
        // contain one.
        const std::string given = "<" + name + ">" + missing.Kept + "</" + name + ">";
        // The first read, which gives the object a value that differs from its default.
        ASSERT_NO_THROW(ReadInto(
            *read, std::regex_replace(whole, element, given, std::regex_constants::format_first_only)));
        // The state to be kept, taken as a whole document, so that the comparison at the end
        // covers the other members as well.
        const std::string before = Written(*read, 0);
        // Without this the test could pass for no reason: if Kept were equal to the default, an
        // object that falls back to its default would look the same as one that keeps its value.
        ASSERT_NE(before, whole) << "the value was taken";
        // Goes into the same object on purpose. A new one would hold the default and could not
        // show whether the earlier value survives.
        ASSERT_NO_THROW(ReadInto(*read, less));
        EXPECT_EQ(Written(*read, 0), before);
    }
}

// The static entry of the name on the class's list; null when none.
template <class TStatic>
const EGL::CStaticEntry* StaticEntry(const char* name) {
    // Follows the chain of entries that belongs to TStatic. The entry returned is part of that
    // list, so the caller must not free it.
    for (EGL::CStaticEntry* entry = TStatic::GetList().GetHead(); entry != nullptr; entry = entry->GetNext()) {
        // Compared by content and case, and the first entry of that name is returned.
        if (std::string(entry->GetName().c_str()) == name) return entry;
    }
    return nullptr;
}

// The names the civil classes look up are on their lists and, once the
// sample data is read, name its entries; the needs and the knights'
// abilities have their fixed numbers.
TEST_F(RegistrationRecordsTest, StaticIDsOfTheCivilAndKnightClasses) {
    for (const char* name : {"X_TheatreEntertainment", "U_Marketer", "U_GoldCart", "U_ResourceMerchant", "B_Marketslot",
                             "B_Theatre", "B_TableBeer"}) {
        const EGL::CStaticEntry* entry = StaticEntry<EGL::CStaticEntityTypeID>(name);
        // Stops the test, because the entry is used in the next lines.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->GetID(), TypeOf(name)) << name;
        // Needed next to the comparison above: if the name were unknown on both sides and both
        // gave 0, the two would still be equal.
        EXPECT_NE(entry->GetID(), 0u) << name;
    }
    // The same key that the good type members carry in the records, for example GoodType of the
    // bee hive.
    const Tw::CIDManager* goods = Tw::GetIDManagerByKey(0xD9EDD2FDu);
    ASSERT_NE(goods, nullptr);
    for (const char* name :
         {"G_Gold", "G_Water", "G_Gems", "G_Carcass", "G_Wood", "G_HoneyComb", "G_Stone", "G_Iron", "G_RawFish"}) {
        const EGL::CStaticEntry* entry = StaticEntry<EGL::CStaticGoodTypeID>(name);
        ASSERT_NE(entry, nullptr) << name;
        // Shows that the static entry was resolved against the goods that were read: it has to
        // hold the number the manager gives for that name.
        EXPECT_EQ(entry->GetID(), goods->GetIDByName(name)) << name;
        EXPECT_NE(entry->GetID(), 0u) << name;
    }
    for (const char* name : {"TL_LEAVE_BUILDING", "TL_WORKER_EXTINGUISH_FIRE_GO_TO_ALARM_BUILDING",
                             "TL_WORKER_REPAIR_ALARM_GO_TO_ALARM_BUILDING", "TL_SPOUSE_DURING_KIDNAPPING",
                             "TL_NPC_INTERACTION", "TL_OBJECT_INTERACTION"}) {
        const EGL::CStaticEntry* entry = StaticEntry<EGL::CStaticTaskListID>(name);
        ASSERT_NE(entry, nullptr) << name;
        // For the task lists a number other than 0 is enough; it is not compared with their
        // manager.
        EXPECT_NE(entry->GetID(), 0u) << name;
    }
    // Checked for null first, since the next line looks the entry up again and uses it at once.
    ASSERT_NE(StaticEntry<EGL::CStaticGoodCategoryID>("GC_Animal"), nullptr);
    EXPECT_NE(StaticEntry<EGL::CStaticGoodCategoryID>("GC_Animal")->GetID(), 0u);

    // The order is the expectation: the name at index n - 1 has to have the number n.
    // NeedNutrition is 1 and NeedProsperity is 8, so a name must not be moved or inserted in the
    // middle.
    const char* const needs[] = {"NeedNutrition", "NeedHygiene",  "NeedEntertainment", "NeedWealth",
                                 "NeedSecurity",  "NeedClothing", "NeedMedicine",      "NeedProsperity"};
    // Counts from 1 because the expected numbers do. The bound is written out and has to follow
    // the length of the array above.
    for (uint32_t n = 1; n <= 8; ++n) {
        const EGL::CStaticEntry* entry = StaticEntry<EGL::CStaticNeedID>(needs[n - 1]);
        ASSERT_NE(entry, nullptr) << needs[n - 1];
        EXPECT_EQ(entry->GetID(), n) << needs[n - 1];
    }
    // Ordered like the needs, by number: AbilityBard is 1, AbilityHeal is 19, AbilityFood is 22
    // and AbilityTribute is 24.
    const char* const abilities[] = {"AbilityBard",
                                     "AbilitySendHawk",
                                     "AbilityPlaceBomb",
                                     "AbilityBuildCannon",
                                     "AbilitySummon",
                                     "AbilityCamouflage",
                                     "AbilityRangedEffect",
                                     "AbilityCircularAttack",
                                     "AbilityInflictFear",
                                     "AbilityConvertBuildings",
                                     "AbilityConvertSettlers",
                                     "AbilityScoutBinoculars",
                                     "AbilityScoutTorches",
                                     "AbilityScoutFindResources",
                                     "AbilitySniper",
                                     "AbilityShuriken",
                                     "AbilityPlaceKeg",
                                     "AbilityMotivateWorkers",
                                     "AbilityHeal",
                                     "AbilityPlunder",
                                     "AbilityTorch",
                                     "AbilityFood",
                                     "AbilityConvert",
                                     "AbilityTribute"};
    // The key under which the record of the misc ability's props lists its Ability member.
    const Tw::CIDManager* heroAbilities = Tw::GetIDManagerByKey(0xC8B72CBDu);
    ASSERT_NE(heroAbilities, nullptr);
    for (uint32_t n = 1; n <= 24; ++n) {
        // Here the number is taken from the ID manager, not from the static entry as with the
        // needs. A name missing from the manager shows up as a wrong number.
        EXPECT_EQ(heroAbilities->GetIDByName(abilities[n - 1]), n) << abilities[n - 1];
        // Only the presence on the static list is checked; the entry's own number is not compared.
        ASSERT_NE(StaticEntry<EGL::CStaticHeroAbilityID>(abilities[n - 1]), nullptr) << abilities[n - 1];
    }
}

}  // namespace
}  // namespace GGlue::SampleData
