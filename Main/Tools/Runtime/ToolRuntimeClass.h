#pragma once
// EToolsManager::CToolRuntimeClass<T>: the class factory's creator of one
// class of this layer.  It registers itself under T's identifier while it
// lives.  A T that answers kSingletonId is made once and kept (owned by the
// runtime class); any other T is made anew for every call (owned by the
// caller).

#include <cstdint>
#include <string>
#include <typeinfo>

#include "Tools/Input/InputDriven.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Core/Object.h"

namespace EToolsManager {

class IClassInfo {
public:
    virtual bool ImplementsInterface(uint32_t interfaceId) const = 0;
    // Pairs of 32-bit values, the interface identifier first, ended by a
    // pair whose first value is 0; may be null.
    virtual const uint32_t* GetInterfaceTable() const = 0;

protected:
    ~IClassInfo() = default;
};

// Walks the zero-terminated table of (identifier, value) pairs.
bool TableImplementsInterface(const uint32_t* table, uint32_t interfaceId);

template <class T>
class CToolRuntimeClass final : public Tw::IObject, public Tw::IObjectCreator, public IClassInfo {
public:
    static constexpr uint32_t kClassId = 0x42543653;

    explicit CToolRuntimeClass(const uint32_t* interfaceTable = nullptr)
        : m_Interfaces(interfaceTable), m_Name(Tw::DemangleTypeName(typeid(T).name())) {
        Tw::GetClassFactory()->Register(this, T::kClassId);
    }
    ~CToolRuntimeClass() override {
        delete m_Instance;
        Tw::GetClassFactory()->Unregister(this);
    }
    CToolRuntimeClass(const CToolRuntimeClass&) = delete;
    CToolRuntimeClass& operator=(const CToolRuntimeClass&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        if (interfaceId == kClassInfoId) return static_cast<IClassInfo*>(this);
        if (interfaceId == Tw::kIObjectCreatorId) return static_cast<Tw::IObjectCreator*>(this);
        return nullptr;
    }

    uint32_t GetClassID() const override { return T::kClassId; }
    const char* GetClassName() const override { return m_Name.c_str(); }
    Tw::IObject* CreateObject() const override {
        if (m_Instance == nullptr) m_Instance = new T();
        T* made = m_Instance;
        if (made->CastToIdentifier(kSingletonId) == nullptr) m_Instance = nullptr;
        return made;
    }

    // An object of the class going away stops being the kept instance.
    void ForgetInstance(const T* instance) {
        if (m_Instance == instance) m_Instance = nullptr;
    }

    bool ImplementsInterface(uint32_t interfaceId) const override {
        return TableImplementsInterface(m_Interfaces, interfaceId);
    }
    const uint32_t* GetInterfaceTable() const override { return m_Interfaces; }

private:
    const uint32_t* m_Interfaces;
    std::string m_Name;
    mutable T* m_Instance = nullptr;
};

}  // namespace EToolsManager
