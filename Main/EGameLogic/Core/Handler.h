#pragma once
// Handler objects and the sorted handler table of every receiver.
//
// EGL::IHandler<TArg> binds nothing by itself: EGL::THandler calls a member
// function of its owner with the argument converted to the class the owner
// expects.  A receiver keeps its handlers in an EGL::THandlerTable, sorted by
// id, the handlers of one id in the order of registration; the table owns
// them.  Events (Tw::CEvent) and tasks (EGL::CTaskArgs) use the same table.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "TwLib/Core/Downcast.h"

namespace EGL {

template <class TArg, class TResult = void>
class IHandler {
public:
    virtual ~IHandler() = default;
    virtual TResult Handle(TArg& argument) = 0;
};

// Calls owner->*function with the argument as TArgClass.  An argument of
// another class (a task list naming a task type with the wrong argument
// class) is not passed on: the call is skipped.
template <class TArg, class TArgClass, class TOwner>
class THandler final : public IHandler<TArg, void> {
public:
    using Function = void (TOwner::*)(TArgClass&);

    THandler(TOwner* owner, Function function) : m_Owner(owner), m_Function(function) {}

    void Handle(TArg& argument) override {
        if constexpr (std::is_same_v<TArg, TArgClass>) {
            (m_Owner->*m_Function)(argument);
        } else {
            if (auto* typed = Tw::Downcast<TArgClass>(&argument)) (m_Owner->*m_Function)(*typed);
        }
    }

private:
    TOwner* m_Owner;
    Function m_Function;
};

// NewHandler<Tw::CEvent>(this, &COwner::HandleEventX) and
// NewHandler<EGL::CTaskArgs>(this, &COwner::HandleTaskX).
template <class TArg, class TArgClass, class TOwner>
IHandler<TArg>* NewHandler(TOwner* owner, void (TOwner::*function)(TArgClass&)) {
    return new THandler<TArg, TArgClass, TOwner>(owner, function);
}

// The state handlers of entities: given the remaining time budget of the
// turn, they answer the time used, or -1.
class IStateHandler {
public:
    virtual ~IStateHandler() = default;
    virtual int32_t Handle(int32_t budget) = 0;
    // The first turn from which Handle may do more than answer -1 and change
    // nothing; the next turn when the handler cannot tell.
    virtual int32_t GetIdleUntil(int32_t turn) const { return turn + 1; }
};

template <class TOwner>
class TStateHandler final : public IStateHandler {
public:
    using Function = int32_t (TOwner::*)(int32_t);

    TStateHandler(TOwner* owner, Function function) : m_Owner(owner), m_Function(function) {}
    int32_t Handle(int32_t budget) override { return (m_Owner->*m_Function)(budget); }

private:
    TOwner* m_Owner;
    Function m_Function;
};

// A small list of handlers collected for one dispatch: up to eight without
// allocating.
template <class THandlerType>
class THandlerList {
public:
    void Add(THandlerType* handler) {
        if (m_Count < kInline) {
            m_Inline[m_Count] = handler;
        } else {
            if (m_More.empty()) m_More.assign(m_Inline, m_Inline + kInline);
            m_More.push_back(handler);
        }
        ++m_Count;
    }
    uint32_t Size() const { return m_Count; }
    THandlerType* operator[](uint32_t i) const { return m_More.empty() ? m_Inline[i] : m_More[i]; }

private:
    static constexpr uint32_t kInline = 8;
    THandlerType* m_Inline[kInline] = {};
    std::vector<THandlerType*> m_More;
    uint32_t m_Count = 0;
};

// A vector of (id, handler) pairs sorted by id, owning its handlers.
// Handlers added out of order wait in a list of their own and are put in
// place all together when the table is next read: a receiver that
// registers dozens of handlers at once (an entity and its behaviours) pays
// one sort and one merge, not a shift of the table for every handler.
// The logic is single-threaded; reading a table may thus settle it.
template <class THandlerType>
class THandlerTable {
public:
    using Entry = std::pair<int32_t, THandlerType*>;

    THandlerTable() = default;
    THandlerTable(const THandlerTable&) = delete;
    THandlerTable& operator=(const THandlerTable&) = delete;
    ~THandlerTable() { Clear(); }

    bool IsAccepting() const { return m_Accepting; }
    // A table that no longer accepts keeps what it holds but dispatches
    // nothing and refuses new handlers.
    void SetAccepting(bool accepting) { m_Accepting = accepting; }

