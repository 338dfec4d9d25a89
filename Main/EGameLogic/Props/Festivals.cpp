/*
 * Moves festival settings between a serializer and memory and answers lookups by index or upgrade
 * level. CFestivalsProperties is the root: its Serialize handles the shared values through a
 * member table and then one block per festival, and each festival does the same for its own values
 * and lists. The same Serialize methods serve both directions, and the list helpers ask the
 * serializer which one is running. The lookups do not fail on a large index but fall back to a
 * default object, a default number or the last entry. They return references into the lists, which
 * a later read empties, so such references must not be kept across a reload.
 */
#include "EGameLogic/Props/Festivals.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// The effect key has the same value as kEffectTypesIDManagerKey in EntityProps.h, so a change to
// one needs the same change to the other.
constexpr uint32_t kFestivalsEntityTypesKey = 0x68D5322Du;
constexpr uint32_t kFestivalsEffectTypesKey = 0x94849E7Du;
constexpr uint32_t kFestivalsOptional = Tw::SerializationFlagOptional;

// Each class is registered under the same kClassId that its GetClassIdentifier returns.
// CGoodAmounts is used as a member and list element here but is not registered with them.
TW_REGISTER_CLASS(CBachlorette, CBachlorette::kClassId);
TW_REGISTER_CLASS(CFestivalTable, CFestivalTable::kClassId);
TW_REGISTER_CLASS(CFestivalEffect, CFestivalEffect::kClassId);
TW_REGISTER_CLASS(CFestivalDecor, CFestivalDecor::kClassId);
TW_REGISTER_CLASS(CFestivalProperties, CFestivalProperties::kClassId);
TW_REGISTER_CLASS(CFestivalsProperties, CFestivalsProperties::kClassId);

// An optional collection of blocks, each an element of the list; reading
// empties the list first and appends in file order.
template <class T>
void SerializeBlockList(Tw::ISerializer* serializer, std::vector<T>& list, const char* collection,
                        const char* item) {
    // The directions differ in where the count comes from: reading gets it from BeginOfCollection,
    // writing passes it in.
    if (serializer->IsReading()) {
        list.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kFestivalsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh element for each block, so that nothing read for one entry carries over into
            // the next.
            T element;
            // The version comes from the block and is handed on to the element; the element types
            // used in this file ignore it.
            const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
            element.Serialize(serializer, version);
            serializer->EndOfBlock();
            // The element is finished once its block is closed, so it can be moved, which spares
            // copying the nested lists of a CFestivalProperties.
            list.push_back(std::move(element));
        }
        // Also reached when count is 0, so that each begin keeps its matching end.
        serializer->EndOfCollection();
        return;
    }
    // The count is given before the first block and must equal the number of blocks the loop
    // writes. An empty list still opens and closes the collection, with count 0.
    serializer->BeginOfCollection(collection, static_cast<uint32_t>(list.size()), kFestivalsOptional);
    for (T& element : list) {
        const uint32_t version = serializer->BeginOfBlock(item, 1, 1, 0);
        element.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// Counterpart of SerializeBlockList for plain numbers, which have no Serialize of their own: each
// limit is a single named value with no block around it. The position in the list is the upgrade
// level, so the order must be kept.
void SerializeParticipantLimits(Tw::ISerializer* serializer, std::vector<uint32_t>& limits) {
    if (serializer->IsReading()) {
        limits.clear();
        const uint32_t count = serializer->BeginOfCollection("ParticipantLimits", 0, kFestivalsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            // Starts at 0, so an entry that the call leaves untouched still takes its place and
            // later limits keep their level.
            uint32_t limit = 0;
            serializer->SerializeUInt32(limit, "ParticipantLimit", 0);
            limits.push_back(limit);
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection("ParticipantLimits", static_cast<uint32_t>(limits.size()), kFestivalsOptional);
    for (uint32_t& limit : limits) serializer->SerializeUInt32(limit, "ParticipantLimit", 0);
    serializer->EndOfCollection();
}

}  // namespace

// The table is a function-local static, built on the first call and then shared by every instance.
// It holds member offsets rather than addresses, which is why each call passes this.
void CBachlorette::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBachlorette, EntityType), kFestivalsEntityTypesKey,
                                   "EntityType", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CBachlorette, Probability), "Probability", kFestivalsOptional);
    });
    table.Serialize(serializer, this);
}

