/*
 * Loads animation sets from one XML file per set ID and picks animations from them by weighted
 * draw. LoadAll fills a table indexed by ID, and CAnimCategory::Serialize reads each category and
 * derives the flags and total the pick relies on. A pick sums the ranks open to the player, draws
 * one number and lets PickAnimation walk the entries with it. The source of city reputation is a
 * replaceable function pointer shared by every category. GetAnimSet and the category lookups
 * return pointers into the table, so they must not be kept across another LoadAll.
 */
#include "EGameLogic/AnimSets/AnimationSets.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Core/RandomSource.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/System/MessageTracer.h"

namespace EGL {
namespace {

constexpr const char* kGetRandomAnimCaller = "unsigned int __thiscall EGL::CAnimCategory::GetRandomAnim(int)const ";
constexpr const char* kGetRandomAnimWithCityReputationCaller =
    "unsigned int __thiscall EGL::CAnimCategory::GetRandomAnimWithCityReputation(int)const ";
constexpr uint32_t kAnimSetOpt = Tw::SerializationFlagOptional;
// A set file with more entries than this is refused rather than read.
constexpr uint32_t kMaxAnimSetEntries = 65536;

// Leaves reputation untouched when it returns false, which happens as soon as the logic, its
// players or the player's status is absent.
bool LogicCityReputation(int32_t player, float& reputation) {
    const CGameLogic* logic = CGameLogic::Get();
    const CPlayerManager* players = logic != nullptr ? logic->GetPlayers() : nullptr;
    const CPlayerStatus* status = players != nullptr ? players->GetPlayerStatus(player) : nullptr;
    if (status == nullptr) return false;
    reputation = status->GetCityReputation();
    return true;
}

// Never null, because SetCityReputationSource swaps null for the default; the caller therefore
// calls it without a test.
CityReputationSource g_CityReputationSource = &LogicCityReputation;

// Both members have flags 0, so a category without Name or Animation fails to load. The table is
// built on the first call and shared afterwards.
Tw::CMemberTable& AnimCategoryTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CAnimCategory, Name), CAnimCategory::kAnimCategoriesKey,
                                   "Name", 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CAnimCategory, Animation), CAnimCategory::kAnimationsKey,
                                   "Animation", 0);
    });
    return table;
}

Tw::CMemberTable& RandomAnimTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SRandomAnim, Animation), CAnimCategory::kAnimationsKey,
                                   "Animation", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SRandomAnim, Rank), "Rank", kAnimSetOpt);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(SRandomAnim, MinCityReputationIndex),
                                 "MinCityReputationIndex", kAnimSetOpt);
    });
    return table;
}

// The count is checked before the caller loops over it: 65536 entries pass, 65537 throw. The
// collection is left open, so the caller must end it.
uint32_t AnimSetCollection(Tw::ISerializer* serializer, const char* name, uint32_t flags) {
    const uint32_t count = serializer->BeginOfCollection(name, 0, flags);
    if (count > kMaxAnimSetEntries) {
        Tw::ThrowFormattedError("The animation set's collection \"%s\" holds %u entries, at most %u are allowed", name,
                                count, kMaxAnimSetEntries);
    }
    return count;
}

}  // namespace

// Returns the replaced source so that the caller can put it back later.
CityReputationSource SetCityReputationSource(CityReputationSource source) {
    CityReputationSource previous = g_CityReputationSource;
    g_CityReputationSource = source != nullptr ? source : &LogicCityReputation;
    return previous;
}

uint32_t GetCityReputationIndex(const std::vector<float>& thresholds, float rep) {
    uint32_t index = 0;
    for (float threshold : thresholds) {
        // Written as a negation because every comparison with NaN is false: a test for threshold >
        // rep would let a NaN threshold be counted. With thresholds 5 and 15, a reputation of 15
        // gives 2.
        if (!(threshold <= rep)) break;  // above it, or not comparable
        ++index;
    }
    return index;
}

void CAnimCategory::Serialize(Tw::ISerializer* serializer) {
    // The loop below appends and the totals accumulate, so an object that is read twice must start
    // from empty values.
    RandomAnims.clear();
    HasRandomAnims = false;
    UsesCityReputation = false;
    TotalRank = 0;
    AnimCategoryTable().Serialize(serializer, this);
    const uint32_t count = AnimSetCollection(serializer, "RandomAnims", kAnimSetOpt);
    for (uint32_t i = 0; i < count; ++i) {
        // A new entry per pass keeps the values of one element from carrying over into the next.
        SRandomAnim entry;
        serializer->BeginOfBlock("RandomAnim", 1, 1, 0);
        RandomAnimTable().Serialize(serializer, &entry);
        serializer->EndOfBlock();
        RandomAnims.push_back(entry);
    }
    serializer->EndOfCollection();
    HasRandomAnims = !RandomAnims.empty();
    for (const SRandomAnim& entry : RandomAnims) {
        if (entry.MinCityReputationIndex != 0) {
            // One gated entry is enough to send GetRandomAnim down the reputation path, which
            // makes its own sum and does not use TotalRank.
            UsesCityReputation = true;
        } else {
            TotalRank += entry.Rank;
        }
    }
}

