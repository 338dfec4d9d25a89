/*
 * Answers the serializer's calls with values from a parsed XML document. A stack of levels follows
 * the nesting: a begin call finds an element and pushes it, the matching end call pops it, and
 * base class blocks are only counted on the level they share. Named values go through
 * FindValueText, which uses the mode of the top level to choose between an attribute and the next
 * collection item; the caller then converts the text. A missing optional element is pushed as
 * null, so the caller can run its reads and its end call unchanged. Errors leave through
 * ThrowReport, which takes the position from the same stack.
 */
#include "EGameLogic/MapLoader/MapDataXmlReader.h"

#include <cstdarg>
#include <cstring>
#include <limits>
#include <type_traits>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Memory/Hex.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Strings/BoundedString.h"
#include "TwLib/Xml/XmlDocument.h"

namespace EGL {

// The levels keep bare pointers to the document's nodes, so the document must live as long as the
// reader is used. With ownsDocument the reader deletes it itself.
CMapDataXmlReader::CMapDataXmlReader(Tw::IXmlDocument* document, bool ownsDocument)
    : m_Document(document), m_OwnsDocument(ownsDocument) {
    // Zero is LevelBlock, so level 0 starts as an ordinary block with no base class open.
    memset(m_Levels, 0, sizeof m_Levels);
    m_Levels[0].element = document != nullptr ? document->GetDocumentNode() : nullptr;
}

CMapDataXmlReader::~CMapDataXmlReader() {
    if (m_OwnsDocument) delete m_Document;
}

// ---------------------------------------------------------------------------
// Errors

void CMapDataXmlReader::Fail(const char* failingName, const char* format, ...) {
    char message[2048];
    message[0] = '\0';
    va_list args;
    va_start(args, format);
    Tw::FormatBoundedV(message, sizeof message, format, args);
    va_end(args);
    // Formats given to Fail carry no closing mark. Messages caught from the parsers go straight to
    // ThrowReport and keep their own ending.
    Tw::AppendFormatBounded(message, sizeof message, "!");
    ThrowReport(failingName, message);
}

void CMapDataXmlReader::ThrowReport(const char* failingName, const char* message) {
    throw Tw::CException(DescribeError(failingName, message).c_str(), nullptr, 0);
}

// The path runs from level 1 to the current depth and ends with the failing name, so a bad Pl in
// an E block inside Entities is shown as Entities, E, Pl. Level 0 is the document node and is left
// out; a level pushed for a missing element appears as Unknown.
std::string CMapDataXmlReader::DescribeError(const char* failingName, const char* message) const {
    std::string text = "Error while reading XML file";
    if (m_Document != nullptr && !m_Document->GetFileName().IsEmpty()) {
        text += " \"";
        text += m_Document->GetFileName().c_str();
        text += "\"";
    }
    text += "!\nThe error location is ";
    for (uint32_t i = 1; i <= m_Depth; ++i) {
        text += "<";
        text += m_Levels[i].element != nullptr ? m_Levels[i].element->name : "Unknown";
        text += ">";
    }
    if (failingName != nullptr) {
        text += "<";
        text += failingName;
        text += ">";
    }
    // The element last looked at is more exact than the level: for a collection item it is the
    // item, while the level holds the collection. FindElement clears it first, so a failed search
    // reports the line of the enclosing element.
    const Tw::SXmlNode* element = m_LastElement != nullptr ? m_LastElement : m_Levels[m_Depth].element;
    if (element != nullptr && element->line != 0) {
        text += " in line ";
        text += std::to_string(element->line);
    }
    text += ".\n";
    text += message != nullptr && message[0] != '\0' ? message : "Unknown error!";
    return text;
}

void CMapDataXmlReader::ThrowMemberIDManagerMissing(uint32_t key) {
    Fail(nullptr, "ID manager 0x%08x not registered", key);
}

// ---------------------------------------------------------------------------
// Finding elements and values

void CMapDataXmlReader::PushLevel(const Tw::SXmlNode* element, uint32_t mode) {
    // Callers compare m_Depth with kMaxDepth first: from depth 127 this fills index 128, the last
    // of the kMaxDepth + 1 levels. All fields are set because the slot may still hold a level
    // closed earlier.
    SLevel& level = m_Levels[++m_Depth];
    level.element = element;
    level.cursor = nullptr;
    level.mode = mode;
    level.baseCounter = 0;
}

// A block is searched by name, so its children can be asked for in any order. A collection moves
// one child on with each call and uses the name only in error texts; the optional flag does not
// help there, as running past the last child throws.
const Tw::SXmlNode* CMapDataXmlReader::FindElement(const char* name, uint32_t flags) {
    m_LastElement = nullptr;
    SLevel& level = m_Levels[m_Depth];
    // A required element directly inside a missing block still throws, although the block itself
    // was optional. In a missing collection, or at level 0 without a document, the answer is null.
    if (level.element == nullptr) {
        // Inside a missing optional block everything is missing.
        if ((flags & Tw::SerializationFlagOptional) == 0 && m_Depth > 0 && level.mode == LevelBlock) {
            Fail(name, "Element not found: %s", name != nullptr ? name : "");
        }
        return nullptr;
    }
    if (level.mode != LevelBlock) {
        // The cursor is null until the first child is handed out, hence the separate start mode.
        // Later it cannot be null, because running out throws before it is changed: with three
        // children the fourth call throws.
        const Tw::SXmlNode* next =
            level.mode == LevelCollectionStart ? level.element->firstChild : level.cursor->nextSibling;
        if (next == nullptr) Fail(name, "Collection size mismatch");
        level.mode = LevelCollectionIterating;
        level.cursor = next;
        return next;
    }
    const Tw::SXmlNode* found = name != nullptr ? level.element->FindChild(name) : nullptr;
    if (found == nullptr && (flags & Tw::SerializationFlagOptional) == 0) {
        Fail(name, "Element not found: %s", name != nullptr ? name : "");
    }
    return found;
}

// Null means that the value is missing, while an item without text gives an empty string. Callers
// rely on the difference: a missing ID may keep its old value, an empty one becomes 0.
const char* CMapDataXmlReader::FindValueText(const char* name, uint32_t flags) {
    const SLevel& level = m_Levels[m_Depth];
    if (level.mode != LevelBlock) {
        const Tw::SXmlNode* element = FindElement(name, flags);
        // FindElement has cleared this on the way, so the item is noted here and an error while
        // parsing its text names the item's line.
        m_LastElement = element;
        if (element == nullptr) return nullptr;  // inside a missing collection
        // Callers get a plain C string, so a NUL inside the text would cut the value short without
        // notice.
        if (element->text != nullptr && memchr(element->text, '\0', element->textLength) != nullptr) {
            Fail(name, "NUL character in the value of %s", name != nullptr ? name : "");
        }
        return element->text != nullptr ? element->text : "";
    }
    const Tw::SXmlNode* element = level.element;
    m_LastElement = element;
    const char* value = element != nullptr && name != nullptr ? element->FindAttribute(name) : nullptr;
    if (value == nullptr && (flags & Tw::SerializationFlagOptional) == 0) {
        Fail(name, "Attribute not found: %s", name != nullptr ? name : "");
    }
    return value;
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CMapDataXmlReader::BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version,
                                         uint32_t flags) {
    // The result 0 is kept for a missing element, so a requested version 0 becomes minVersion.
    if (version == 0) version = minVersion;
    // Members of a base class are in the same element as those of the derived class, so no level
    // is pushed and the call is only counted.
    if ((flags & Tw::SerializationFlagBaseClass) != 0) {
        if (m_Depth == 0) Fail(name, "SerializationFlagBaseClass flag set at level 0");
        ++m_Levels[m_Depth].baseCounter;
        return version;
    }
    if (m_Depth >= kMaxDepth) Fail(name, "Too many levels");
    const Tw::SXmlNode* element = FindElement(name, flags);
    // Pushed even when the element is null, so that the caller's EndOfBlock has a level to pop.
    PushLevel(element, LevelBlock);
    return element != nullptr ? version : 0;
}

void CMapDataXmlReader::EndOfBlock() {
    if (m_Depth == 0) Fail(nullptr, "End of block without begin of block mismatch");
    SLevel& level = m_Levels[m_Depth];
    // Base classes end before their block: with one of them open, the first call takes the counter
    // from 1 to 0 and the second pops the level.
    if (level.baseCounter > 0) {
        --level.baseCounter;
        return;
    }
    if (level.mode != LevelBlock) Fail(nullptr, "End of block after begin of collection mismatch");
    --m_Depth;
}

// The caller's count is ignored; the number of child elements is returned, 0 for a missing
// collection. Loops must run to this result, since asking for more items throws.
uint32_t CMapDataXmlReader::BeginOfCollection(const char* name, uint32_t /*count*/, uint32_t flags) {
    if (m_Depth >= kMaxDepth) Fail(name, "Too many levels");
    const Tw::SXmlNode* element;
    if ((flags & Tw::SerializationFlagNamelessCollection) != 0) {
        if (m_Depth == 0 || m_Levels[m_Depth].mode != LevelBlock) {
            Fail(name, "A nameless collection must follow directly after its block");
        }
        // The enclosing block's own element is put on the stack a second time, now as a
        // collection, so its children are handed out as the items.
        element = m_Levels[m_Depth].element;
    } else {
        element = FindElement(name, flags);
    }
    PushLevel(element, LevelCollectionStart);
    return element != nullptr ? element->childCount : 0;
}

void CMapDataXmlReader::EndOfCollection() {
    if (m_Depth == 0 || m_Levels[m_Depth].mode == LevelBlock) {
        Fail(nullptr, "End of collection without begin of collection mismatch");
    }
    --m_Depth;
}

uint32_t CMapDataXmlReader::BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                                     uint32_t flags) {
    const uint32_t result = BeginOfBlock(name, 1, version, flags);
    classId = 0;
    const Tw::SXmlNode* element = m_Levels[m_Depth].element;
    // Read without FindValueText, so a missing or empty classname is no error and classId stays 0.
    const char* className = element != nullptr ? element->FindAttribute("classname") : nullptr;
    if (className != nullptr && className[0] != '\0') classId = Tw::GetClassFactory()->GetClassIDByName(className);
    return result;
}

