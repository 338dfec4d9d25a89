/*
 * Saves and loads task arguments through Serialize methods that work in both directions and branch
 * on IsReading() only where the two differ. A method runs its static member table first, which
 * covers the base class and the plain fields, and then handles by hand what is kept as a word or
 * as an array of blocks. Words are matched against small tables whose positions are the stored
 * numbers, and arrays go through one shared template. Both directions make the same named calls,
 * so their order belongs to the stored form and has to change for both at once.
 */
#include "EGameLogic/Tasks/TaskArgsStored.h"

#include <strings.h>

#include "EGameLogic/Tasks/TaskTypes.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
namespace {

constexpr uint32_t kStoredOpt = Tw::SerializationFlagOptional;
// TaskList.cpp and TaskListItem.cpp repeat this key under names of their own, so a change here has
// to be made in all three places.
constexpr uint32_t kStoredTaskListsKey = 0x044356DDu;
constexpr uint32_t kStoredAnimationsKey = 0xA0773D5Du;
constexpr uint32_t kStoredAnimCategoriesKey = 0xE2E1812Du;
constexpr uint32_t kStoredAttachmentTypesKey = 0xFAEF7D2Du;

// The comparison ignores case, so "Left" and "LEFT" both count as "left" when a file is read.
bool SameWord(const Tw::CStr& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// A word read as one of a few numbers; false when the text is none of the
// words.
bool WordToNumber(const Tw::CStr& text, const char* const* words, uint32_t count, uint32_t& number) {
    for (uint32_t i = 0; i < count; ++i) {
        // Null and empty table words are passed over, so empty text never matches, not even an
        // entry that is itself empty. The caller then gets false and its number untouched.
        if (words[i] != nullptr && words[i][0] != '\0' && SameWord(text, words[i])) {
            // The position in the table is the result, so the table must keep the order of the
            // enum it stands for: inserting a word in the middle would renumber those after it.
            number = i;
            return true;
        }
    }
    return false;
}

Tw::CMemberTable& AnimationEntryTable() {
    using SAnimation = CTaskArgsRandomAnimation::SAnimation;
    // Built once, on the first call, and shared by all entries after that. SAnimation is a plain
    // struct without a Serialize of its own, so the lambda in CTaskArgsRandomAnimation::Serialize
    // applies this table to the address of an entry.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SAnimation, Rank), "Rank", kStoredOpt);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SAnimation, AnimID), kStoredAnimationsKey, "AnimID", kStoredOpt);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SAnimation, Category), kStoredAnimCategoriesKey,
                                   "Category", kStoredOpt);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SAnimation, PlayBackwards), "PlayBackwards", kStoredOpt);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(SAnimation, Loop), "Loop", kStoredOpt);
    });
    return table;
}

// A collection of blocks of one name: reading empties items first and
// appends one item per block (each from its defaults); the count a file
// gives only bounds the loop, nothing is reserved from it.
template <class T, class F>
void SerializeBlockCollection(Tw::ISerializer* serializer, std::vector<T>& items, const char* collection,
                              const char* block, F serializeItem) {
    if (serializer->IsReading()) {
        items.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kStoredOpt);
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh item per round keeps values of one block from leaking into the next. The
            // defaults matter for optional fields: an SAnimation starts with Rank 1 and Loop true,
            // not with zeros.
            T item{};
            const uint32_t version = serializer->BeginOfBlock(block, 1, 1, 0);
            serializeItem(item, version);
            serializer->EndOfBlock();
            // Appended only after its block is closed, so an exception thrown while an item is
            // read leaves just the complete items before it in the vector.
            items.push_back(std::move(item));
        }
    } else {
        serializer->BeginOfCollection(collection, static_cast<uint32_t>(items.size()), kStoredOpt);
        // The reference is not const because the serializer calls take the same modifiable fields
        // for writing as for reading.
        for (T& item : items) {
            const uint32_t version = serializer->BeginOfBlock(block, 1, 1, 0);
            serializeItem(item, version);
            serializer->EndOfBlock();
        }
    }
    // Closes the collection for both branches, also when it holds no items.
    serializer->EndOfCollection();
}

}  // namespace

// --- carrying hand ----------------------------------------------------------------