// Each open entry owns as many values of r as its rank. With ranks 1, 0 and 3, r = 0 gives the
// first; r = 2 becomes 1 after the first entry and falls within the third. The entries skipped
// here must be those the caller left out of its sum, or the odds shift.
uint32_t CAnimCategory::PickAnimation(uint32_t r, uint32_t reputationIndex, bool gated) const {
    for (const SRandomAnim& entry : RandomAnims) {
        if (entry.Rank == 0 || (gated && entry.MinCityReputationIndex > reputationIndex)) continue;
        if (!gated && entry.MinCityReputationIndex != 0) continue;
        if (r < entry.Rank) return entry.Animation;
        r -= entry.Rank;
    }
    // Reached when r is not below the sum of the open ranks. The first entry is returned even if
    // its own rank is 0 or its gate is closed; the fixed animation serves only an empty list.
    return RandomAnims.empty() ? Animation : RandomAnims.front().Animation;
}

uint32_t CAnimCategory::GetRandomAnim(int32_t player) const {
    if (UsesCityReputation) return GetRandomAnimWithCityReputation(player);
    // A total of 0 (no rank open) still draws once; the walk then finds
    // nothing and answers the first animation.
    const uint32_t r = GetLogicRandom16(kGetRandomAnimCaller).Random(TotalRank);
    return PickAnimation(r, 0, false);
}

uint32_t CAnimCategory::GetRandomAnimWithCityReputation(int32_t player) const {
    Tw::CMessageTracer* tracer = Tw::GetMessageTracer();
    tracer->AddTraceRecord("GetRandomAnimWithCityReputation called for Player %d with AnimCategory ",
                           static_cast<uintptr_t>(player));
    const Tw::CIDManager* categories = Tw::GetIDManagerByKey(kAnimCategoriesKey);
    tracer->AddTraceText(categories != nullptr && categories->IsValidID(Name) ? categories->GetName(Name).c_str() : "");
    tracer->AddTraceRecord("\n");

    uint32_t index = 0;
    const CLogicProperties* properties = GetLogicPointers().LogicProperties;
    float reputation = 0.0f;
    // The range test comes before the call, so the source is only asked about players 1 to 8. For
    // other players index stays 0, which opens just the entries without a gate.
    if (properties != nullptr && player >= 1 && player <= 8 && g_CityReputationSource(player, reputation)) {
        index = GetCityReputationIndex(properties->GetCityReputationThresholds(), reputation);
    }
    // Summed on each call because the open entries depend on the player. With ranks 1, 2, 4 gated
    // at 0, 1, 2 and index 1 the sum is 3, and r = 2 picks the second entry.
    uint32_t sum = 0;
    for (const SRandomAnim& entry : RandomAnims) {
        if (entry.MinCityReputationIndex <= index) sum += entry.Rank;
    }
    const uint32_t r = GetLogicRandom16(kGetRandomAnimWithCityReputationCaller).Random(sum);
    return PickAnimation(r, index, true);
}

void CAnimationSets::LoadAll(const Tw::CIDManager* setNames, Tw::IFileSystem& fileSystem) {
    m_Sets.clear();
    const uint32_t count = setNames != nullptr ? setNames->GetNumberOfIDs() : 0;
    // Slot 0 exists even without names and keeps ID 0, which GetAnimSet treats as empty. Real sets
    // take slots 1 to count - 1.
    m_Sets.resize(count > 0 ? count : 1);
    for (uint32_t i = 1; i < count; ++i) {
        Tw::CStr path("Config\\AnimSets\\");
        // An ID without a name is not skipped: its path becomes "Config\AnimSets\.xml", and that
        // file has to exist.
        if (setNames->IsValidID(i)) path += setNames->GetName(i);
        path += ".xml";
        SAnimSet& set = m_Sets[i];
        set.ID = static_cast<int32_t>(i);
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false));
        reader->BeginOfBlock("AnimSet", 1, 1, 0);
        const uint32_t categories = AnimSetCollection(reader.get(), "Categories", 0);
        for (uint32_t c = 0; c < categories; ++c) {
            CAnimCategory category;
            reader->BeginOfBlock("Category", 1, 1, 0);
            category.Serialize(reader.get());
            reader->EndOfBlock();
            set.Categories.push_back(std::move(category));
        }
        reader->EndOfCollection();
        reader->EndOfBlock();
    }
}

const SAnimSet* CAnimationSets::GetAnimSet(uint32_t id) const {
    // The size test must come first, since it guards the index into m_Sets.
    if (id >= m_Sets.size() || m_Sets[id].ID == 0) return nullptr;
    return &m_Sets[id];
}

const CAnimCategory* CAnimationSets::FindCategory(const SAnimSet& set, uint32_t categoryId) {
    // If two categories share a name, the one read first wins.
    for (const CAnimCategory& category : set.Categories) {
        if (category.Name == categoryId) return &category;
    }
    return nullptr;
}

const CAnimCategory* CAnimationSets::GetFirstCategory(const SAnimSet& set) {
    return set.Categories.empty() ? nullptr : &set.Categories.front();
}

void CAnimationSets::CollectAnimations(const CAnimCategory& category, std::vector<uint32_t>& animations) {
    // The list is not cleared and duplicates are kept, so a caller can gather several categories
    // into one vector.
    if (category.Animation != 0) animations.push_back(category.Animation);
    for (const SRandomAnim& entry : category.RandomAnims) animations.push_back(entry.Animation);
}

}  // namespace EGL
