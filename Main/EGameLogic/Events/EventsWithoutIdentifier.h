/*
 * Plain data carriers: a constructor takes the event id and the sender's values, and the fields
 * are public for handlers to read. In queries the answer is not a constructor argument; it starts
 * at a default and is written into the same object by the receiver. Storing goes through the
 * static member table that each class declares with the shared macro. Since GetClassIdentifier is
 * inherited, the identifier alone does not tell these classes from their bases.
 */
#pragma once
// Entity events with a member table but no class identifier of their own:
// each answers its base's identifier (that of Tw::CEvent for most).  Some
// are taken by handlers under the ids given.  Those of the script triggers
// are in ScriptTriggerEvents.h.

#include <cstdint>

#include "EGameLogic/Events/EntityEvents.h"

namespace EGL {

class CEvent1EntityBool : public Tw::CEvent {
    // The macro ends in the declaration of MemberTable without its semicolon, so the one written
    // here is required. Serialize and MemberTable still have to be defined in a source file.
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEvent1EntityBool(uint32_t eventId = 0, int32_t entityId = 0, bool flag = false)
        : Tw::CEvent(eventId), EntityID(entityId), Flag(flag) {}

    int32_t EntityID;
    bool Flag;
};

class CEventThousandths : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The number is taken as it comes, with no range check; negative values are kept.
    CEventThousandths(uint32_t eventId = 0, int32_t thousandths = 0) : Tw::CEvent(eventId), Thousandths(thousandths) {}

    int32_t Thousandths;
};

// Taken under 0x20016.
class CEventPositionAndTaskState : public CEventPosition {
    // The inherited identifier is whatever CEventPosition answers, not necessarily that of
    // Tw::CEvent.
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The position is kept by the base; only the task state is stored in this class.
    CEventPositionAndTaskState(uint32_t eventId = 0, C2DVector position = C2DVector(), int32_t taskState = 0)
        : CEventPosition(eventId, position), TaskState(taskState) {}

    int32_t TaskState;
};

class CEventRowColumn : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Row comes before column. Both are int32_t, so swapped arguments compile without complaint.
    CEventRowColumn(uint32_t eventId = 0, int32_t row = 0, int32_t column = 0)
        : Tw::CEvent(eventId), Row(row), Column(column) {}

    int32_t Row;
    int32_t Column;
};

// Orientation in radians, stored as a plain float.
class CEventPositionAndOrientation : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Position is a member of this class and not inherited from CEventPosition, so code that takes
    // a CEventPosition cannot take this event.
    CEventPositionAndOrientation(uint32_t eventId = 0, C2DVector position = C2DVector(), float orientation = 0.0f)
        : Tw::CEvent(eventId), Position(position), Orientation(orientation) {}

    C2DVector Position;
    float Orientation;
};

class CEvent2EntitiesAndType : public CEvent2Entities {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Both entity numbers go to the base, in the order given; only the type is added here.
    CEvent2EntitiesAndType(uint32_t eventId = 0, int32_t entity1 = 0, int32_t entity2 = 0, uint32_t type = 0)
        : CEvent2Entities(eventId, entity1, entity2), Type(type) {}

    uint32_t Type;  // an entity type
};

class CEventGoodType : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEventGoodType(uint32_t eventId = 0, uint32_t goodType = 0) : Tw::CEvent(eventId), GoodType(goodType) {}

    uint32_t GoodType;
};

class CEventGoodTypeAndPosition : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Unlike CEventPositionAndTaskState, the position comes last and is held here, not in a base.
    CEventGoodTypeAndPosition(uint32_t eventId = 0, uint32_t goodType = 0, C2DVector position = C2DVector())
        : Tw::CEvent(eventId), GoodType(goodType), Position(position) {}

    uint32_t GoodType;
    C2DVector Position;
};

// A query: the receiver writes the good type as a plain number.
class CEventGetGoodType : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    explicit CEventGetGoodType(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    // Signed, while CEventGoodType holds an unsigned number, so comparing the two needs a
    // conversion. A 0 after sending may mean that no receiver wrote an answer.
    int32_t GoodType = 0;
};

class CEventAmountAndEntityID : public CEvent1Entity {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The entity comes before the amount, the reverse of the class name: (id, 57, 3) means entity
    // 57 and amount 3. Swapped arguments would still compile.
    CEventAmountAndEntityID(uint32_t eventId = 0, int32_t entityId = 0, uint32_t amount = 0)
        : CEvent1Entity(eventId, entityId), Amount(amount) {}

    uint32_t Amount;
};

// A query: the receiver writes the position of the entity ID.
class CEventGetPositionFromID : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The sender gives only the ID; Position is default-constructed until the receiver fills it.
    CEventGetPositionFromID(uint32_t eventId = 0, int32_t id = 0) : Tw::CEvent(eventId), ID(id) {}

    C2DVector Position;
    int32_t ID;
};

class CEventGetRowColumn : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Row and Column cannot be passed in. Both start at 0, so an event nobody has filled in looks
    // the same as one holding row 0, column 0.
    CEventGetRowColumn(uint32_t eventId = 0, int32_t entityId = 0) : Tw::CEvent(eventId), EntityID(entityId) {}

    int32_t EntityID;
    int32_t Row = 0;
    int32_t Column = 0;
};

// --- attachments (group 0x18) ---------------------------------------------------------

