#pragma once
// Signal slots: (owner, member function) pairs kept by the object that owns
// a signal, called in connection order when the signal is emitted.

#include <list>
#include <memory>

namespace Tw {

class CSlotBase {
public:
    virtual ~CSlotBase() = default;
    virtual const void* GetOwner() const = 0;
};

class ISlot0 : public CSlotBase {
public:
    virtual void Call() = 0;
};

template <class A>
class TSlot1 : public CSlotBase {
public:
    virtual void Call(A a) = 0;
};

template <class A, class B>
class TSlot2 : public CSlotBase {
public:
    virtual void Call(A a, B b) = 0;
};

template <class O>
class TSlotEx0 final : public ISlot0 {
public:
    using Function = void (O::*)();
    TSlotEx0(O* owner, Function function) : m_Owner(owner), m_Function(function) {}
    void Call() override { (m_Owner->*m_Function)(); }
    const void* GetOwner() const override { return m_Owner; }

private:
    O* m_Owner;
    Function m_Function;
};

template <class O, class A>
class TSlotEx1 final : public TSlot1<A> {
public:
    using Function = void (O::*)(A);
    TSlotEx1(O* owner, Function function) : m_Owner(owner), m_Function(function) {}
    void Call(A a) override { (m_Owner->*m_Function)(a); }
    const void* GetOwner() const override { return m_Owner; }

private:
    O* m_Owner;
    Function m_Function;
};

template <class O, class A, class B>
class TSlotEx2 final : public TSlot2<A, B> {
public:
    using Function = void (O::*)(A, B);
    TSlotEx2(O* owner, Function function) : m_Owner(owner), m_Function(function) {}
    void Call(A a, B b) override { (m_Owner->*m_Function)(a, b); }
    const void* GetOwner() const override { return m_Owner; }

private:
    O* m_Owner;
    Function m_Function;
};

// A signal owns its slots, in connection order.
template <class Slot>
class TSignal {
public:
    std::list<std::unique_ptr<Slot>>& Slots() { return m_Slots; }
    const std::list<std::unique_ptr<Slot>>& Slots() const { return m_Slots; }
    bool IsEmpty() const { return m_Slots.empty(); }

private:
    std::list<std::unique_ptr<Slot>> m_Slots;
};

using CSignal0 = TSignal<ISlot0>;
template <class A>
using TSignal1 = TSignal<TSlot1<A>>;
template <class A, class B>
using TSignal2 = TSignal<TSlot2<A, B>>;

template <class O>
void Connect(CSignal0& signal, O* owner, void (O::*function)()) {
    signal.Slots().push_back(std::make_unique<TSlotEx0<O>>(owner, function));
}

template <class O, class A>
void Connect(TSignal1<A>& signal, O* owner, void (O::*function)(A)) {
    signal.Slots().push_back(std::make_unique<TSlotEx1<O, A>>(owner, function));
}

template <class O, class A, class B>
void Connect(TSignal2<A, B>& signal, O* owner, void (O::*function)(A, B)) {
    signal.Slots().push_back(std::make_unique<TSlotEx2<O, A, B>>(owner, function));
}

// Emission steps to the next slot before calling, so a slot may disconnect
// its own owner while it runs.
inline void InvokeSlots0(CSignal0& signal) {
    for (auto it = signal.Slots().begin(); it != signal.Slots().end();) {
        ISlot0* slot = (it++)->get();
        slot->Call();
    }
}

template <class A>
void EmitSignal1(TSignal1<A>& signal, A a) {
    for (auto it = signal.Slots().begin(); it != signal.Slots().end();) {
        TSlot1<A>* slot = (it++)->get();
        slot->Call(a);
    }
}

template <class A, class B>
void EmitSignal2(TSignal2<A, B>& signal, A a, B b) {
    for (auto it = signal.Slots().begin(); it != signal.Slots().end();) {
        TSlot2<A, B>* slot = (it++)->get();
        slot->Call(a, b);
    }
}

// Deletes every slot of the owner; the others keep their order.
template <class Slot>
void DisconnectSlotsOf(TSignal<Slot>& signal, const void* owner) {
    signal.Slots().remove_if([owner](const std::unique_ptr<Slot>& slot) { return slot->GetOwner() == owner; });
}

}  // namespace Tw
