/*
 * Keeps a registry of classes by numeric identifier and by name, and creates objects through the
 * creators registered for them. Both Register forms end in Insert, which stores the entry in m_Ids
 * and enters it in the index; lookups by identifier or name go to the index, while the enumerator
 * walks the map. An entry records whether the factory owns its creator object, and this decides
 * who deletes it. The map and the index must be changed together, because the index holds pointers
 * to the map's entries.
 */
#include "TwLib/Core/ClassFactory.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Builds the factory on the first call and hands out the same one afterwards. The holder keeps
// ownership, so callers must not delete the result.
IClassFactory* GetClassFactory() {
    auto& holder = FactoryHolder();
    if (!holder) holder.reset(CreateClassFactory());
    return holder.get();
}

std::string DemangleTypeName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The text is copied before the buffer is released. When demangling fails the mangled name is
    // returned instead, and free then gets a null pointer, which it accepts.
    std::string result = (status == 0 && demangled != nullptr) ? demangled : mangled;
    free(demangled);
    return result;
}

namespace {

// The hash of a class name, eight bytes a step: names are looked up by the
// text a file gives, many times each while type files are read.
uint32_t ClassNameHash(std::string_view name) {
    // The length goes into the start value because the tail is padded with zeros below; without
    // it, a name and the same name followed by a zero byte could hash alike.
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        uint64_t chunk;
        // Copied rather than read through a cast pointer, as the characters need not be aligned
        // for a 64-bit read.
        memcpy(&chunk, name.data() + at, 8);
        hash = (hash ^ chunk) * 0xC2B2AE3D27D4EB4Full;
        hash ^= hash >> 29;
    }
    if (at < name.size()) {
        uint64_t chunk = 0;
        // Takes the last 1 to 7 bytes: a name of 11 characters makes one full step above and
        // leaves 3 for here.
        memcpy(&chunk, name.data() + at, name.size() - at);
        hash = (hash ^ chunk) * 0xC2B2AE3D27D4EB4Full;
        hash ^= hash >> 29;
    }
    return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
}

}  // namespace

struct CClassFactory::SIndex {
    std::unordered_map<uint32_t, const SEntry*> byId;  // the entries of m_Ids
    // The names, by open addressing in one array (a slot's name null: empty;
    // at most half the slots in use), each with its hash and its length.
    struct SNameSlot {
        const char* name = nullptr;  // the characters of a text in `names`
        uint32_t length = 0;
        uint32_t hash = 0;
        uint32_t classId = 0;
    };
    // The slot count must stay a power of two, because NameSlot turns a hash into a position with
    // a mask. It starts at 64 and only doubles.
    std::vector<SNameSlot> byName = std::vector<SNameSlot>(64);
    size_t namesUsed = 0;
    // A deque does not move its elements when it grows at the end, so the character pointers in
    // the slots stay valid. A vector would move short texts stored inside the string objects.
    std::deque<std::string> names;

    const SEntry* Find(uint32_t classId) const {
        const auto it = byId.find(classId);
        return it != byId.end() ? it->second : nullptr;
    }

    // The slot of a name, or the empty slot where it would go.
    size_t NameSlot(std::string_view name, uint32_t hash) const {
        const size_t mask = byName.size() - 1;
        // Probing wraps round: in 64 slots the hash 0x7F starts at 63 and goes on at 0. For a name
        // that is absent the loop ends only at an empty slot, which is why the table must never
        // fill up.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const SNameSlot& slot = byName[i];
            if (slot.name == nullptr) return i;
            // Hash and length are compared first, so the characters are looked at only for a
            // likely match.
            if (slot.hash == hash && slot.length == name.size() && memcmp(slot.name, name.data(), name.size()) == 0) {
                return i;
            }
        }
    }
    const SNameSlot& FindName(std::string_view name) const { return byName[NameSlot(name, ClassNameHash(name))]; }

    // Gives the name the identifier (a name given to two identifiers
    // answers the later).
    void SetName(std::string_view name, uint32_t classId) {
        const uint32_t hash = ClassNameHash(name);
        SNameSlot& slot = byName[NameSlot(name, hash)];
        if (slot.name != nullptr) {
            slot.classId = classId;
            return;
        }
        // The table keeps its own copy of the text, so the caller's characters need not outlive
        // the call.
        const std::string& kept = names.emplace_back(name);
        slot = SNameSlot{kept.c_str(), static_cast<uint32_t>(kept.size()), hash, classId};
        // In 64 slots the 32nd name still fits; the 33rd gives 66, which is more than 64, and the
        // table doubles to 128.
        if (++namesUsed * 2 <= byName.size()) return;
        std::vector<SNameSlot> old(byName.size() * 2);
        old.swap(byName);
        for (const SNameSlot& moved : old) {
            // Positions depend on the table size, so each name is placed afresh, using its stored
            // hash. The names are distinct, so each search ends at an empty slot.
            if (moved.name != nullptr) byName[NameSlot(std::string_view(moved.name, moved.length), moved.hash)] = moved;
        }
    }
};

