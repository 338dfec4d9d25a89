#pragma once
// The quests of a map: data for the map's quest script, which gives each
// quest its meaning.  A quest has a giver and a receiver player, a time,
// four texts and an ordered list of behaviors (the conditions and rewards
// the script implements), each a name with an ordered list of text
// parameters.  The logic attaches no behaviour to them.
//
// Stored forms (the same code reads and writes):
//  - CQuestBehavior: its member table ("BehaviorName"), then the
//    collection "Parameters" of texts "Parameter";
//  - CQuest: its member table ("QuestHidden", "QuestGiver",
//    "QuestReceiver", "QuestTime", "Description", "StartMessage",
//    "FailureMessage", "SuccessMessage"; each optional, so a missing one
//    keeps its default), then the collection "BehaviorCollection" of
//    "Behavior" blocks.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CQuestBehavior : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x474761B5u;
    static constexpr uint32_t kSerializationVersion = 1;

    CQuestBehavior() = default;
    explicit CQuestBehavior(const Tw::CStr& name) : BehaviorName(name) {}

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return kSerializationVersion; }

    Tw::CStr BehaviorName;
    std::vector<Tw::CStr> Parameters;
};

class CQuest : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xE8D28935u;
    static constexpr uint32_t kSerializationVersion = 1;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return kSerializationVersion; }

    // Member table order.
    bool QuestHidden = false;
    int32_t QuestGiver = 1;
    int32_t QuestReceiver = 1;
    int32_t QuestTime = 0;
    Tw::CStr Description;
    Tw::CStr StartMessage;
    Tw::CStr FailureMessage;
    Tw::CStr SuccessMessage;
    // Held by value, in order.
    std::vector<CQuestBehavior> Behaviors;
};

}  // namespace EGL
