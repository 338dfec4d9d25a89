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
//
// Slots may disconnect any owner while the signal is being emitted, their own
// included: a slot disconnected then is no longer called in that emission and
// is deleted when the outermost emission ends, so the emission never steps
// through a slot that is gone.  Slots connected during an emission are called
// in it when the emission reaches them.
template <class Slot>
class TSignal {
public:
    TSignal() = default;
    TSignal(const TSignal&) = delete;
    TSignal& operator=(const TSignal&) = delete;

    bool IsEmpty() const { return GetSlotCount() == 0; }
    // The connected slots.
    size_t GetSlotCount() const {
        size_t count = 0;
        for (const SEntry& entry : m_Slots) count += entry.Connected ? 1 : 0;
        return count;
    }

    void Append(std::unique_ptr<Slot> slot) { m_Slots.push_back(SEntry{std::move(slot), true}); }

    // Deletes every slot of the owner (during an emission: once it ends);
    // the others keep their order.
    void DisconnectOwner(const void* owner) {
        if (m_Emitting == 0) {
            m_Slots.remove_if([owner](const SEntry& entry) { return entry.Item->GetOwner() == owner; });
            return;
        }
        for (SEntry& entry : m_Slots) {
            if (entry.Connected && entry.Item->GetOwner() == owner) {
                entry.Connected = false;
                m_HasDisconnected = true;
            }
        }
    }

    // Calls `call` (slot) for every connected slot in order.
    template <class Call>
    void Emit(const Call& call) {
        CEmission emission(*this);
        for (auto it = m_Slots.begin(); it != m_Slots.end(); ++it) {
            if (it->Connected) call(*it->Item);
        }
    }

private:
    struct SEntry {
        std::unique_ptr<Slot> Item;
        bool Connected;
    };
    // Counts nested emissions; the last one to end deletes the slots
    // disconnected meanwhile (also when a slot throws).
    class CEmission {
    public:
        explicit CEmission(TSignal& signal) : m_Signal(signal) { ++m_Signal.m_Emitting; }
        CEmission(const CEmission&) = delete;
        CEmission& operator=(const CEmission&) = delete;
        ~CEmission() {
            if (--m_Signal.m_Emitting != 0 || !m_Signal.m_HasDisconnected) return;
            m_Signal.m_HasDisconnected = false;
            m_Signal.m_Slots.remove_if([](const SEntry& entry) { return !entry.Connected; });
        }

    private:
        TSignal& m_Signal;
    };

    std::list<SEntry> m_Slots;
    uint32_t m_Emitting = 0;
    bool m_HasDisconnected = false;
};

using CSignal0 = TSignal<ISlot0>;
template <class A>
using TSignal1 = TSignal<TSlot1<A>>;
template <class A, class B>
using TSignal2 = TSignal<TSlot2<A, B>>;

template <class O>
void Connect(CSignal0& signal, O* owner, void (O::*function)()) {
    signal.Append(std::make_unique<TSlotEx0<O>>(owner, function));
}

template <class O, class A>
void Connect(TSignal1<A>& signal, O* owner, void (O::*function)(A)) {
    signal.Append(std::make_unique<TSlotEx1<O, A>>(owner, function));
}

template <class O, class A, class B>
void Connect(TSignal2<A, B>& signal, O* owner, void (O::*function)(A, B)) {
    signal.Append(std::make_unique<TSlotEx2<O, A, B>>(owner, function));
}

inline void InvokeSlots0(CSignal0& signal) {
    signal.Emit([](ISlot0& slot) { slot.Call(); });
}

template <class A>
void EmitSignal1(TSignal1<A>& signal, A a) {
    signal.Emit([&a](TSlot1<A>& slot) { slot.Call(a); });
}

template <class A, class B>
void EmitSignal2(TSignal2<A, B>& signal, A a, B b) {
    signal.Emit([&a, &b](TSlot2<A, B>& slot) { slot.Call(a, b); });
}

// Deletes every slot of the owner; the others keep their order.
template <class Slot>
void DisconnectSlotsOf(TSignal<Slot>& signal, const void* owner) {
    signal.DisconnectOwner(owner);
}

}  // namespace Tw
