#pragma once
// Tw::CXmlSerializationReader: maps the serializer operations onto a parsed
// XML document.  Blocks, collections and values are elements found by name
// (collections hand out their children in order, whatever their names).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlDocument.h"

namespace Tw {

class CXmlSerializationReader final : public ISerializationReader {
public:
    static constexpr uint32_t kMaxDepth = 128;

    CXmlSerializationReader(IXmlDocument* document, bool ownsDocument);
    ~CXmlSerializationReader() override;

    TW_SERIALIZER_OPERATIONS_OVERRIDE
    // The member loop, calling this reader's value operations directly.
    void SerializeMembers(void* object, SMemberDescriptor* table, int32_t tableIndex) override;

private:
    // 8- and 16-bit values: read, range-checked, stored.
    template <class T>
    void ReadNarrowInteger(T& value, const char* name, uint32_t flags);
    // A value parsed from its element's text; a parser's error is reported
    // with the file, the element and its line.
    template <class T, class Parse>
    void ReadParsedValue(T& value, const char* name, uint32_t flags, Parse parse);

public:

    IXmlDocument* GetDocument() const { return m_Document; }
    uint32_t GetDepth() const { return m_Depth; }

    // From now on marks each element a read finds, so that the elements no
    // read asked for can be listed once the reading is done.  A document is
    // tracked by one reader at a time.
    void TrackReadElements();
    // Calls visit for each element below the document node that no read
    // found since TrackReadElements, in document order; the children of
    // such an element are not visited, nor the elements of a class-factory
    // block whose class is unknown.  Nothing without tracking.
    void ForEachUnreadElement(const std::function<void(const SXmlNode&)>& visit) const;

protected:
    [[noreturn]] void ThrowMemberIDManagerMissing(uint32_t key) override;

private:
    enum ELevelMode : uint32_t { LevelBlock = 0, LevelCollectionStart = 1, LevelCollectionIterating = 2 };
    struct SLevel {
        const SXmlNode* element;
        const SXmlNode* cursor;
        uint32_t mode;
        uint32_t baseCounter;
        bool useOwnElement;
        // Members are read in the order they are written: a name is looked
        // for first in the child after the last one found in order (next);
        // a child found further on moves next past it.
        // seenNames holds a bit for the name of each child before next, so
        // that child is known to be the first of its name when the bit of
        // the name is clear.
        const SXmlNode* next;
        uint32_t nextOrdinal;  // next's place among the children (0: the first)
        uint64_t seenNames;
        // The index of the children by name (indexMask + 1 slots from
        // m_Index[indexBegin]), built when a name is first looked for past
        // next in an element of many children; indexMask 0 until then.
        uint32_t indexBegin;
        uint32_t indexMask;
        // A bit for the first three bytes of each child's name
        // (ChildNameFilterBit), built when a name is first looked for past
        // next or a member table is read (filterBuilt), so that most names
        // no child has, which is most of the optional members, are answered
        // from the filter alone.
        bool filterBuilt;
        uint64_t nameFilter[4];
    };
    // A slot of a children's index: the first child of a name, its place
    // among the children and the hash of its name (node null: an empty slot).
    struct SIndexSlot {
        const SXmlNode* node;
        uint32_t hash;
        uint32_t ordinal;
    };

    const SXmlNode* FindElement(const char* name, uint32_t flags);
    // The level element's first child of this name (as FindChild).
    const SXmlNode* FindChildInOrder(SLevel& level, const char* name);
    // The same when the name is not next's (or next may not be the first of
    // its name); comparedLength bytes of the name are known not to end it.
    const SXmlNode* FindChildPastNext(SLevel& level, const char* name, size_t comparedLength);
    // Indexes the level element's children by name, in slots above those of
    // the outer levels.
    void BuildChildIndex(SLevel& level);
    const SXmlNode* FindIndexedChild(const SLevel& level, const char* name, size_t length, uint32_t& ordinal) const;
    // Leaves the innermost level (its index slots are free again).
    void PopLevel();
    // Asked by the member loop before each entry of a table: passes over
    // (false) an optional value or ID whose element the level's children
    // cannot hold, as its look-up would find nothing and change nothing.
    friend class ISerializer;
    bool BeginTableMember(const SMemberDescriptor* table, SMemberDescriptor* entry);
    // Sets the level's name filter from its element's children.
    void BuildNameFilter(SLevel& level);
    // The text of a value element, or null when the value is missing.  A
    // text holding a NUL byte is refused: only texts read with their length
    // (FindValueBytes) may hold one.
    const char* FindValueText(const char* name, uint32_t flags);
    const char* FindValueBytes(const char* name, uint32_t flags, uint32_t& length);
    // The value of an attribute of the current element, or null when missing
    // and optional.
    const char* FindAttributeText(const char* name, uint32_t flags);
    void PushLevel(const SXmlNode* element, uint32_t mode, bool useOwnElement);

    // Throws the reader's report: the file, the element path (with the
    // failing name) and the line of the element last found, then the message.
    [[noreturn]] void Fail(const char* failingName, const char* format, ...) __attribute__((format(printf, 3, 4)));
    [[noreturn]] void ThrowReport(const char* failingName, const char* message);
    // The report's text: "Error while reading XML file "<file>"!", the
    // element path down to failingName, then the message.
    std::string DescribeError(const char* failingName, const char* message) const;

    IXmlDocument* m_Document;
    bool m_OwnsDocument;
    uint32_t m_Depth = 0;
    // kMaxDepth + 1 levels, passed on from one reader to the next on a
    // thread as the children's index storage is: a reader is made for every
    // file read, and the levels are too large for a small allocation.
    std::vector<SLevel> m_Levels;
    // The element the last value or attribute came from (null when it was
    // missing): reports give its line.
    const SXmlNode* m_LastElement = nullptr;
    // While tracking, the mark this reader leaves on the elements it finds
    // (their readMark); 0 when not tracking.  Marks are unique per tracking
    // reader, so another reader's marks on a shared document do not count.
    uint32_t m_ReadMark = 0;
    // The children's indices of the levels, innermost last, and the slots
    // in use.
    std::vector<SIndexSlot> m_Index;
    uint32_t m_IndexTop = 0;
};

}  // namespace Tw