CClassFactory::CClassFactory() : m_Index(std::make_unique<SIndex>()) {}

CClassFactory::~CClassFactory() {
    for (auto& [id, entry] : m_Ids) {
        // Creator objects registered from outside belong to whoever registered them and are left
        // alone.
        if (entry.owned) delete entry.creatorObject;
    }
    m_Ids.clear();
}

void CClassFactory::Insert(uint32_t classId, const char* name, IObject* creatorObject, bool owned,
                           IObjectCreator* creator) {
    // The first registration of an identifier stays. A rejected object that was handed over as
    // owned is deleted here, since no entry will hold it.
    if (m_Index->byId.count(classId) != 0) {
        char text[512];
        snprintf(text, sizeof text, "IClassFactory::Register<%s>(): Class ID 0x%08x already registered!\n",
                 name != nullptr ? name : "", classId);
        DebugTrace(2, text);
        if (owned) delete creatorObject;
        return;
    }
    // The index keeps the address of the entry inside m_Ids, so an entry must stay where it is for
    // as long as it is registered.
    const SEntry& entry = m_Ids[classId] = SEntry{creatorObject, owned, creator, 0};
    m_Index->byId[classId] = &entry;
    m_Index->SetName(name != nullptr ? name : "", classId);
}

void CClassFactory::Register(IObject* creatorObject, uint32_t classId) {
    if (creatorObject == nullptr) return;
    // An object that does not offer the creator interface is ignored without an error, just like a
    // null one.
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(kIObjectCreatorId));
    if (creator == nullptr) return;
    // Zero means that the creator's own identifier is used; any other value overrides it for this
    // entry.
    if (classId == 0) classId = creator->GetClassID();
    Insert(classId, creator->GetClassName(), creatorObject, false, creator);
}

void CClassFactory::Register(uint32_t classId, const char* typeName, CreateFunction create) {
    const char* name = typeName != nullptr ? typeName : "";
    static constexpr char kPrefix[] = "class ";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    // Turns "class CTree" into "CTree". A name that consists of the prefix alone is left whole, so
    // that it does not become empty.
    if (strncmp(name, kPrefix, kPrefixLength) == 0 && name[kPrefixLength] != '\0') name += kPrefixLength;
    // Tested before the runtime class is allocated, so a duplicate creates nothing; Insert gets a
    // null object that is not owned and has nothing to delete.
    if (m_Index->byId.count(classId) != 0) {
        Insert(classId, name, nullptr, false, nullptr);  // traces and ignores
        return;
    }
    auto* runtimeClass = new CDefaultRuntimeClass(classId, name, create);
    // The same object serves as creator object and creator. It is passed as owned, so the
    // destructor of the factory deletes it.
    Insert(classId, name, runtimeClass, true, runtimeClass);
}

void CClassFactory::Unregister(IObject* creatorObject) {
    if (creatorObject == nullptr) return;
    auto* creator = static_cast<IObjectCreator*>(creatorObject->CastToIdentifier(kIObjectCreatorId));
    if (creator == nullptr) return;
    const auto it = m_Ids.find(creator->GetClassID());
    // Entries whose creator the factory made itself cannot be removed this way; they last until
    // the factory is destroyed.
    if (it == m_Ids.end() || it->second.owned) return;
    // The index entry goes first: erasing from m_Ids invalidates the iterator that supplies the
    // key, and would leave the index pointing at a destroyed entry.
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
    // An unknown identifier and an entry without a creator both give null, so callers have to
    // check the result.
    if (entry == nullptr || entry->creator == nullptr) return nullptr;
    return entry->creator->CreateObject();
}

uint32_t CClassFactory::GetClassIDByName(const char* name) const {
    // Zero is the answer for a null, empty or unknown name alike.
    if (name == nullptr || name[0] == '\0') return 0;
    const SIndex::SNameSlot& slot = m_Index->FindName(name);
    return slot.name != nullptr ? slot.classId : 0;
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
    // The enumerator starts before the first entry, so Next has to be called once before there is
    // a current object. At the end it stays put, and further calls keep answering false with a
    // null current object.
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
