#pragma once
// Bound member-function callbacks of the sound library.  A callback holds an
// owner and one of its member functions; Call runs it, Export hands out a
// plain function, the owner and the member function, which is all a table
// such as CSndFile keeps, so a host may bind from a temporary callback.

#include <cstring>
#include <utility>

// Storage for any member function pointer.
struct SSndMemberFn {
    alignas(void*) unsigned char bytes[2 * sizeof(void*)] = {};
};

// An exported callback: plain function, owner, member function.  Unbound
// while the function is null.
template <class R, class... A>
struct SSndExported {
    using Thunk = R (*)(void* owner, const SSndMemberFn& fn, A... args);
    Thunk thunk = nullptr;
    void* owner = nullptr;
    SSndMemberFn fn;

    bool IsBound() const { return thunk != nullptr; }
    R operator()(A... args) const { return thunk(owner, fn, std::forward<A>(args)...); }
};

template <class O, class R, class... A>
class TSndCallback {
public:
    using MemberFn = R (O::*)(A...);
    static_assert(sizeof(MemberFn) <= sizeof(SSndMemberFn::bytes));

    TSndCallback(O* owner, MemberFn fn) : m_Owner(owner), m_Fn(fn) {}
    virtual ~TSndCallback() = default;

    virtual R Call(A... args) { return (m_Owner->*m_Fn)(std::forward<A>(args)...); }
    virtual void Export(SSndExported<R, A...>& out) const {
        out.thunk = &Invoke;
        out.owner = m_Owner;
        std::memcpy(out.fn.bytes, &m_Fn, sizeof(m_Fn));
    }
    SSndExported<R, A...> Exported() const {
        SSndExported<R, A...> out;
        Export(out);
        return out;
    }

private:
    static R Invoke(void* owner, const SSndMemberFn& stored, A... args) {
        MemberFn fn;
        std::memcpy(&fn, stored.bytes, sizeof(fn));
        return (static_cast<O*>(owner)->*fn)(std::forward<A>(args)...);
    }

    O* m_Owner;
    MemberFn m_Fn;
};

// One argument, no result.
template <class O, class A>
class CSndUtlCallback1 : public TSndCallback<O, void, A> {
public:
    using TSndCallback<O, void, A>::TSndCallback;
};

// One argument and a result.
template <class O, class A, class R>
class CSndUtlCallback1R : public TSndCallback<O, R, A> {
public:
    using TSndCallback<O, R, A>::TSndCallback;
};

// Three arguments, no result.
template <class O, class A1, class A2, class A3>
class CSndUtlCallback3 : public TSndCallback<O, void, A1, A2, A3> {
public:
    using TSndCallback<O, void, A1, A2, A3>::TSndCallback;
};
