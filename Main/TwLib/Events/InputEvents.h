/*
 * Every class here pairs a fixed class identifier with plain fields and declares Serialize and
 * MemberTable for definition elsewhere. The event id given to a constructor passes down to CEvent,
 * so one class can serve several ids: CMouseEvent carries button, move and wheel events alike. The
 * default constructors let the class factory make an event with id 0, whose id and fields a reader
 * can then fill in.
 */
#pragma once
// Device-neutral keyboard, mouse and focus events for the tools and the
// camera, and a small event carrying an integer.

#include <cstdint>

#include "TwLib/Events/Event.h"

namespace Tw {

// The low twelve bits are the index within the group and the bits above them the group: 0x1007 is
// index 7 of group 1. A new id must keep the leading 0x1 to stay in the input group.
enum EInputEventId : uint32_t {
    EventKeyDown = 0x1001,
    EventKeyUp = 0x1002,
    EventCharTyped = 0x1003,
    EventMouseMove = 0x1004,
    EventMouseButtonDown = 0x1005,  // Clicks 1 pressed, 2 double-clicked
    EventMouseButtonUp = 0x1006,
    EventMouseWheel = 0x1007,
};

// KeyData bits.
constexpr int32_t kKeyDataShift = 0x10000;
// Modifiers start at bit 16, which leaves the low half for a key code or the button bits. Shift+A
// is 0x10000 | 0x41 = 0x10041.
constexpr int32_t kKeyDataAlt = 0x20000;
constexpr int32_t kKeyDataCtrl = 0x40000;
constexpr int32_t kMouseButtonLeft = 0x1;
constexpr int32_t kMouseButtonRight = 0x2;
constexpr int32_t kMouseButtonMiddle = 0x4;

class CInputEvent : public CEvent {
public:
    static constexpr uint32_t kClassId = 0x232A806D;
    CInputEvent() = default;
    explicit CInputEvent(uint32_t eventId) : CEvent(eventId) {}
    // Each subclass has to repeat this override along with its own kClassId; without it, the
    // subclass would report its base's identifier.
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
    static CMemberTable& MemberTable();

protected:
    uint32_t m_Extra = 0;  // not serialized
};

class CKeyEvent : public CInputEvent {
public:
    static constexpr uint32_t kClassId = 0x6FC080E0;
    CKeyEvent() = default;
    CKeyEvent(uint32_t eventId, int32_t keyData) : CInputEvent(eventId), m_KeyData(keyData) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
    static CMemberTable& MemberTable();

    int32_t m_KeyData = 0;
};

class CKeyPressEvent : public CInputEvent {
public:
    static constexpr uint32_t kClassId = 0x77699AE0;
    CKeyPressEvent() = default;
    // The modifier is not a parameter and stays 0 until the caller sets m_KeyModifier.
    CKeyPressEvent(uint32_t eventId, int32_t keyChar) : CInputEvent(eventId), m_KeyChar(keyChar) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
    static CMemberTable& MemberTable();

    int32_t m_KeyChar = 0;
    int32_t m_KeyModifier = 0;
};

class CMouseEvent : public CInputEvent {
public:
    static constexpr uint32_t kClassId = 0x7B2E4D60;
    CMouseEvent() = default;
    // The last five arguments share one type, so the compiler accepts them in the wrong order.
    CMouseEvent(uint32_t eventId, int32_t keyData, int32_t clicks, int32_t x, int32_t y, int32_t delta)
        : CInputEvent(eventId), m_KeyData(keyData), m_Clicks(clicks), m_X(x), m_Y(y), m_Delta(delta) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
    static CMemberTable& MemberTable();

    int32_t m_KeyData = 0;
    int32_t m_Clicks = 0;
    int32_t m_X = 0;
    int32_t m_Y = 0;
    int32_t m_Delta = 0;
};

class CFocusEvent : public CInputEvent {
public:
    static constexpr uint32_t kClassId = 0xFD1A27F5;
    CFocusEvent() = default;
    CFocusEvent(uint32_t eventId, bool focus) : CInputEvent(eventId), m_Focus(focus) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
    static CMemberTable& MemberTable();

    bool m_Focus = false;
};

}  // namespace Tw

namespace ECore {

// Derives from CEvent directly, so a cast to CInputEvent does not succeed on it.
class CECoreEventInteger : public Tw::CEvent {
public:
    static constexpr uint32_t kClassId = 0xC35CA433;
    CECoreEventInteger() = default;
    CECoreEventInteger(uint32_t eventId, int32_t value) : Tw::CEvent(eventId), m_Value(value) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    static Tw::CMemberTable& MemberTable();

    int32_t m_Value = 0;
};

}  // namespace ECore
