#pragma once
// Named resources loaded on first use.  A resource manager numbers the names
// of its resources through an ID manager and keeps one proxy per ID; users
// keep counted references to proxies and resolve them when they draw, which
// loads the resource through the manager the first time.  The effect
// manager and the kit-texture manager are such managers.

#include <cstdint>
#include <utility>
#include <vector>

#include "TwLib/IDManager/IDManager.h"

namespace Tw {

template <class T>
class TResourceManager;

template <class T>
class TResourceProxyBase {
public:
    TResourceProxyBase() = default;
    TResourceProxyBase(const TResourceProxyBase&) = delete;
    TResourceProxyBase& operator=(const TResourceProxyBase&) = delete;
    virtual ~TResourceProxyBase() = default;

    // The resource for this proxy, or null (the base has none to give).
    virtual T Load() { return T(); }
    // Gives the held resource back.
    virtual void Unload() { m_Resource = T(); }
    // Unloads the current resource and keeps `resource`.
    virtual void SetResource(T resource) {
        Unload();
        m_Resource = resource;
    }

    void AddRef() { ++m_RefCount; }
    void ReleaseRef() {
        if (--m_RefCount == 0) delete this;
    }

    T m_Resource = T();
    uint32_t m_RefCount = 0;
};

template <class T>
class TResourceProxyResMgr final : public TResourceProxyBase<T> {
public:
    TResourceProxyResMgr(TResourceManager<T>* manager, uint32_t id) : m_Manager(manager), m_ID(id) {}
    ~TResourceProxyResMgr() override { Unload(); }

    T Load() override {
        if (m_Manager == nullptr) return T();
        return m_Manager->LoadResource(m_Manager->GetIDManager().GetName(m_ID).c_str());
    }
    void Unload() override {
        T resource = std::exchange(this->m_Resource, T());
        if (resource != T() && m_Manager != nullptr) m_Manager->UnloadResource(resource);
    }

    TResourceManager<T>* m_Manager;
    uint32_t m_ID;
};

// A counted reference to a proxy.
template <class T>
class TResourceProxyRef {
public:
    TResourceProxyRef() = default;
    explicit TResourceProxyRef(TResourceProxyBase<T>* proxy) : m_Proxy(proxy) {
        if (m_Proxy != nullptr) m_Proxy->AddRef();
    }
    TResourceProxyRef(const TResourceProxyRef& other) : TResourceProxyRef(other.m_Proxy) {}
    TResourceProxyRef& operator=(const TResourceProxyRef& other) {
        Assign(other.m_Proxy);
        return *this;
    }
    ~TResourceProxyRef() { Assign(nullptr); }

    void Assign(TResourceProxyBase<T>* proxy) {
        if (proxy != nullptr) proxy->AddRef();
        TResourceProxyBase<T>* old = std::exchange(m_Proxy, proxy);
        if (old != nullptr) old->ReleaseRef();
    }
    TResourceProxyBase<T>* Get() const { return m_Proxy; }
    bool IsEmpty() const { return m_Proxy == nullptr; }

private:
    TResourceProxyBase<T>* m_Proxy = nullptr;
};

// Null for an empty reference; otherwise the proxy's resource, loaded now
// when it has none yet.
template <class T>
T ResolveResourceProxy(const TResourceProxyRef<T>& reference) {
    TResourceProxyBase<T>* proxy = reference.Get();
    if (proxy == nullptr) return T();
    if (proxy->m_Resource == T()) proxy->m_Resource = proxy->Load();
    return proxy->m_Resource;
}

template <class T>
class TResourceManager {
public:
    TResourceManager() {
        m_Proxies.reserve(64);
        m_Proxies.emplace_back();
    }
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;
    // Proxies that users still hold forget the manager; a derived manager
    // unloads its resources (UnloadAllResources) before this runs.
    virtual ~TResourceManager() {
        for (TResourceProxyRef<T>& entry : m_Proxies) Detach(entry.Get());
    }

    virtual T LoadResource(const char* name) = 0;
    virtual void UnloadResource(T resource) = 0;

    // The entry for a name, registering the name and creating its proxy
    // (unloaded) when needed; the empty name gives the empty entry 0.
    TResourceProxyRef<T>& GetProxyByName(const char* name) {
        if (name == nullptr || *name == '\0') return m_Proxies[0];
        const uint32_t id = m_IDs.RegisterID(name);
        return EnsureProxy(id);
    }
    // The entry for an ID; entry 0 (empty) when out of range.
    TResourceProxyRef<T>& GetResourceProxyByID(uint32_t id) {
        return id < m_Proxies.size() ? m_Proxies[id] : m_Proxies[0];
    }
    CIDManager& GetIDManager() { return m_IDs; }
    const CIDManager& GetIDManager() const { return m_IDs; }
    uint32_t GetProxyCount() const { return static_cast<uint32_t>(m_Proxies.size()); }

protected:
    TResourceProxyRef<T>& EnsureProxy(uint32_t id) {
        if (id == 0) return m_Proxies[0];
        if (id >= m_Proxies.size()) m_Proxies.resize(id + 1);
        if (m_Proxies[id].IsEmpty()) m_Proxies[id].Assign(new TResourceProxyResMgr<T>(this, id));
        return m_Proxies[id];
    }
    // Every proxy gives its resource back.
    void UnloadAllResources() {
        for (TResourceProxyRef<T>& entry : m_Proxies) {
            if (entry.Get() != nullptr) entry.Get()->Unload();
        }
    }

private:
    void Detach(TResourceProxyBase<T>* proxy) {
        auto* owned = dynamic_cast<TResourceProxyResMgr<T>*>(proxy);
        if (owned != nullptr && owned->m_Manager == this) owned->m_Manager = nullptr;
    }

    CIDManager m_IDs;
    std::vector<TResourceProxyRef<T>> m_Proxies;
};

}  // namespace Tw
