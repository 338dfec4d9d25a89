/*
 * Moves quests and their behaviors between memory and a serializer, with one Serialize method
 * serving both directions. Single values and texts go through static member tables, while the
 * variable-length lists follow as collections handled by hand. A quest puts a block around each
 * behavior and lets the behavior serialize itself inside it. The names and the order of these
 * calls are the stored form, so the reading and the writing branch have to change together.
 */
#include "EGameLogic/Quests/Quest.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

Tw::CMemberTable& QuestBehaviorTable() {
    // Built on the first call, so the table does not depend on the order in which static objects
    // of other source files are initialized.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CQuestBehavior, BehaviorName), "BehaviorName",
                                    Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& QuestTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // A value left out of the document keeps its initializer from the class: without
        // "QuestGiver" the giver stays 1, without "QuestTime" the time stays 0.
        constexpr uint32_t optional = Tw::SerializationFlagOptional;
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CQuest, QuestHidden), "QuestHidden", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQuest, QuestGiver), "QuestGiver", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQuest, QuestReceiver), "QuestReceiver", optional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CQuest, QuestTime), "QuestTime", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CQuest, Description), "Description", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CQuest, StartMessage), "StartMessage", optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CQuest, FailureMessage), "FailureMessage",
                                    optional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CQuest, SuccessMessage), "SuccessMessage",
                                    optional);
    });
    return table;
}

TW_REGISTER_CLASS(CQuestBehavior, CQuestBehavior::kClassId);
TW_REGISTER_CLASS(CQuest, CQuest::kClassId);

}  // namespace

void CQuestBehavior::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    QuestBehaviorTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // The returned count matters only when reading; when writing, the vector itself drives the
    // loop.
    const uint32_t count = serializer->BeginOfCollection("Parameters", static_cast<uint32_t>(Parameters.size()), 0);
    if (reading) {
        // One at a time: the count comes from the file.
        Parameters.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::CStr parameter;
            serializer->SerializeStr(parameter, "Parameter", 0);
            Parameters.push_back(std::move(parameter));
        }
    } else {
        // Empty texts are written like the others, because parameters are told apart only by
        // position: "Z_Tower", "", "3", "b" has to come back as four entries.
        for (Tw::CStr& parameter : Parameters) serializer->SerializeStr(parameter, "Parameter", 0);
    }
    serializer->EndOfCollection();
}

void CQuest::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    QuestTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    const uint32_t count =
        serializer->BeginOfCollection("BehaviorCollection", static_cast<uint32_t>(Behaviors.size()), 0);
    if (reading) {
        // Reading replaces the list, so behaviors the quest held before do not mix with the stored
        // ones.
        Behaviors.clear();
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh object each round: a behavior stored without its optional name ends up with
            // an empty one instead of the name of its predecessor.
            CQuestBehavior behavior;
            const uint32_t version =
                serializer->BeginOfBlock("Behavior", 1, CQuestBehavior::kSerializationVersion, 0);
            behavior.Serialize(serializer, version);
            serializer->EndOfBlock();
            Behaviors.push_back(std::move(behavior));
        }
    } else {
        for (CQuestBehavior& behavior : Behaviors) {
            const uint32_t version =
                serializer->BeginOfBlock("Behavior", 1, behavior.GetSerializationVersion(), 0);
            behavior.Serialize(serializer, version);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