// The descriptors stand in a different order from the fields in the class. The offsets link the
// two, so moving a field in the class needs no change here.
void CFestivalTable::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalTable, EntityType), kFestivalsEntityTypesKey,
                                   "EntityType", kFestivalsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalTable, EffectOnCreation), kFestivalsEffectTypesKey,
                                   "EffectOnCreation", kFestivalsOptional);
        // CGoodAmounts opens a collection without a name, so the name that tells these goods apart
        // is the one given here.
        Tw::InitMemberDescMemberObject<CGoodAmounts>(b.Next(), TW_MEMBER_OFFSET(CFestivalTable, OfferedGoods),
                                                     "OfferedGoods", kFestivalsOptional);
    });
    table.Serialize(serializer, this);
}

void CFestivalEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalEffect, EffectType), kFestivalsEffectTypesKey,
                                   "EffectType", kFestivalsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CFestivalEffect, Offset), "Offset", kFestivalsOptional);
    });
    table.Serialize(serializer, this);
}

void CFestivalDecor::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalDecor, EffectOnCreation), kFestivalsEffectTypesKey,
                                   "EffectOnCreation", kFestivalsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalDecor, EffectOnDestruction),
                                   kFestivalsEffectTypesKey, "EffectOnDestruction", kFestivalsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFestivalDecor, EntityType), kFestivalsEntityTypesKey,
                                   "EntityType", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalDecor, Orientation), "Orientation", kFestivalsOptional);
        // Position is an object with its own serialization, so its descriptor names the type
        // C2DVector, unlike the plain float above.
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CFestivalDecor, Position), "Position",
                                                  kFestivalsOptional);
    });
    table.Serialize(serializer, this);
}

void CFestivalProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalProperties, BachloretteToBachlorRatio),
                                "BachloretteToBachlorRatio", kFestivalsOptional);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CFestivalProperties, DurationInSeconds),
                                 "DurationInSeconds", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(),
                                TW_MEMBER_OFFSET(CFestivalProperties, TurnBachloretteIntoSpouseProbability),
                                "TurnBachloretteIntoSpouseProbability", kFestivalsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CFestivalProperties, IgnoresFestivalInterval),
                               "IgnoresFestivalInterval", kFestivalsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CFestivalProperties, CostDependsOnCitySettlers),
                               "CostDependsOnCitySettlers", kFestivalsOptional);
    });
    // Single values go through the table, while the lists have a variable length and follow one by
    // one. Reading and writing run these same calls, which keeps their order identical.
    table.Serialize(serializer, this);
    SerializeBlockList(serializer, Bachlorettes, "Bachlorettes", "Bachlorette");
    SerializeBlockList(serializer, Tables, "Tables", "Table");
    SerializeBlockList(serializer, Effects, "Effects", "Effect");
    SerializeBlockList(serializer, Decors, "Decors", "Decor");
    SerializeParticipantLimits(serializer, ParticipantLimits);
    // Each "Cost" block holds one whole CGoodAmounts, that is a nameless collection of
    // "GoodAmount" blocks. The first block is the price of level 0.
    SerializeBlockList(serializer, Costs, "Costs", "Cost");
}

// With three entries, index 2 gives the last one and index 3 the default, whose EntityType and
// Probability are 0. The default is const and static, so callers share it and the reference stays
// valid.
const CBachlorette& CFestivalProperties::GetBachlorette(uint32_t index) const {
    static const CBachlorette s_Default;
    return index < Bachlorettes.size() ? Bachlorettes[index] : s_Default;
}