void CTaskArgsSelectCarryingHand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Each class has its own static table, whose first entry hands the CTaskArgs part over to the
    // base class. Without that entry the shared fields, TaskType among them, would not be stored
    // with the task.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskArgsSelectCarryingHand, CTaskArgs>(b.Next(), nullptr, kStoredOpt);
    });
    table.Serialize(serializer, this);
    // The flag is turned into its word before the call, which writing needs. When reading, the
    // text starts as the word for the current flag.
    Tw::CStr hand = IsLeftHand ? "left" : "right";
    serializer->SerializeStr(hand, "Hand", kStoredOpt);
    if (serializer->IsReading()) {
        // Text that is neither word leaves IsLeftHand as it was, which is false (the right hand)
        // on a new object. Reading does not fail on it.
        if (SameWord(hand, "left")) {
            IsLeftHand = true;
        } else if (SameWord(hand, "right")) {
            IsLeftHand = false;
        }
    }
    serializer->SerializeBool(SaveCurrentGood, "SaveCurrentGood", kStoredOpt);
}
TW_REGISTER_CLASS(EGL::CTaskArgsSelectCarryingHand, CTaskArgsSelectCarryingHand::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsSelectCarryingHand(CTaskArgsSelectCarryingHand::kClassId, CTaskArgs::kClassId);

void CTaskArgsSelectCarryingHandExecuteOnAbort::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The base named here is the direct one, not CTaskArgs, because Hand and SaveCurrentGood
        // are handled by its Serialize code. This class adds no stored field of its own.
        Tw::InitMemberDescBaseClass<CTaskArgsSelectCarryingHandExecuteOnAbort, CTaskArgsSelectCarryingHand>(
            b.Next(), nullptr, kStoredOpt);
    });
    table.Serialize(serializer, this);
}
TW_REGISTER_CLASS(EGL::CTaskArgsSelectCarryingHandExecuteOnAbort, CTaskArgsSelectCarryingHandExecuteOnAbort::kClassId);
// Pairs the class with its direct base and must agree with the C++ inheritance. SerializeTask in
// TaskList.cpp asks IsTaskArgsClassOrDerived whether a task's class fits its task type.
static const CTaskArgsClassParent s_Parent_CTaskArgsSelectCarryingHandExecuteOnAbort(CTaskArgsSelectCarryingHandExecuteOnAbort::kClassId, CTaskArgsSelectCarryingHand::kClassId);

void CTaskArgsPutResourceIntoHand::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskArgsPutResourceIntoHand, CTaskArgsSelectCarryingHand>(b.Next(), nullptr,
                                                                                              kStoredOpt);
        // GoodAmount is stored as a nested object under its own name, with its fields described by
        // CGoodAmount instead of being listed here.
        Tw::InitMemberDescMemberObject<CGoodAmount>(b.Next(), TW_MEMBER_OFFSET(CTaskArgsPutResourceIntoHand, GoodAmount),
                                                    "GoodAmount", kStoredOpt);
    });
    table.Serialize(serializer, this);
}
TW_REGISTER_CLASS(EGL::CTaskArgsPutResourceIntoHand, CTaskArgsPutResourceIntoHand::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsPutResourceIntoHand(CTaskArgsPutResourceIntoHand::kClassId, CTaskArgsSelectCarryingHand::kClassId);

// --- move reason --------------------------------------------------------------------

void CTaskArgsMoveReason::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskArgsMoveReason, CTaskArgs>(b.Next(), nullptr, kStoredOpt);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTaskArgsMoveReason, TargetType),
                                   kStoredAttachmentTypesKey, "TargetType", kStoredOpt);
    });
    table.Serialize(serializer, this);
    // The order follows EReason. The empty first word stands for ReasonNone: it is written for 0
    // but never matched on reading. A new reason needs its word here and a higher limit in both
    // uses of 4 below.
    static const char* const kReasons[] = {"", "EnterBuilding", "Idle", "FetchGoodFromOutStock"};
    // Reason 2 is written as "Idle"; a number of 4 or more has no word and is written as empty
    // text, which keeps the index inside the table.
    Tw::CStr word = Reason < 4 ? kReasons[Reason] : "";
    serializer->SerializeStr(word, "Reason", kStoredOpt);
    // The result is ignored on purpose of the flow here: "idle" sets Reason to 2, while empty or
    // unknown text leaves the value the object already had, ReasonNone if it is new.
    if (serializer->IsReading()) WordToNumber(word, kReasons, 4, Reason);
}
TW_REGISTER_CLASS(EGL::CTaskArgsMoveReason, CTaskArgsMoveReason::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsMoveReason(CTaskArgsMoveReason::kClassId, CTaskArgs::kClassId);

// --- lists of task lists ----------------------------------------------------------------

void CTaskListWithProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // There is no base class entry because the class derives straight from Tw::IObject, which is
    // not a task-argument class. For the same reason no parent entry follows its registration.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTaskListWithProps, Name), kStoredTaskListsKey, "Name",
                                   kStoredOpt);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTaskListWithProps, Type), "Type", kStoredOpt);
    });
    table.Serialize(serializer, this);
}
TW_REGISTER_CLASS(EGL::CTaskListWithProps, CTaskListWithProps::kClassId);

