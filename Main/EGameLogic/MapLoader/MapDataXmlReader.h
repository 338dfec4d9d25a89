#pragma once
// EGL::CMapDataXmlReader: the reader of a map's "MapData.xml".  The file
// keeps the values of a record as attributes of the record's element,
// while blocks (nested records) and collections are child elements:
//
//   <E T="U_Soldier" Pl="1" S="1." O="9.000000e+01"><P X="100." Y="200."/></E>
//
// A value read inside a collection (a collection of plain values) is the
// text of the collection's next child element.  Collections hand out their
// children in document order whatever their names; a block asked for by
// name is the first child of that name.  A block answers the version it is
// asked for: the file keeps no versions, so the caller's form decides which
// member names are read.
//
// Missing required attributes or elements, malformed numbers, unknown ID
// names of members that must name known IDs and nesting beyond kMaxDepth
// throw Tw::CException with the file, the element path and the line.

#include <cstdint>
#include <string>

#include "TwLib/Serialization/Serializer.h"

namespace Tw {
class IXmlDocument;
struct SXmlNode;
}  // namespace Tw

namespace EGL {

class CMapDataXmlReader final : public Tw::ISerializationReader {
public:
    static constexpr uint32_t kMaxDepth = 128;

    CMapDataXmlReader(Tw::IXmlDocument* document, bool ownsDocument);
    ~CMapDataXmlReader() override;
    CMapDataXmlReader(const CMapDataXmlReader&) = delete;
    CMapDataXmlReader& operator=(const CMapDataXmlReader&) = delete;

    // The names the operations are declared with.
    using CStr = Tw::CStr;
    using CWStr = Tw::CWStr;
    using CIDManager = Tw::CIDManager;
    using SValueSerializer = Tw::SValueSerializer;

    TW_SERIALIZER_OPERATIONS_OVERRIDE

    uint32_t GetDepth() const { return m_Depth; }

protected:
    [[noreturn]] void ThrowMemberIDManagerMissing(uint32_t key) override;

private:
    enum ELevelMode : uint32_t { LevelBlock, LevelCollectionStart, LevelCollectionIterating };
    struct SLevel {
        const Tw::SXmlNode* element;
        const Tw::SXmlNode* cursor;
        uint32_t mode;
        uint32_t baseCounter;
    };

    // The next element of the current level: the next child of a collection
    // or the named child of a block (null when it is missing and optional).
    const Tw::SXmlNode* FindElement(const char* name, uint32_t flags);
    // The text of a value: an attribute of the current block's element, or
    // the text of the next child of a collection; null when missing and
    // optional.
    const char* FindValueText(const char* name, uint32_t flags);
    void PushLevel(const Tw::SXmlNode* element, uint32_t mode);
    template <class T, class Parse>
    void ReadParsed(T& value, const char* name, uint32_t flags, Parse parse);
    template <class T>
    void ReadNarrow(T& value, const char* name, uint32_t flags);
    void ReadID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags, bool mustExist);

    [[noreturn]] void Fail(const char* failingName, const char* format, ...) __attribute__((format(printf, 3, 4)));
    [[noreturn]] void ThrowReport(const char* failingName, const char* message);
    std::string DescribeError(const char* failingName, const char* message) const;

    Tw::IXmlDocument* m_Document;
    bool m_OwnsDocument;
    uint32_t m_Depth = 0;
    SLevel m_Levels[kMaxDepth + 1];
    const Tw::SXmlNode* m_LastElement = nullptr;
};

}  // namespace EGL