const CFestivalTable& CFestivalProperties::GetTable(uint32_t index) const {
    static const CFestivalTable s_Default;
    return index < Tables.size() ? Tables[index] : s_Default;
}

// A caller cannot tell the default from a listed effect whose type and offset are both 0; compare
// the index with Effects.size() where that matters.
const CFestivalEffect& CFestivalProperties::GetEffect(uint32_t index) const {
    static const CFestivalEffect s_Default;
    return index < Effects.size() ? Effects[index] : s_Default;
}

const CFestivalDecor& CFestivalProperties::GetDecor(uint32_t index) const {
    static const CFestivalDecor s_Default;
    return index < Decors.size() ? Decors[index] : s_Default;
}

// With two entries, levels 0 and 1 get their own costs and level 5 gets those of level 1. The
// empty check has to come first, because back() on an empty vector is undefined.
const CGoodAmounts& CFestivalProperties::GetCostsForUpgradeLevel(uint32_t level) const {
    static const CGoodAmounts s_Empty;
    if (Costs.empty()) return s_Empty;
    return level < Costs.size() ? Costs[level] : Costs.back();
}

// With limits 10, 20 and 30, level 1 gives 20 and level 7 gives 30. The default applies only to an
// empty list; a listed 0 is returned as 0.
uint32_t CFestivalProperties::GetParticipantLimit(uint32_t level) const {
    if (ParticipantLimits.empty()) return kDefaultParticipantLimit;
    return level < ParticipantLimits.size() ? ParticipantLimits[level] : ParticipantLimits.back();
}

void CFestivalsProperties::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, FestivalIntervalInMonths),
                                 "FestivalIntervalInMonths", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, MinimalBachloretteDistance),
                                "MinimalBachloretteDistance", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, BachloretteWobbleDistance),
                                "BachloretteWobbleDistance", kFestivalsOptional);
        Tw::InitMemberDescUInt32(b.Next(),
                                 TW_MEMBER_OFFSET(CFestivalsProperties, MinNumberOfSpectatorsPerEntertainer),
                                 "MinNumberOfSpectatorsPerEntertainer", kFestivalsOptional);
        Tw::InitMemberDescUInt32(b.Next(),
                                 TW_MEMBER_OFFSET(CFestivalsProperties, MaxNumberOfSpectatorsPerEntertainer),
                                 "MaxNumberOfSpectatorsPerEntertainer", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, EntertainerKeepOutRange),
                                "EntertainerKeepOutRange", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, DancingCoupleKeepOutRange),
                                "DancingCoupleKeepOutRange", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, TableKeepOutRange),
                                "TableKeepOutRange", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, FestivalRadius), "FestivalRadius",
                                kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, SpeakerKeepOutRange),
                                "SpeakerKeepOutRange", kFestivalsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, FestivalAlmostOverFactor),
                                "FestivalAlmostOverFactor", kFestivalsOptional);
        // The descriptor kind has to match the declared type of the field: this one is int32_t,
        // while the spectator counts above are uint32_t.
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CFestivalsProperties, GoldPerCitySettler),
                                "GoldPerCitySettler", kFestivalsOptional);
    });
    table.Serialize(serializer, this);
    // Each "Festival" block runs CFestivalProperties::Serialize, which uses the same helper again
    // for its own lists, so collections nest inside blocks.
    SerializeBlockList(serializer, Festivals, "Festivals", "Festival");
}

// The default festival has empty lists, so its own lookups fall back too: beyond the list,
// GetFestival(index).GetParticipantLimit(0) gives 10.
const CFestivalProperties& CFestivalsProperties::GetFestival(uint32_t index) const {
    static const CFestivalProperties s_Default;
    return index < Festivals.size() ? Festivals[index] : s_Default;
}

}  // namespace EGL
