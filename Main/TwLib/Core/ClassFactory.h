#pragma once
// Tw::CClassFactory: the process-wide registry of (class identifier, class
// name, creator).  Filled by static registrations; the first registration
// of an identifier stays.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "TwLib/Core/Object.h"

namespace Tw {

using CreateFunction = IObject* (*)();

class CDefaultRuntimeClass : public IObjectCreator, public IObject {
public:
    static constexpr uint32_t kClassId = 0x74FECF20;
    CDefaultRuntimeClass(uint32_t classId, const char* name, CreateFunction create)
        : m_ClassId(classId), m_Name(name != nullptr ? name : ""), m_Create(create) {}

    uint32_t GetClassID() const override { return m_ClassId; }
    const char* GetClassName() const override { return m_Name.c_str(); }
    IObject* CreateObject() const override { return m_Create != nullptr ? m_Create() : nullptr; }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override {
        return interfaceId == kIObjectCreatorId ? static_cast<IObjectCreator*>(this) : nullptr;
    }

private:
    uint32_t m_ClassId;
    std::string m_Name;
    CreateFunction m_Create;
};

class IObjectEnumerator {
public:
    virtual ~IObjectEnumerator() = default;
    virtual bool Next() = 0;
    virtual void Destroy() = 0;
    virtual IObject* GetCurrent() const = 0;
};

class IClassFactory {
public:
    virtual ~IClassFactory() = default;
    virtual void Unregister(IObject* creatorObject) = 0;
    virtual IObject* GetCreator(uint32_t classId) const = 0;
    virtual IObjectEnumerator* CreateEnumerator() const = 0;
    virtual IObject* CreateObject(uint32_t classId) const = 0;
    virtual uint32_t GetClassIDByName(const char* name) const = 0;
    virtual const char* GetClassName(uint32_t classId) const = 0;
    virtual void Register(IObject* creatorObject, uint32_t classId) = 0;
    virtual void Register(uint32_t classId, const char* typeName, CreateFunction create) = 0;
    virtual uintptr_t GetClassData(uint32_t classId) const = 0;
};

class CClassFactory final : public IClassFactory {
public:
    struct SEntry {
        IObject* creatorObject = nullptr;
        bool owned = false;
        IObjectCreator* creator = nullptr;
        uintptr_t classData = 0;
    };
    // Identifiers are ordered as signed 32-bit numbers.
    struct SSignedLess {
        bool operator()(uint32_t a, uint32_t b) const { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }
    };
    using IdTable = std::map<uint32_t, SEntry, SSignedLess>;

    CClassFactory();
    CClassFactory(const CClassFactory&) = delete;
    CClassFactory& operator=(const CClassFactory&) = delete;
    ~CClassFactory() override;

    void Unregister(IObject* creatorObject) override;
    IObject* GetCreator(uint32_t classId) const override;
    IObjectEnumerator* CreateEnumerator() const override;
    IObject* CreateObject(uint32_t classId) const override;
    uint32_t GetClassIDByName(const char* name) const override;
    const char* GetClassName(uint32_t classId) const override;
    void Register(IObject* creatorObject, uint32_t classId) override;
    void Register(uint32_t classId, const char* typeName, CreateFunction create) override;
    uintptr_t GetClassData(uint32_t classId) const override;

    const IdTable& GetIdTable() const { return m_Ids; }

private:
    void Insert(uint32_t classId, const char* name, IObject* creatorObject, bool owned, IObjectCreator* creator);

    // The hashed look-ups by identifier and by name, kept beside m_Ids
    // (which keeps the order of the enumeration).
    struct SIndex;

    IdTable m_Ids;
    std::unique_ptr<SIndex> m_Index;
};

class CRuntimeClassEnumerator final : public IObjectEnumerator {
public:
    explicit CRuntimeClassEnumerator(const CClassFactory::IdTable& table) : m_Table(table) {}
    bool Next() override;
    void Destroy() override { delete this; }
    IObject* GetCurrent() const override { return m_Current; }

private:
    const CClassFactory::IdTable& m_Table;
    IObject* m_Current = nullptr;
    bool m_Started = false;
    CClassFactory::IdTable::const_iterator m_Position;
};

// The process-wide factory, created by its first user.
IClassFactory* GetClassFactory();
IClassFactory* CreateClassFactory();

// Demangled, qualified name of a type ("Tw::CEvent").
std::string DemangleTypeName(const char* mangled);

// Static registration of a factory-made class T with a default constructor.
template <class T>
struct TClassRegistration {
    TClassRegistration(uint32_t classId, const char* name = nullptr) {
        const std::string typeName = name != nullptr ? std::string(name) : DemangleTypeName(typeid(T).name());
        GetClassFactory()->Register(classId, typeName.c_str(), &Create);
    }
    static IObject* Create() { return new T(); }
};

}  // namespace Tw

// Registers a class with the factory at start-up:
//   TW_REGISTER_CLASS(Tw::CEvent, 0x472E2780)
// The registration object is named by __COUNTER__, not __LINE__, so that
// files built together in one unity translation unit never clash.
#define TW_REGISTER_CLASS_CONCAT2(a, b) a##b
#define TW_REGISTER_CLASS_CONCAT(a, b) TW_REGISTER_CLASS_CONCAT2(a, b)
#define TW_REGISTER_CLASS(Type, Id)                                                                     \
    static const ::Tw::TClassRegistration<Type> TW_REGISTER_CLASS_CONCAT(s_ClassRegistration_, __COUNTER__) { \
        Id                                                                                              \
    }