void CMapDataXmlReader::EndOfClassFactoryBlock() { EndOfBlock(); }

// ---------------------------------------------------------------------------
// Values

void CMapDataXmlReader::SerializeAttributeStr(Tw::CStr& value, const char* name, uint32_t flags) {
    SerializeStr(value, name, flags);
}

void CMapDataXmlReader::SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    SerializeUInt32(value, name, flags);
}

void CMapDataXmlReader::SerializeAttributeID(uint32_t& id, Tw::CIDManager* manager, const char* name,
                                             uint32_t flags) {
    // The last argument makes an unknown name an error whatever the flags say, so this call never
    // registers a name.
    ReadID(id, manager, name, flags, true);
}

// The value is assigned only after parse has returned, so a malformed text leaves it as it was. A
// missing value leaves it too, which lets callers preset a default, unless ResetIfMissing asks for
// zero.
template <class T, class Parse>
void CMapDataXmlReader::ReadParsed(T& value, const char* name, uint32_t flags, Parse parse) {
    const char* text = FindValueText(name, flags);
    if (text == nullptr) {
        if ((flags & Tw::SerializationFlagResetIfMissing) != 0) value = T{};
        return;
    }
    // The parsers see only the text, so their errors are thrown again with the member's name and
    // its place in the file.
    try {
        value = parse(text);
    } catch (const Tw::CException& e) {
        ThrowReport(name, e.GetMessage().c_str());
    }
}

