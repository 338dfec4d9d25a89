#pragma once
// Reading typed-list type files: an XML (or any serialized) document whose
// top block (normally "root") holds the manager-wide members and one
// collection with one element per type.  Each element carries the attribute
// "id" (the type's name) and the optional attribute "value" (a requested
// number, 0 for the next free one); its children are the type's parts.
//
// The reader registers every non-empty name in the manager's ID manager and
// hands the element's parts to the caller's table at the resulting number.
// Extension files are read the same way into the same tables: a known name
// keeps its number and its new parts replace the old ones.
//
// Numbers index tables, so they are bounded: a requested number above
// kMaxTypeNumber (or an ID manager that has handed out more numbers than
// that) is refused with an exception naming the file and the type.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TwLib/Core/Object.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
}  // namespace Tw

namespace GGlue {

// The highest type number a type file may ask for or produce.
constexpr uint32_t kMaxTypeNumber = 0xFFFFu;

// Element names of one typed-list file.
struct STypedListLayout {
    // The top block ("root", version 1); null when the collection itself is
    // the document's top element (no manager members then).
    const char* topBlock;
    const char* collection;  // for example "Goods"
    const char* item;        // for example "Good"
};

// How the caller takes part in reading.
struct STypedListCallbacks {
    // The manager's own members inside the top block (Logic, Display);
    // may be empty.  Not called when the layout has no top block.
    std::function<void(Tw::ISerializer&)> managerMembers;
    // Reads one element's parts (inside the element block) into the
    // caller's pending record; called for every element, also for one whose
    // id turns out empty.
    std::function<void(Tw::ISerializer&)> readParts;
    // Takes the pending record for the given number (1 .. kMaxTypeNumber).
    std::function<void(uint32_t id)> store;
    // Drops the pending record of an element with an empty id (optional).
    std::function<void()> discard;
};

// True when the path names an existing file (a directory answers false).
bool TypeFileExists(Tw::IFileSystem& fileSystem, const Tw::CStr& path);

// The largest files read: an entity type file describes one type, a list
// file (Entities.xml, Goods.xml, ...) every type of its kind.
constexpr uint64_t kMaxEntityTypeFileSize = uint64_t{4} << 20;
constexpr uint64_t kMaxTypeListFileSize = uint64_t{64} << 20;

// A reader for the whole file, copied into memory first.  A missing file
// throws the file system's error, one larger than maxSize an error naming it
// before anything is read.
std::unique_ptr<Tw::ISerializationReader> OpenTypeFileReader(Tw::IFileSystem& fileSystem, const Tw::CStr& path,
                                                             uint64_t maxSize = kMaxTypeListFileSize);

// Registers name with the requested number (0: next free) and answers the
// number; refuses numbers above kMaxTypeNumber.  An empty name answers 0
// without registering.  ID conflicts throw the ID manager's errors.
uint32_t RegisterTypeName(Tw::CIDManager& ids, const Tw::CStr& name, uint32_t requested, const char* fileName);

// The collection loop on a reader that stands where the collection is
// expected (inside the top block, or at the document's top).
void ReadTypedListCollection(Tw::ISerializer& reader, Tw::CIDManager& ids, const char* collection, const char* item,
                             const STypedListCallbacks& callbacks, const char* fileName);

// Reads one whole file: the top block, the manager members, the collection.
void ReadTypedListFile(Tw::IFileSystem& fileSystem, const Tw::CStr& path, Tw::CIDManager& ids,
                       const STypedListLayout& layout, const STypedListCallbacks& callbacks);

// Reads the file only when it exists; answers whether it did.
bool ReadTypedListFileIfExists(Tw::IFileSystem& fileSystem, const Tw::CStr& path, Tw::CIDManager& ids,
                               const STypedListLayout& layout, const STypedListCallbacks& callbacks);

// Throws unless id can index a table (1 .. kMaxTypeNumber; 0 is accepted).
void CheckTypeNumber(uint32_t id, const char* what);

// The entry at id, growing the table with default entries to id + 1 first.
template <class T>
T& TableSlot(std::vector<T>& table, uint32_t id) {
    CheckTypeNumber(id, "table index");
    if (id >= table.size()) table.resize(size_t{id} + 1);
    return table[id];
}

// Reads a class-factory block (attribute "classname") and keeps the object
// only when it is a T: an unknown class name, or one of another class,
// gives null (the caller then puts default props in its place).
template <class T>
std::unique_ptr<T> ReadTypedPart(Tw::ISerializer& reader, const char* name, uint32_t flags) {
    std::unique_ptr<Tw::IObject> object(reader.ReadNewObject(name, flags));
    T* part = dynamic_cast<T*>(object.get());
    if (part == nullptr) return nullptr;
    object.release();
    return std::unique_ptr<T>(part);
}

}  // namespace GGlue