void CTaskArgsTaskListIDs::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskArgsTaskListIDs, CTaskArgs>(b.Next(), nullptr, kStoredOpt);
    });
    table.Serialize(serializer, this);
    // Reading replaces the whole vector, so pointers to earlier entries do not survive it. The
    // version of each block is passed on, though CTaskListWithProps::Serialize does not use it.
    SerializeBlockCollection(serializer, TaskLists, "TaskLists", "TaskList",
                             [serializer](CTaskListWithProps& list, uint32_t version) {
                                 list.Serialize(serializer, version);
                             });
    // The order follows ECheckType. Unlike the table of move reasons, 0 has a real word here, so
    // "None" is matched like the others.
    static const char* const kCheckTypes[] = {"None", "SpouseAnimation", "WorkplaceUpgrade"};
    Tw::CStr word = CheckType < 3 ? kCheckTypes[CheckType] : "None";
    // Stored without the optional flag, unlike the other fields of this class.
    serializer->SerializeStr(word, "CheckType", 0);
    if (serializer->IsReading()) {
        uint32_t number = CheckNone;
        // An unknown word resets CheckType to CheckNone instead of keeping the old value, as the
        // move reason does. For example "workplaceupgrade" gives 2 and "Other" gives 0.
        CheckType = WordToNumber(word, kCheckTypes, 3, number) ? number : CheckNone;
    }
}
TW_REGISTER_CLASS(EGL::CTaskArgsTaskListIDs, CTaskArgsTaskListIDs::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsTaskListIDs(CTaskArgsTaskListIDs::kClassId, CTaskArgs::kClassId);

// --- random animations ----------------------------------------------------------------

void CTaskArgsRandomAnimation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTaskArgsRandomAnimation, CTaskArgs>(b.Next(), nullptr, kStoredOpt);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTaskArgsRandomAnimation, Repeat), "Repeat", kStoredOpt);
    });
    table.Serialize(serializer, this);
    SerializeBlockCollection(serializer, Animations, "Animations", "Animation",
                             [serializer](SAnimation& entry, uint32_t) {
                                 AnimationEntryTable().Serialize(serializer, &entry);
                             });
}
TW_REGISTER_CLASS(EGL::CTaskArgsRandomAnimation, CTaskArgsRandomAnimation::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsRandomAnimation(CTaskArgsRandomAnimation::kClassId, CTaskArgs::kClassId);

void CTaskArgsStateDependentRandomAnimation::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    using Self = CTaskArgsStateDependentRandomAnimation;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<Self, CTaskArgs>(b.Next(), nullptr, kStoredOpt);
        // Both members are complete argument objects, so each nested block carries its own base
        // fields, Repeat flag and animation array, and reading one does not touch the other.
        Tw::InitMemberDescMemberObject<CTaskArgsRandomAnimation>(b.Next(), TW_MEMBER_OFFSET(Self, IllAnimations),
                                                                 "IllAnimations", kStoredOpt);
        Tw::InitMemberDescMemberObject<CTaskArgsRandomAnimation>(b.Next(), TW_MEMBER_OFFSET(Self, NormalAnimations),
                                                                 "NormalAnimations", kStoredOpt);
    });
    table.Serialize(serializer, this);
}
TW_REGISTER_CLASS(EGL::CTaskArgsStateDependentRandomAnimation, CTaskArgsStateDependentRandomAnimation::kClassId);
static const CTaskArgsClassParent s_Parent_CTaskArgsStateDependentRandomAnimation(CTaskArgsStateDependentRandomAnimation::kClassId, CTaskArgs::kClassId);

}  // namespace EGL
