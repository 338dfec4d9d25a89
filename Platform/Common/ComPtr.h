#pragma once
// An owning pointer to a reference-counted object (see Unknown.h).

#include <cstddef>
#include <utility>

namespace Platform {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `p`.
    explicit ComPtr(T* p) : m_P(p) {
        if (m_P != nullptr) m_P->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.m_P) {}
    ComPtr(ComPtr&& o) noexcept : m_P(std::exchange(o.m_P, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.Get())) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) {
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Adopts a reference the caller already owns (e.g. from a Create call).
    static ComPtr Adopt(T* p) {
        ComPtr r;
        r.m_P = p;
        return r;
    }
    T* Detach() { return std::exchange(m_P, nullptr); }
    void Reset() {
        if (T* p = std::exchange(m_P, nullptr)) p->Release();
    }
    // Releases the held object and hands out the slot for an out parameter.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_P;
    }

    T* Get() const { return m_P; }
    T* operator->() const { return m_P; }
    T& operator*() const { return *m_P; }
    explicit operator bool() const { return m_P != nullptr; }
    void Swap(ComPtr& o) noexcept { std::swap(m_P, o.m_P); }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_P == b.m_P; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.m_P == nullptr; }

private:
    T* m_P = nullptr;
};

}  // namespace Platform