    // Inserts after the handlers already held for the id; a refused handler
    // is deleted at once.
    void Add(int32_t id, THandlerType* handler) { Register(id, handler, false); }

    // One handler per id: an existing one is replaced and deleted.
    void Replace(int32_t id, THandlerType* handler) { Register(id, handler, true); }

    // The first handler of the id; none while the table does not accept.
    THandlerType* Find(int32_t id) const {
        if (!m_Accepting) return nullptr;
        Settle();
        auto it = LowerBound(id);
        return it != m_Entries.end() && it->first == id ? it->second : nullptr;
    }

    // Appends every handler of the id in table order; nothing while the table
    // does not accept.
    template <class TList>
    void Collect(int32_t id, TList& list) const {
        if (!m_Accepting) return;
        Settle();
        for (auto it = LowerBound(id); it != m_Entries.end() && it->first == id; ++it) list.Add(it->second);
    }

    uint32_t Size() const {
        Settle();
        return static_cast<uint32_t>(m_Entries.size());
    }
    const std::vector<Entry>& GetEntries() const {
        Settle();
        return m_Entries;
    }

    void Clear() {
        for (Entry& entry : m_Entries) delete entry.second;
        for (SPending& pending : m_Pending) delete pending.Handler;
        m_Entries.clear();
        std::vector<SPending>().swap(m_Pending);
    }

private:
    struct SPending {
        int32_t Id;
        uint32_t Arrival;  // the position in the waiting list when it came
        THandlerType* Handler;
        bool Replacing;
    };

    void Register(int32_t id, THandlerType* handler, bool replacing) {
        if (handler == nullptr) return;
        if (!m_Accepting) {
            delete handler;
            return;
        }
        if (replacing && ReplaceHeld(id, handler)) return;
        // A handler whose id follows every one held goes in place at once.
        if (m_Pending.empty() && (m_Entries.empty() || m_Entries.back().first < id)) {
            m_Entries.emplace_back(id, handler);
            return;
        }
        // A replacing handler whose id is only waiting finds the one it
        // replaces when the waiting handlers are put in place.
        m_Pending.push_back(SPending{id, static_cast<uint32_t>(m_Pending.size()), handler, replacing});
    }

    // Puts the handler over the first one of its id held in place and
    // deletes that one at once.
    bool ReplaceHeld(int32_t id, THandlerType* handler) {
        const auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), id, LessId);
        if (it == m_Entries.end() || it->first != id) return false;
        THandlerType* old = it->second;
        it->second = handler;
        delete old;
        return true;
    }

    // Puts the waiting handlers in place after those of their ids, in the
    // order they came; a replacing one takes the place of the first handler
    // of its id (held or come before it) and deletes it.
    void Settle() const {
        if (m_Pending.empty()) return;
        // By id, and in order of arrival within an id (a sort that needs no
        // buffer of its own; the waiting list often comes in order).
        const auto before = [](const SPending& a, const SPending& b) {
            return a.Id != b.Id ? a.Id < b.Id : a.Arrival < b.Arrival;
        };
        if (!std::is_sorted(m_Pending.begin(), m_Pending.end(), before)) {
            std::sort(m_Pending.begin(), m_Pending.end(), before);
        }
        std::vector<Entry> merged;
        merged.reserve(m_Entries.size() + m_Pending.size());
        auto held = m_Entries.begin();
        size_t idStart = 0;
        int32_t lastId = 0;
        for (size_t i = 0; i < m_Pending.size(); ++i) {
            const SPending& pending = m_Pending[i];
            if (i == 0 || pending.Id != lastId) {
                while (held != m_Entries.end() && held->first < pending.Id) merged.push_back(*held++);
                idStart = merged.size();
                while (held != m_Entries.end() && held->first == pending.Id) merged.push_back(*held++);
                lastId = pending.Id;
            }
            if (pending.Replacing && merged.size() > idStart) {
                delete merged[idStart].second;
                merged[idStart].second = pending.Handler;
            } else {
                merged.emplace_back(pending.Id, pending.Handler);
            }
        }
        merged.insert(merged.end(), held, m_Entries.end());
        m_Entries.swap(merged);
        std::vector<SPending>().swap(m_Pending);
    }

    static bool LessId(const Entry& entry, int32_t id) { return entry.first < id; }
    typename std::vector<Entry>::const_iterator LowerBound(int32_t id) const {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), id, LessId);
    }

    mutable std::vector<Entry> m_Entries;
    mutable std::vector<SPending> m_Pending;
    bool m_Accepting = true;
};

}  // namespace EGL
