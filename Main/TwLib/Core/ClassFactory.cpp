#include "TwLib/Core/ClassFactory.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <memory>
#include <unordered_map>

namespace Tw {
namespace {

std::unique_ptr<IClassFactory>& FactoryHolder() {
    // Deleted by a static destructor at process exit.
    static std::unique_ptr<IClassFactory> factory;
    return factory;
}

void DebugTrace(int /*severity*/, const char* /*text*/) {
    // The debug-trace hook does nothing in this system.
}

}  // namespace

IClassFactory* CreateClassFactory() { return new CClassFactory(); }

IClassFactory* GetClassFactory() {
    auto& holder = FactoryHolder();
    if (!holder) holder.reset(CreateClassFactory());
    return holder.get();
}

std::string DemangleTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string result = (status == 0 && demangled != nullptr) ? demangled : mangled;
    free(demangled);
    return result;
}

struct CClassFactory::SIndex {
    std::unordered_map<uint32_t, const SEntry*> byId;  // the entries of m_Ids
    std::unordered_map<std::string_view, uint32_t> byName;  // keys view `names`
    std::deque<std::string> names;

    const SEntry* Find(uint32_t classId) const {
        const auto it = byId.find(classId);
        return it != byId.end() ? it->second : nullptr;
    }
};

CClassFactory::CClassFactory() : m_Index(std::make_unique<SIndex>()) {}

CClassFactory::~CClassFactory() {
    for (auto& [id, entry] : m_Ids) {
        if (entry.owned) delete entry.creatorObject;
    }
    m_Ids.clear();
}

void CClassFactory::Insert(uint32_t classId, const char* name, IObject* creatorObject, bool owned,
                           IObjectCreator* creator) {
    if (m_Index->byId.count(classId) != 0) {
        char text[512];
        snprintf(text, sizeof text, "IClassFactory::Register<%s>(): Class ID 0x%08x already registered!\n",
                 name != nullptr ? name : "", classId);
        DebugTrace(2, text);
        if (owned) delete creatorObject;
        return;
    }
    const SEntry& entry = m_Ids[classId] = SEntry{creatorObject, owned, creator, 0};
    m_Index->byId[classId] = &entry;
    const std::string_view key = name != nullptr ? name : "";
    const auto named = m_Index->byName.find(key);
    if (named != m_Index->byName.end()) {
        named->second = classId;  // a name given to two identifiers answers the later
    } else {
        m_Index->byName.emplace(m_Index->names.emplace_back(key), classId);
    }
}

void CClassFactory::Register(IObject* creatorObject, uint32_t classId) {
    if (creatorObject == nullptr) return;
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(kIObjectCreatorId));
    if (creator == nullptr) return;
    if (classId == 0) classId = creator->GetClassID();
    Insert(classId, creator->GetClassName(), creatorObject, false, creator);
}

void CClassFactory::Register(uint32_t classId, const char* typeName, CreateFunction create) {
    const char* name = typeName != nullptr ? typeName : "";
    static constexpr char kPrefix[] = "class ";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    if (strncmp(name, kPrefix, kPrefixLength) == 0 && name[kPrefixLength] != '\0') name += kPrefixLength;
    if (m_Index->byId.count(classId) != 0) {
        Insert(classId, name, nullptr, false, nullptr);  // traces and ignores
        return;
    }
    auto* runtimeClass = new CDefaultRuntimeClass(classId, name, create);
    Insert(classId, name, runtimeClass, true, runtimeClass);
}

void CClassFactory::Unregister(IObject* creatorObject) {
    if (creatorObject == nullptr) return;
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(kIObjectCreatorId));
    if (creator == nullptr) return;
    const auto it = m_Ids.find(creator->GetClassID());
    if (it == m_Ids.end() || it->second.owned) return;
    m_Index->byId.erase(it->first);
    m_Ids.erase(it);
}

IObject* CClassFactory::GetCreator(uint32_t classId) const {
    const SEntry* entry = m_Index->Find(classId);
    return entry != nullptr ? entry->creatorObject : nullptr;
}

IObjectEnumerator* CClassFactory::CreateEnumerator() const { return new CRuntimeClassEnumerator(m_Ids); }

IObject* CClassFactory::CreateObject(uint32_t classId) const {
    const SEntry* entry = m_Index->Find(classId);
    if (entry == nullptr || entry->creator == nullptr) return nullptr;
    return entry->creator->CreateObject();
}

uint32_t CClassFactory::GetClassIDByName(const char* name) const {
    if (name == nullptr || name[0] == '\0') return 0;
    const auto it = m_Index->byName.find(std::string_view(name));
    return it != m_Index->byName.end() ? it->second : 0;
}

const char* CClassFactory::GetClassName(uint32_t classId) const {
    const SEntry* entry = m_Index->Find(classId);
    if (entry == nullptr || entry->creator == nullptr) return nullptr;
    return entry->creator->GetClassName();
}

uintptr_t CClassFactory::GetClassData(uint32_t classId) const {
    const SEntry* entry = m_Index->Find(classId);
    return entry != nullptr ? entry->classData : 0;
}

bool CRuntimeClassEnumerator::Next() {
    if (!m_Started) {
        m_Started = true;
        m_Position = m_Table.begin();
    } else if (m_Position != m_Table.end()) {
        ++m_Position;
    }
    if (m_Position == m_Table.end()) {
        m_Current = nullptr;
        return false;
    }
    m_Current = m_Position->second.creatorObject;
    return true;
}

}  // namespace Tw
