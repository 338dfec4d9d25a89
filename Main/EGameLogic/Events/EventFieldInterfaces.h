#pragma once
// The field interfaces of the logic's events: a reader that needs one field
// asks the event for the interface by identifier (CastToIdentifier) and
// reads it through the interface's getter.  Each is a sub-object of the
// event; an event that has no such field answers null.

#include <cstdint>

namespace EGL {

class IEventEntityID {
public:
    static constexpr uint32_t kInterfaceId = 0x4E0C8853u;
    virtual int32_t GetEntityID() const = 0;

protected:
    ~IEventEntityID() = default;
};

class IEventPlayerID {
public:
    static constexpr uint32_t kInterfaceId = 0x7B28CFC3u;
    virtual int32_t GetPlayerID() const = 0;

protected:
    ~IEventPlayerID() = default;
};

class IEvent2Entities {
public:
    static constexpr uint32_t kInterfaceId = 0x84682AC3u;
    virtual int32_t GetEntityID1() const = 0;
    virtual int32_t GetEntityID2() const = 0;

protected:
    ~IEvent2Entities() = default;
};

class IEventSourcePlayerID {
public:
    static constexpr uint32_t kInterfaceId = 0x0CA98953u;
    virtual int32_t GetSourcePlayerID() const = 0;

protected:
    ~IEventSourcePlayerID() = default;
};

class IEventTargetPlayerID {
public:
    static constexpr uint32_t kInterfaceId = 0x9CCC2873u;
    virtual int32_t GetTargetPlayerID() const = 0;

protected:
    ~IEventTargetPlayerID() = default;
};

class IEventDiplomacyState {
public:
    static constexpr uint32_t kInterfaceId = 0x5AEF0063u;
    virtual int32_t GetDiplomacyState() const = 0;

protected:
    ~IEventDiplomacyState() = default;
};

class IEventTributeUniqueID {
public:
    static constexpr uint32_t kInterfaceId = 0x2B171D53u;
    virtual int32_t GetTributeUniqueID() const = 0;

protected:
    ~IEventTributeUniqueID() = default;
};

// The interface of the identifier on an event, or null.
template <class TInterface, class TObject>
TInterface* CastEventTo(TObject& event) {
    return static_cast<TInterface*>(event.CastToIdentifier(TInterface::kInterfaceId));
}

}  // namespace EGL