template <class T>
void CMapDataXmlReader::ReadNarrow(T& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, [](const char* text) {
        using Wide = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
        // Parsed in 32 bits and then compared with the range of T, because a plain cast would
        // wrap: as uint8_t the text 300 would turn into 44, but here 300 is above 255 and throws.
        const Wide parsed = std::is_signed_v<T> ? static_cast<Wide>(Tw::ParseSignedDecimal(text))
                                                : static_cast<Wide>(Tw::ParseUnsignedDecimal(text));
        if (parsed < std::numeric_limits<T>::min() || parsed > std::numeric_limits<T>::max()) {
            Tw::ThrowFormattedError("Out of range: %s!", text);
        }
        return static_cast<T>(parsed);
    });
}

void CMapDataXmlReader::SerializeWStr(Tw::CWStr& value, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (text != nullptr) {
        value.AssignUtf8(text, static_cast<uint32_t>(strlen(text)));
    } else if ((flags & Tw::SerializationFlagResetIfMissing) != 0) {
        value.clear();
    }
}

void CMapDataXmlReader::SerializeStr(Tw::CStr& value, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (text != nullptr) {
        value = text;
    } else if ((flags & Tw::SerializationFlagResetIfMissing) != 0) {
        value.Clear();
    }
}

void CMapDataXmlReader::SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, Tw::ParseUInt64Decimal);
}
void CMapDataXmlReader::SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, Tw::ParseUnsignedDecimal);
}
void CMapDataXmlReader::SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) {
    ReadNarrow(value, name, flags);
}
void CMapDataXmlReader::SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) {
    ReadNarrow(value, name, flags);
}
void CMapDataXmlReader::SerializeInt64(int64_t& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, Tw::ParseInt64Decimal);
}
void CMapDataXmlReader::SerializeInt32(int32_t& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, Tw::ParseSignedDecimal);
}
void CMapDataXmlReader::SerializeInt16(int16_t& value, const char* name, uint32_t flags) {
    ReadNarrow(value, name, flags);
}
void CMapDataXmlReader::SerializeInt8(int8_t& value, const char* name, uint32_t flags) {
    ReadNarrow(value, name, flags);
}
void CMapDataXmlReader::SerializeDouble(double& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, Tw::ParseFloatText);
}
void CMapDataXmlReader::SerializeFloat(float& value, const char* name, uint32_t flags) {
    ReadParsed(value, name, flags, [](const char* text) { return Tw::NarrowToFloat(Tw::ParseFloatText(text)); });
}