// Taken under 0x18009 and 0x1800A.
class CEventAttachmentType : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    CEventAttachmentType(uint32_t eventId = 0, int32_t type = 0) : Tw::CEvent(eventId), Type(type) {}

    int32_t Type;
};

// Taken under 0x18004 and 0x18005.
class CEventAttachmentTypeGetBool : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Result stays false when no receiver writes it, so an unanswered query reads as a no.
    CEventAttachmentTypeGetBool(uint32_t eventId = 0, int32_t attachmentType = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType) {}

    int32_t AttachmentType;
    bool Result = false;  // written by the receiver
};

// Taken under 0x18006.
class CEventAttachmentTypeInteger : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The type precedes the value, and both are int32_t, so the compiler cannot catch a swap.
    CEventAttachmentTypeInteger(uint32_t eventId = 0, int32_t attachmentType = 0, int32_t value = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType), Value(value) {}

    int32_t AttachmentType;
    int32_t Value;
};

// Taken under 0x18002: SubjectGoneEvent is the event id the attached
// entity receives when EntityID goes.
class CEventEntityAttachment : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Three numbers of the same type follow the event id. For example, (0x18002, 3, 57, e) sets
    // AttachmentType 3, EntityID 57 and SubjectGoneEvent e.
    CEventEntityAttachment(uint32_t eventId = 0, int32_t attachmentType = 0, int32_t entityId = 0,
                           int32_t subjectGoneEvent = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType), EntityID(entityId), SubjectGoneEvent(subjectGoneEvent) {}

    int32_t AttachmentType;
    int32_t EntityID;
    // Signed, although the event constructors take an unsigned id; the number is converted when an
    // event is built from it.
    int32_t SubjectGoneEvent;
};

// Taken under 0x18003.
class CEventEntityDetachment : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // Takes the type and entity in the same order as CEventEntityAttachment, but carries no
    // SubjectGoneEvent.
    CEventEntityDetachment(uint32_t eventId = 0, int32_t attachmentType = 0, int32_t entityId = 0)
        : Tw::CEvent(eventId), AttachmentType(attachmentType), EntityID(entityId) {}

    int32_t AttachmentType;
    int32_t EntityID;
};

// --- indices and amounts ----------------------------------------------------------------

class CEventIndex : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The index is not checked here; -1 reaches the receiver as -1.
    CEventIndex(uint32_t eventId = 0, int32_t index = 0) : Tw::CEvent(eventId), Index(index) {}

    int32_t Index;
};

class CEventEntityIndex : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The entity comes first, then the index.
    CEventEntityIndex(uint32_t eventId = 0, int32_t entityId = 0, int32_t index = 0)
        : Tw::CEvent(eventId), EntityID(entityId), Index(index) {}

    int32_t EntityID;
    int32_t Index;
};

class CEventGetBlockSize : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    explicit CEventGetBlockSize(uint32_t eventId = 0) : Tw::CEvent(eventId) {}

    // An unanswered query leaves 0, so check for it before dividing by this value.
    uint32_t BlockSize = 0;  // written by the receiver
};

class CEventDamageAmountGetNumberOfDeaths : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The damage comes before the entity, unlike in CEventEntityIndex: (id, 40, 57) means 40
    // damage and entity 57.
    CEventDamageAmountGetNumberOfDeaths(uint32_t eventId = 0, int32_t damage = 0, int32_t entityId = 0)
        : Tw::CEvent(eventId), DamageAmount(damage), EntityID(entityId) {}

    int32_t DamageAmount;
    int32_t EntityID;
    int32_t NumberOfDeaths = 0;  // written by the receiver
};

// --- trade, research, players -----------------------------------------------------------

class CEventTransaction : public Tw::CEvent {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The resource sold comes before the one bought. Only the bought amount is carried, so the
    // amount sold has to come from elsewhere.
    CEventTransaction(uint32_t eventId = 0, int32_t sellResource = 0, int32_t buyResource = 0, float buyAmount = 0.0f)
        : Tw::CEvent(eventId), SellResource(sellResource), BuyResource(buyResource), BuyAmount(buyAmount) {}

    int32_t SellResource;
    int32_t BuyResource;
    float BuyAmount;
};

class CEventPositionAnd2EntityTypes : public CEventPosition {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The base holds the position; the two types are kept in the order given.
    CEventPositionAnd2EntityTypes(uint32_t eventId = 0, C2DVector position = C2DVector(), uint32_t type1 = 0,
                                  uint32_t type2 = 0)
        : CEventPosition(eventId, position), EntityType1(type1), EntityType2(type2) {}

    uint32_t EntityType1;
    uint32_t EntityType2;
};

class CEventPlayerIDInteger : public CEventPlayerID {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The value is unsigned: passing -1 stores 4294967295.
    CEventPlayerIDInteger(uint32_t eventId = 0, int32_t playerId = 0, uint32_t value = 0)
        : CEventPlayerID(eventId, playerId), Value(value) {}

    uint32_t Value;
};

class CEventBridgeProgress : public CEventPlayerID {
    EGL_SERIALIZABLE_EVENT_MEMBERS();

public:
    // The player goes to the base and the progress stays here, so (id, 2, 0.5f) means player 2 and
    // progress 0.5. No range is enforced.
    CEventBridgeProgress(uint32_t eventId = 0, int32_t playerId = 0, float progress = 0.0f)
        : CEventPlayerID(eventId, playerId), Progress(progress) {}

    float Progress;
};

}  // namespace EGL
