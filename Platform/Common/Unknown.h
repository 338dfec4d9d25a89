#pragma once
// Reference-counted objects with interface queries, the shape that engine code
// expects of graphics resources, effects, pools and state managers.
//
// Rules every implementation keeps:
// - an object starts with one reference, owned by whoever created it;
// - AddRef/Release answer the new count, and the Release that reaches 0
//   deletes the object;
// - QueryInterface answers S_OK with a counted-up pointer for IID_IUnknown and
//   every interface the object implements, E_NOINTERFACE (and a null pointer)
//   for any other id, E_INVALIDARG for a null out pointer.

#include <cstdint>
#include <initializer_list>

#include "Platform/Common/Result.h"

namespace Platform {

// A 128-bit interface id.  The ids are our own constants.
struct InterfaceId {
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];

    friend bool operator==(const InterfaceId& x, const InterfaceId& y) {
        if (x.a != y.a || x.b != y.b || x.c != y.c) return false;
        for (int i = 0; i < 8; ++i) {
            if (x.d[i] != y.d[i]) return false;
        }
        return true;
    }
};

extern const InterfaceId IID_IUnknown;

class IUnknownLike {
public:
    virtual Result QueryInterface(const InterfaceId& id, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~IUnknownLike() = default;
};

// Implements the counting half of an interface: the last Release deletes.
template <class Interface>
class RefCounted : public Interface {
public:
    uint32_t AddRef() override { return ++m_RefCount; }
    uint32_t Release() override {
        const uint32_t left = --m_RefCount;
        if (left == 0) delete this;
        return left;
    }
    uint32_t RefCount() const { return m_RefCount; }

protected:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    ~RefCounted() override = default;

private:
    uint32_t m_RefCount = 1;
};

// The usual QueryInterface body: `self` answers IID_IUnknown and each id in
// `ids`.  `self` is the pointer handed out (the caller casts it to the
// interface the id names).
Result AnswerQuery(IUnknownLike* self, const InterfaceId& asked, void** object,
                   std::initializer_list<const InterfaceId*> ids);

}  // namespace Platform
