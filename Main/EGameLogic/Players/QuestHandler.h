#pragma once
// EGL::CPlayerQuestHandler: the quests the map's scripts have given one
// player, each with a type, two string-table keys, a map position and
// twenty sub-quest done flags, kept sorted by type (type 0 counting as
// 1000).  Part of the player status, saved with it as its member "Quests";
// the positions are not saved.

#include <array>
#include <cstdint>
#include <list>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CPlayerQuestHandler {
public:
    static constexpr uint32_t kSubQuestCount = 20;

    struct SQuest {
        int32_t UniqueQuestID = 0;
        int32_t QuestType = 0;
        Tw::CStr QuestNameStringTableKey;
        Tw::CStr QuestDescriptionStringTableKey;
        C2DVector Position;
        std::array<bool, kSubQuestCount> SubQuestDoneFlag{};
    };

    // The feedback of a change (event 0x2300F).
    static constexpr uint32_t kFeedbackQuestChanged = 0x2300F;

    explicit CPlayerQuestHandler(int32_t player = 0) : PlayerID(player) {}

    // Every change takes a feedback flag: when set, it ends by posting
    // through the net-event signal a feedback event with the handler's
    // player, a position and an integer (the quest ID, 0 for a removal).
    // The finding operations answer false and change nothing (no feedback)
    // for an unknown ID.  No position given is (0, 0).

    // An existing quest of the ID takes the values (its flags stay); else one
    // is appended.  The list is sorted again.
    void AddOrUpdateQuest(int32_t id, int32_t type, const Tw::CStr& nameKey, const Tw::CStr& descriptionKey,
                          const C2DVector& position, bool feedback = false);
    bool SetQuestType(int32_t id, int32_t type, bool feedback = false);
    bool SetQuestPosition(int32_t id, const C2DVector& position, bool feedback = false);
    // Indices above 19 change no flag (still true for a known quest, with
    // the feedback).
    bool SetSubQuestDoneFlag(int32_t id, uint32_t index, bool done, bool feedback = false);
    // The feedback carries 0 and (0, 0).
    bool RemoveQuest(int32_t id, bool feedback = false);
    const SQuest* FindQuest(int32_t id) const;
    std::vector<int32_t> GetQuestIDs() const;

    // The member table (PlayerID), then the collection "Quests" of "Quest"
    // blocks (the quest's members and the collection
    // "SubQuestDoneFlagArray").  Reading replaces the list in the stored
    // order; stored flags beyond the twentieth are read and dropped.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    int32_t PlayerID = 0;

private:
    SQuest* Find(int32_t id);
    void Sort();
    void PostFeedback(bool feedback, int32_t value, const C2DVector& position) const;
    static void SerializeQuest(Tw::ISerializer* serializer, SQuest& quest);

    std::list<SQuest> m_Quests;
};

}  // namespace EGL