void CMapDataXmlReader::SerializeBool(bool& value, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (text == nullptr) {
        if ((flags & Tw::SerializationFlagResetIfMissing) != 0) value = false;
        return;
    }
    // Just these two words count, in upper or lower case; 1, 0 or an empty text throws.
    if (Tw::CompareStringsNoCase(text, "true") == 0) {
        value = true;
    } else if (Tw::CompareStringsNoCase(text, "false") == 0) {
        value = false;
    } else {
        Fail(name, "Invalid boolean value: %s", text);
    }
}

void CMapDataXmlReader::SerializeChar(char& value, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (text != nullptr) {
        // For an empty text this reads the terminator and gives 0. Characters after the first are
        // ignored.
        value = text[0];
    } else if ((flags & Tw::SerializationFlagResetIfMissing) != 0) {
        value = 0;
    }
}

void CMapDataXmlReader::ReadID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags,
                               bool mustExist) {
    const char* text = FindValueText(name, flags);
    if (text == nullptr) {
        if ((flags & Tw::SerializationFlagResetIfMissing) != 0) id = 0;
        return;
    }
    // An empty name stands for ID 0. It is settled before the manager is looked at, so it needs
    // none.
    if (text[0] == '\0') {
        id = 0;
        return;
    }
    if (manager == nullptr) Fail(name, "No ID manager for the ID \"%s\"", text);
    // With mustExist a name is only looked up, and the result 0 means unknown. Otherwise
    // RegisterID supplies the ID, and its errors get the position added.
    if (mustExist) {
        const uint32_t found = manager->GetIDByName(text);
        if (found == 0) Fail(name, "Invalid ID \"%s\"", text);
        id = found;
        return;
    }
    try {
        id = manager->RegisterID(text);
    } catch (const Tw::CException& e) {
        ThrowReport(name, e.GetMessage().c_str());
    }
}

void CMapDataXmlReader::SerializeID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags) {
    ReadID(id, manager, name, flags, (flags & Tw::SerializationFlagIDMustExist) != 0);
}

void CMapDataXmlReader::SerializeIDOrRegister(uint32_t& id, Tw::CIDManager* manager, const char* name,
                                              uint32_t flags) {
    ReadID(id, manager, name, flags, false);
}

void CMapDataXmlReader::SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (text != nullptr) classId = Tw::GetClassFactory()->GetClassIDByName(text);
}

// The text belongs to the current block's element itself, so no name is involved, and a block
// without text gives an empty string.
void CMapDataXmlReader::SerializeTextW(Tw::CWStr& text) {
    const Tw::SXmlNode* element = m_Levels[m_Depth].element;
    if (element != nullptr && element->text != nullptr) {
        text.AssignUtf8(element->text, element->textLength);
    } else {
        text.clear();
    }
}

void CMapDataXmlReader::SerializeText(Tw::CStr& text) {
    const Tw::SXmlNode* element = m_Levels[m_Depth].element;
    if (element != nullptr && element->text != nullptr) {
        text.Assign(element->text, element->textLength);
    } else {
        text.Clear();
    }
}

void CMapDataXmlReader::SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    auto* bytes = static_cast<uint8_t*>(buffer);
    // Missing bytes are cleared with or without ResetIfMissing, whereas missing numbers keep their
    // value without it.
    if (text == nullptr) {
        if (count != 0) memset(bytes, 0, count);
        return;
    }
    switch (Tw::ParseHexBytes(text, bytes, count)) {
        case Tw::EHexBytesResult::Read: break;
        // Fail does not return, so this case cannot run into the next.
        case Tw::EHexBytesResult::TooShort: Fail(name, "Too few bytes (%u expected)", count);
        case Tw::EHexBytesResult::NotHex: Fail(name, "Invalid hexadecimal digit");
    }
}

void CMapDataXmlReader::SerializeFormatted(void* object, const Tw::SValueSerializer* valueSerializer,
                                           const char* name, uint32_t flags) {
    // The lookup comes before the check for a parse function, so a missing required value is
    // reported and a collection moves on by one item even when nothing can be parsed.
    const char* text = FindValueText(name, flags);
    if (text == nullptr || valueSerializer == nullptr || valueSerializer->parse == nullptr) return;
    try {
        valueSerializer->parse(object, text);
    } catch (const Tw::CException& e) {
        ThrowReport(name, e.GetMessage().c_str());
    }
}

}  // namespace EGL
