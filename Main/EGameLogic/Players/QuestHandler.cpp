/*
 * Keeps one player's quests in a list sorted by type and reports changes as net events when the
 * caller asks for it. Callers name a quest by its ID; Find walks the list, the change is made in
 * place, Sort runs if the type may have changed, and PostFeedback comes last. Serialize writes or
 * reads the whole list through two member tables, one for the handler and one for a single quest,
 * with a loop of its own for the done flags.
 */
#include "EGameLogic/Players/QuestHandler.h"

#include "EGameLogic/Events/NetEventSignal.h"
#include "EGameLogic/Events/NetEvents.h"
#include "EGameLogic/Players/StoredCount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

constexpr int32_t kUnsortedQuestType = 1000;  // the place of type 0

// Built once, on the first call, and shared by all handlers afterwards.
Tw::CMemberTable& QuestHandlerTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CPlayerQuestHandler, PlayerID), "PlayerID",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

// Position and the done flags have no entry here: SerializeQuest handles the flags itself, and a
// quest read from a file keeps its default position.
Tw::CMemberTable& QuestTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CPlayerQuestHandler::SQuest;
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, UniqueQuestID), "UniqueQuestID", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, QuestType), "QuestType", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, QuestNameStringTableKey),
                                    "QuestNameStringTableKey", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, QuestDescriptionStringTableKey),
                                    "QuestDescriptionStringTableKey", optional);
    });
    return table;
}

// Types 5, 0 and 2 get the keys 5, 1000 and 2 and so end up as 2, 5, 0. A type above 1000 still
// sorts behind type 0.
int32_t QuestSortKey(int32_t type) { return type == 0 ? kUnsortedQuestType : type; }

}  // namespace

CPlayerQuestHandler::SQuest* CPlayerQuestHandler::Find(int32_t id) {
    for (SQuest& quest : m_Quests) {
        if (quest.UniqueQuestID == id) return &quest;
    }
    return nullptr;
}

// The const_cast only reuses the search; Find writes nothing. The pointer stays good while other
// quests are added, removed or sorted, since list nodes do not move, but ends with the quest's own
// removal or a read.
const CPlayerQuestHandler::SQuest* CPlayerQuestHandler::FindQuest(int32_t id) const {
    return const_cast<CPlayerQuestHandler*>(this)->Find(id);
}

void CPlayerQuestHandler::Sort() {
    // std::list::sort is stable, so quests with equal keys keep their order: one newly appended
    // goes behind the others of its type.
    m_Quests.sort([](const SQuest& a, const SQuest& b) { return QuestSortKey(a.QuestType) < QuestSortKey(b.QuestType); });
}

void CPlayerQuestHandler::AddOrUpdateQuest(int32_t id, int32_t type, const Tw::CStr& nameKey,
                                           const Tw::CStr& descriptionKey, const C2DVector& position, bool feedback) {
    SQuest* quest = Find(id);
    if (quest == nullptr) {
        m_Quests.emplace_back();
        quest = &m_Quests.back();
        quest->UniqueQuestID = id;
    }
    quest->QuestType = type;
    quest->QuestNameStringTableKey = nameKey;
    quest->QuestDescriptionStringTableKey = descriptionKey;
    quest->Position = position;
    Sort();
    PostFeedback(feedback, id, position);
}

bool CPlayerQuestHandler::SetQuestType(int32_t id, int32_t type, bool feedback) {
    SQuest* quest = Find(id);
    if (quest == nullptr) return false;
    quest->QuestType = type;
    const C2DVector position = quest->Position;
    Sort();
    PostFeedback(feedback, id, position);
    return true;
}

bool CPlayerQuestHandler::SetQuestPosition(int32_t id, const C2DVector& position, bool feedback) {
    SQuest* quest = Find(id);
    if (quest == nullptr) return false;
    // No Sort is needed here, as the order depends on the type alone.
    quest->Position = position;
    PostFeedback(feedback, id, position);
    return true;
}

bool CPlayerQuestHandler::SetSubQuestDoneFlag(int32_t id, uint32_t index, bool done, bool feedback) {
    SQuest* quest = Find(id);
    if (quest == nullptr) return false;
    if (index < kSubQuestCount) quest->SubQuestDoneFlag[index] = done;
    PostFeedback(feedback, id, quest->Position);
    return true;
}

bool CPlayerQuestHandler::RemoveQuest(int32_t id, bool feedback) {
    for (auto it = m_Quests.begin(); it != m_Quests.end(); ++it) {
        if (it->UniqueQuestID == id) {
            m_Quests.erase(it);
            PostFeedback(feedback, 0, C2DVector());
            return true;
        }
    }
    return false;
}

void CPlayerQuestHandler::PostFeedback(bool feedback, int32_t value, const C2DVector& position) const {
    if (!feedback) return;
    CFeedbackEventPlayerIDMapPositionInteger event(kFeedbackQuestChanged, PlayerID, position, value);
    PostNetEvent(event);
}

std::vector<int32_t> CPlayerQuestHandler::GetQuestIDs() const {
    std::vector<int32_t> ids;
    for (const SQuest& quest : m_Quests) ids.push_back(quest.UniqueQuestID);
    return ids;
}

void CPlayerQuestHandler::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    QuestHandlerTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("Quests", static_cast<uint32_t>(m_Quests.size()), 0);
    if (serializer->IsReading()) {
        // Throws for a count larger than the bytes left, before any quest is made; m_Quests is
        // then unchanged.
        CheckStoredCount(serializer, count, "Quests");
        // One new quest per stored block, in the stored order (not sorted).
        std::list<SQuest> read;
        for (uint32_t i = 0; i < count; ++i) SerializeQuest(serializer, read.emplace_back());
        // Replaced only once every block has been read, so an exception on the way leaves the old
        // quests in place.
        m_Quests = std::move(read);
    } else {
        for (SQuest& quest : m_Quests) SerializeQuest(serializer, quest);
    }
    serializer->EndOfCollection();
}

void CPlayerQuestHandler::SerializeQuest(Tw::ISerializer* serializer, SQuest& quest) {
    serializer->BeginOfBlock("Quest", 1, 1, 0);
    QuestTable().Serialize(serializer, &quest);
    const uint32_t flags = serializer->BeginOfCollection("SubQuestDoneFlagArray", kSubQuestCount, 0);
    // With 25 stored flags the loop runs 25 times and keeps 20; with 12, the flags 12 to 19 keep
    // the false of a new quest. Writing puts out 20.
    const uint32_t stored = serializer->IsReading() ? flags : kSubQuestCount;
    // Flags stored beyond the twentieth are read and dropped.
    for (uint32_t i = 0; i < stored; ++i) {
        // The same call reads into done or writes from it, so the flag is loaded before and stored
        // back after.
        bool done = i < kSubQuestCount ? quest.SubQuestDoneFlag[i] : false;
        serializer->SerializeBool(done, "SubQuestDoneFlag", 0);
        if (i < kSubQuestCount) quest.SubQuestDoneFlag[i] = done;
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
}

}  // namespace EGL
