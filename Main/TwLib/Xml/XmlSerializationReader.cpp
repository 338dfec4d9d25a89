/*
 * Reads values out of a parsed XML tree, keeping one SLevel for each open block or collection,
 * with m_Depth as the index of the current one. BeginOfBlock and BeginOfCollection look up an
 * element in the current level and push it, and the matching End call pops it, so the calls have
 * to nest. Value methods find their element through FindElement, take its text and parse it; a
 * failure throws an exception that holds the file, the element path and the line. Look-ups by name
 * expect the document's order first and fall back on a filter, a short scan or a hash index kept
 * in m_Index.
 */
#include "TwLib/Xml/XmlSerializationReader.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <type_traits>
#include <vector>
#include <limits>
#include <cstdarg>
#include <cstring>
#include <string>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Memory/Hex.h"
#include "TwLib/Serialization/MemberDispatch.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Strings/BoundedString.h"

namespace Tw {

namespace {

// The children's index storage (and the levels) a reader of this thread left
// behind, for the next one: files are read one after the other, each by a
// reader of its own.
template <class Slot>
std::vector<Slot>& SpareIndexStorage() {
    // Each Slot type has a vector of its own in each thread, so readers can hand storage over
    // without a lock.
    thread_local std::vector<Slot> spare;
    return spare;
}

}  // namespace

// Swapping takes the spare storage and leaves the reader's empty vectors in its place. A second
// reader made while this one lives therefore finds no spare and allocates for itself, so two
// readers never share slots.
CXmlSerializationReader::CXmlSerializationReader(IXmlDocument* document, bool ownsDocument)
    : m_Document(document), m_OwnsDocument(ownsDocument) {
    m_Index.swap(SpareIndexStorage<SIndexSlot>());
    m_Levels.swap(SpareIndexStorage<SLevel>());
    // Level 0 is the document node and blocks go down to kMaxDepth, hence one more entry than
    // levels. The vector is not resized after this, so a reference to a level stays valid while
    // others are pushed.
    if (m_Levels.size() < kMaxDepth + 1) m_Levels.resize(kMaxDepth + 1);
    // Only the document's level is set here: every deeper one is set in
    // full when it is entered, and none is read before.
    m_Levels[0] = SLevel{};
    // Without a document the level has no element, and FindElement then answers null for any name
    // instead of failing.
    m_Levels[0].element = document != nullptr ? document->GetDocumentNode() : nullptr;
    m_Levels[0].next = m_Levels[0].element != nullptr ? m_Levels[0].element->firstChild : nullptr;
}

CXmlSerializationReader::~CXmlSerializationReader() {
    if (m_OwnsDocument) delete m_Document;
    // (a reader made while this one read has left its own, maybe smaller)
    std::vector<SIndexSlot>& spare = SpareIndexStorage<SIndexSlot>();
    // The larger index storage is the one kept for the next reader. Its old contents do no harm,
    // because BuildChildIndex clears the slots it takes.
    if (spare.capacity() < m_Index.capacity()) spare.swap(m_Index);
    std::vector<SLevel>& spareLevels = SpareIndexStorage<SLevel>();
    // Level storage has at least kMaxDepth + 1 entries in any reader, so whichever vector is there
    // first will do.
    if (spareLevels.empty()) spareLevels.swap(m_Levels);
}

// Formats the message, ends it with "!" and throws, so callers can rely on it not returning.
// Formats are passed without the mark: "Element not found: %s" becomes "Element not found:
// Count!". A message that already ends with its own mark goes to ThrowReport instead.
void CXmlSerializationReader::Fail(const char* failingName, const char* format, ...) {
    char message[4096];
    // A null format leaves the message empty, which DescribeError replaces with "Unknown error!".
    message[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        FormatBoundedV(message, sizeof message, format, args);
        va_end(args);
    }
    if (message[0] != '\0') {
        const size_t length = strlen(message);
        // The mark is left out when the message fills the buffer, since the "!" and the ending NUL
        // both need room.
        if (length + 1 < sizeof message) {
            message[length] = '!';
            message[length + 1] = '\0';
        }
    }
    ThrowReport(failingName, message);
}

void CXmlSerializationReader::ThrowReport(const char* failingName, const char* message) {
    throw CException(DescribeError(failingName, message).c_str(), nullptr, 0);
}

std::string CXmlSerializationReader::DescribeError(const char* failingName, const char* message) const {
    std::string text = "Error while reading XML file";
    if (m_Document != nullptr && !m_Document->GetFileName().IsEmpty()) {
        text += " \"";
        text += m_Document->GetFileName().c_str();
        text += "\"";
    }
    text += "!\n";
    if (m_Depth > 0 || failingName != nullptr) {
        text += "The error location is ";
        // Starts at 1, because level 0 is the document node and has no tag to name.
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
        const SXmlNode* element = m_LastElement != nullptr ? m_LastElement : m_Levels[m_Depth].element;
        if (element != nullptr && element->line != 0) {
            text += " in line ";
            text += std::to_string(element->line);
        }
        text += ".\n";
    }
    text += message != nullptr && message[0] != '\0' ? message : "Unknown error!";
    return text;
}

void CXmlSerializationReader::ThrowMemberIDManagerMissing(uint32_t key) {
    Fail(nullptr, "ID manager 0x%08x not registered", key);
}

// The entry may hold data of an element read earlier at the same depth, so the look-up state is
// set anew. The filter's bits stay stale until BuildNameFilter runs, which is why filterBuilt has
// to be cleared here. The caller must have checked that m_Depth is below kMaxDepth. A null element
// is allowed and stands for a missing block.
void CXmlSerializationReader::PushLevel(const SXmlNode* element, uint32_t mode, bool useOwnElement) {
    SLevel& level = m_Levels[++m_Depth];
    level.element = element;
    level.cursor = nullptr;
    level.mode = mode;
    level.baseCounter = 0;
    level.useOwnElement = useOwnElement;
    level.next = element != nullptr ? element->firstChild : nullptr;
    level.nextOrdinal = 0;
    level.seenNames = 0;
    // No slots are taken yet. Noting the top here lets PopLevel restore it whether or not an index
    // gets built.
    level.indexBegin = m_IndexTop;
    level.indexMask = 0;
    level.filterBuilt = false;
}

void CXmlSerializationReader::PopLevel() {
    // Gives back the index slots of this level. This works as a stack: only the deepest level
    // looks up children, so slots above indexBegin belong to no level that stays open.
    m_IndexTop = m_Levels[m_Depth].indexBegin;
    --m_Depth;
}

namespace {

// One of 64 bits for a name, from its length and its first and last
// characters, which the in-order look-up has at hand once it has compared
// the name.  Equal names give equal bits; that is all the bits are used for.
inline uint64_t NameBit(const char* name, size_t length) {
    const uint32_t first = static_cast<uint8_t>(name[0]);
    const uint32_t last = length > 0 ? static_cast<uint8_t>(name[length - 1]) : 0u;
    const uint32_t hash = (first * 0x9E3779B1u) ^ (last * 0x85EBCA77u) ^ (static_cast<uint32_t>(length) * 0xC2B2AE3Du);
    // The top six bits of the hash choose one of the bits 0 to 63.
    return uint64_t{1} << (hash >> 26);
}

// Elements of at most this many children are searched by name one child
// after the other; larger ones through an index of their children.
constexpr uint32_t kLinearSearchChildren = 8;

// The hash of a child's name in the children's index, from its length and
// its first and last eight bytes: names are looked for many times each, and
// the names that share all three are told apart by comparing them.
inline uint32_t ChildNameHash(const char* name, size_t length) {
    // Both start at zero so that a name shorter than eight bytes leaves the unused bytes defined
    // and equal names hash alike.
    uint64_t head = 0;
    uint64_t tail = 0;
    if (length >= 8) {
        memcpy(&head, name, 8);
        // For lengths from 8 to 15 the two pieces overlap, which is harmless; a name of 8 bytes
        // gives the same piece twice.
        memcpy(&tail, name + length - 8, 8);
    } else {
        memcpy(&head, name, length);
    }
    const uint64_t hash = head * 0x9E3779B97F4A7C15ull ^ (tail + length) * 0xC2B2AE3D27D4EB4Full;
    // The upper half is folded into the lower one because the slot is chosen from the low bits
    // alone.
    return static_cast<uint32_t>(hash >> 32) ^ static_cast<uint32_t>(hash);
}

// The bit of a name in a level's name filter (0 to 255), from its first
// three bytes (fewer for a shorter name).
inline uint32_t ChildNameFilterBit(const char* name) {
    // Each byte is read only if the one before it is not the ending NUL, so a short name is not
    // read past its end.
    const uint32_t first = static_cast<uint8_t>(name[0]);
    const uint32_t second = first != 0 ? static_cast<uint8_t>(name[1]) : 0u;
    const uint32_t third = second != 0 ? static_cast<uint8_t>(name[2]) : 0u;
    return ((first | second << 8 | third << 16) * 0x9E3779B1u) >> 24;
}

// Whether a child of this name may be among those a name filter was built
// from (false: none is).
inline bool FilterMayHold(const uint64_t (&filter)[4], const char* name) {
    const uint32_t bit = ChildNameFilterBit(name);
    // The upper two bits of the number choose the word and the lower six the bit in it: 200 is bit
    // 8 of word 3.
    return (filter[bit >> 6] & uint64_t{1} << (bit & 63)) != 0;
}

// Whether a text of this length holds a NUL byte; values are mostly a few
// bytes long, so a short one is looked at here.
inline bool HoldsNul(const char* text, uint32_t length) {
    if (length > 32) return memchr(text, '\0', length) != nullptr;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '\0') return true;
    }
    return false;
}

}  // namespace

// Takes the child at level.next if it has the name and no earlier child can have the same one;
// otherwise the full search decides. The result must be the first child of the name. With the
// children A, B, A and the first two read, next is the second A, but the bit of A is already in
// seenNames, so the search goes back to the first A.
inline const SXmlNode* CXmlSerializationReader::FindChildInOrder(SLevel& level, const char* name) {
    if (name == nullptr) return nullptr;
    const SXmlNode* next = level.next;
    size_t length = 0;
    if (next != nullptr) {
        // Compares next's name with the one looked for, which gives its length.
        const char* nextName = next->name;
        while (nextName[length] == name[length] && name[length] != '\0') ++length;
        // The loop stops at a difference or at the end of name, so equal characters here mean that
        // both names ended and are the same.
        if (nextName[length] == name[length]) {
            const uint64_t bit = NameBit(name, length);
            // Two different names may share a bit. That only sends the look-up through the slower
            // search; it cannot give a wrong child.
            if ((level.seenNames & bit) == 0) {
                level.seenNames |= bit;
                level.next = next->nextSibling;
                ++level.nextOrdinal;
                return next;
            }
        }
    }
    return FindChildPastNext(level, name, length);
}

// Searches all children for the first one of this name. comparedLength is the number of leading
// characters already known to match next's name, so only the rest of name is measured: for "Width"
// against "Widget" it is 3, and strlen("th") adds 2. The level must have an element, which
// FindElement has checked.
const SXmlNode* CXmlSerializationReader::FindChildPastNext(SLevel& level, const char* name, size_t comparedLength) {
    const SXmlNode* next = level.next;
    const SXmlNode* found;
    size_t length;
    if (!level.filterBuilt) BuildNameFilter(level);
    // Absent optional members mostly end here, without a scan and without building an index.
    if (!FilterMayHold(level.nameFilter, name)) return nullptr;
    uint32_t ordinal = 0;
    if (level.element->childCount <= kLinearSearchChildren) {
        // (as SXmlNode::FindChild, counting the places)
        const char first = name[0];
        for (found = level.element->firstChild; found != nullptr; found = found->nextSibling, ++ordinal) {
            if (found->name[0] == first && strcmp(found->name, name) == 0) break;
        }
        if (found == nullptr) return nullptr;
        length = comparedLength + strlen(name + comparedLength);
    } else {
        // A mask of 0 means that no index exists yet; a built one has at least 16 slots and so a
        // mask of at least 15.
        if (level.indexMask == 0) BuildChildIndex(level);
        length = comparedLength + strlen(name + comparedLength);
        found = FindIndexedChild(level, name, length, ordinal);
        if (found == nullptr) return nullptr;
    }
    // nextOrdinal is the place of level.next among the children. With A, B, C, D and only A read,
    // finding C (place 2, nextOrdinal 1) notes B as seen and moves on to D with nextOrdinal 3.
    // Asking for B afterwards finds place 1, which is below 3, so next stays at D and in-order
    // reading goes on from there.
    if (ordinal >= level.nextOrdinal) {
        // The following members are looked for in order from the child
        // after this one: the children passed over are noted as seen, so that
        // a child further on is still known to be the first of its name.
        for (const SXmlNode* passed = next; passed != found; passed = passed->nextSibling) {
            level.seenNames |= NameBit(passed->name, strlen(passed->name));
        }
        level.seenNames |= NameBit(name, length);
        level.next = found->nextSibling;
        level.nextOrdinal = ordinal + 1;
    }
    return found;
}

// Gives the level a hash table over its children, in slots at the top of m_Index. The number of
// slots is a power of two, so a mask can wrap the probing, and at least twice the number of
// children: 9 children need 18 and get 32. At least half the slots thus stay empty, which is what
// ends the probing in a search for an absent name.
void CXmlSerializationReader::BuildChildIndex(SLevel& level) {
    uint32_t slots = 16;
    while (slots < 2 * level.element->childCount) slots *= 2;
    level.indexBegin = m_IndexTop;
    level.indexMask = slots - 1;
    m_IndexTop += slots;
    // Growing may move the storage, so levels keep an offset instead of a pointer, and the pointer
    // below is taken only afterwards.
    if (m_Index.size() < m_IndexTop) m_Index.resize(m_IndexTop);
    SIndexSlot* index = m_Index.data() + level.indexBegin;
    // The slots may hold entries of levels already closed, which would otherwise be taken for
    // children of this one.
    std::fill(index, index + slots, SIndexSlot{nullptr, 0, 0});
    uint32_t ordinal = 0;
    for (const SXmlNode* child = level.element->firstChild; child != nullptr; child = child->nextSibling, ++ordinal) {
        const uint32_t hash = ChildNameHash(child->name, strlen(child->name));
        // Open addressing; a name already there keeps its first child.
        for (uint32_t i = hash & level.indexMask;; i = (i + 1) & level.indexMask) {
            if (index[i].node == nullptr) {
                index[i] = SIndexSlot{child, hash, ordinal};
                break;
            }
            if (index[i].hash == hash && strcmp(index[i].node->name, child->name) == 0) break;
        }
    }
}

// Built at the first look-up that needs it, so a level read strictly in order never pays for it.
// Different names may share a bit, so a set bit proves nothing, while a clear one proves that no
// child has the name.
void CXmlSerializationReader::BuildNameFilter(SLevel& level) {
    std::fill(std::begin(level.nameFilter), std::end(level.nameFilter), uint64_t{0});
    for (const SXmlNode* child = level.element->firstChild; child != nullptr; child = child->nextSibling) {
        const uint32_t bit = ChildNameFilterBit(child->name);
        level.nameFilter[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    level.filterBuilt = true;
}

// Follows the same probing as BuildChildIndex, which must have run for this level. An empty slot
// ends the search, and ordinal is then left as it was.
const SXmlNode* CXmlSerializationReader::FindIndexedChild(const SLevel& level, const char* name, size_t length,
                                                          uint32_t& ordinal) const {
    const SIndexSlot* index = m_Index.data() + level.indexBegin;
    const uint32_t hash = ChildNameHash(name, length);
    for (uint32_t i = hash & level.indexMask;; i = (i + 1) & level.indexMask) {
        if (index[i].node == nullptr) return nullptr;
        if (index[i].hash == hash && strcmp(index[i].node->name, name) == 0) {
            ordinal = index[i].ordinal;
            return index[i].node;
        }
    }
}

inline const SXmlNode* CXmlSerializationReader::FindElement(const char* name, uint32_t flags) {
    // Cleared first, so that a failed look-up reports the line of the enclosing element and not
    // that of the value read before.
    m_LastElement = nullptr;
    SLevel& level = m_Levels[m_Depth];
    // Inside a missing block each look-up finds nothing and does not fail, even for a member that
    // is not optional: the members are simply read as absent.
    if (level.element == nullptr) return nullptr;
    if (level.mode != LevelBlock) {
        // In a collection the children are handed out in document order and their names are not
        // compared. The first call takes the first child, later ones the sibling of the cursor.
        // Asking for more than there are fails even with the optional flag.
        const SXmlNode* next = level.mode == LevelCollectionStart ? level.element->firstChild
                                                                  : level.cursor->nextSibling;
        if (next == nullptr) Fail(name, "Collection size mismatch");
        level.mode = LevelCollectionIterating;
        level.cursor = next;
        if (m_ReadMark != 0) next->readMark = m_ReadMark;
        return next;
    }
    // A block opened with SerializationFlagUseOwnElement reads its value from its own element, so
    // any name leads to that same element.
    if (level.useOwnElement) return level.element;
    const SXmlNode* found = FindChildInOrder(level, name);
    if (found == nullptr && (flags & SerializationFlagOptional) == 0) {
        Fail(name, "Element not found: %s", name != nullptr ? name : "");
    }
    if (m_ReadMark != 0 && found != nullptr) found->readMark = m_ReadMark;
    return found;
}

// Takes a mark no other reader has, so marks left on the same nodes by an earlier reader do not
// count as reads of this one. Elements found before this call carry no mark, so it belongs before
// the reading. A second call keeps the mark already taken.
void CXmlSerializationReader::TrackReadElements() {
    if (m_ReadMark != 0) return;
    static std::atomic<uint32_t> s_LastMark{0};
    do {
        // Relaxed order is enough, since only the number itself must be unique. The loop passes
        // over 0, which means no tracking, should the counter wrap round.
        m_ReadMark = s_LastMark.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (m_ReadMark == 0);
}

void CXmlSerializationReader::ForEachUnreadElement(const std::function<void(const SXmlNode&)>& visit) const {
    if (m_ReadMark == 0 || m_Document == nullptr || m_Document->GetDocumentNode() == nullptr) return;
    // Depth first, in document order, along the nodes' own links: into the
    // children of an element that was read, else on to the next sibling or
    // back up to an ancestor's.
    const SXmlNode* top = m_Document->GetDocumentNode();
    const SXmlNode* element = top->firstChild;
    while (element != nullptr) {
        // An unread element is visited once and its descendants are not entered. In
        // <a><b/><c><d/></c></a> with a and b read, only c is visited. The walk then climbs from c
        // through a to the document node and ends.
        if (element->readMark != m_ReadMark) {
            visit(*element);
        } else if (element->firstChild != nullptr) {
            element = element->firstChild;
            continue;
        }
        while (element != nullptr && element != top && element->nextSibling == nullptr) element = element->parent;
        element = element != nullptr && element != top ? element->nextSibling : nullptr;
    }
}

inline const char* CXmlSerializationReader::FindValueBytes(const char* name, uint32_t flags, uint32_t& length) {
    const SXmlNode* element = FindElement(name, flags);
    // Set once the element is known, so that an error in parsing its text names the line of the
    // value itself.
    m_LastElement = element;
    // An element with child elements has a null text. It passes the check for presence in
    // FindElement and then reads like a missing value.
    length = element != nullptr && element->text != nullptr ? element->textLength : 0;
    return element != nullptr ? element->text : nullptr;
}

// For values whose parsers take a text ended by NUL. Such a parser would stop at a NUL inside the
// text and drop the rest, reading "12", NUL, "3" as 12, so such a text is refused here. String
// values use FindValueBytes and keep these bytes.
inline const char* CXmlSerializationReader::FindValueText(const char* name, uint32_t flags) {
    uint32_t length = 0;
    const char* text = FindValueBytes(name, flags, length);
    if (text != nullptr && HoldsNul(text, length)) {
        Fail(name, "NUL character in the value of %s", name != nullptr ? name : "");
    }
    return text;
}

// Looks on the current level's own element, not on a child, so the block must be open already.
// Unlike FindElement it fails inside a missing block unless the attribute is optional.
const char* CXmlSerializationReader::FindAttributeText(const char* name, uint32_t flags) {
    const SXmlNode* element = m_Levels[m_Depth].element;
    m_LastElement = element;
    const char* value = element != nullptr ? element->FindAttribute(name) : nullptr;
    if (value == nullptr && (flags & SerializationFlagOptional) == 0) {
        Fail(name, "Attribute not found: %s", name != nullptr ? name : "");
    }
    return value;
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CXmlSerializationReader::BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version,
                                              uint32_t flags) {
    if (version == 0) version = minVersion;
    // A base class shares the element of the derived one: no level is pushed, and only a counter
    // notes the call, so that its EndOfBlock does not close the real block.
    if ((flags & SerializationFlagBaseClass) != 0) {
        if (m_Depth == 0) Fail(name, "SerializationFlagBaseClass flag set at level 0");
        ++m_Levels[m_Depth].baseCounter;
        return version;
    }
    if (m_Depth >= kMaxDepth) Fail(name, "Too many levels");
    const SXmlNode* element = FindElement(name, flags);
    // The level is pushed even if the element is missing, so EndOfBlock is due in that case as
    // well. The result 0 tells the caller that the block is not there.
    PushLevel(element, LevelBlock, (flags & SerializationFlagUseOwnElement) != 0);
    return element != nullptr ? version : 0;
}

void CXmlSerializationReader::EndOfBlock() {
    if (m_Depth == 0) Fail(nullptr, "End of block without begin of block mismatch");
    SLevel& level = m_Levels[m_Depth];
    // Base class blocks are opened inside the real one and must end before it, so open ones are
    // counted down first.
    if (level.baseCounter > 0) {
        --level.baseCounter;
        return;
    }
    PopLevel();
}

// The caller's count is ignored: the result is the number of child elements in the document, and
// that many items can be read. As with blocks, a missing collection pushes a level too, answers 0
// and still needs its EndOfCollection.
uint32_t CXmlSerializationReader::BeginOfCollection(const char* name, uint32_t /*count*/, uint32_t flags) {
    if (m_Depth > kMaxDepth - 1) Fail(name, "Too many levels");
    const SXmlNode* element;
    if ((flags & SerializationFlagNamelessCollection) != 0) {
        const SLevel& level = m_Levels[m_Depth];
        if (m_Depth == 0 || level.mode != LevelBlock) {
            ThrowFormattedError(
                "BeginOfCollection() for a nameless collection must be called directly after BeginOfBlock()!");
        }
        // A nameless collection has no element of its own; the items are the children of the
        // enclosing block's element, which is pushed a second time in collection mode.
        element = level.element;
    } else {
        element = FindElement(name, flags);
    }
    PushLevel(element, LevelCollectionStart, false);
    return element != nullptr ? element->childCount : 0;
}

void CXmlSerializationReader::EndOfCollection() {
    if (m_Depth == 0 || m_Levels[m_Depth].mode == LevelBlock) {
        Fail(nullptr, "End of collection without begin of collection mismatch");
    }
    PopLevel();
}

uint32_t CXmlSerializationReader::BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                                          uint32_t flags) {
    const uint32_t result = BeginOfBlock(name, 1, version, flags);
    // Read after BeginOfBlock, since the attribute stands on the element of the block just opened.
    // If it is absent or empty, classId keeps the caller's value.
    const char* className = FindAttributeText("classname", flags);
    const bool named = className != nullptr && className[0] != '\0';
    if (named) classId = GetClassFactory()->GetClassIDByName(className);
    // The block of a class the factory does not know is passed over as a
    // whole: none of its elements is an unknown one.
    const SXmlNode* element = m_Levels[m_Depth].element;
    if (m_ReadMark != 0 && element != nullptr && named && classId == 0) {
        // Marks the element and its descendants with a list of pending nodes instead of recursion.
        // Without this, ForEachUnreadElement would report the contents of the unknown class.
        std::vector<const SXmlNode*> pending(1, element);
        while (!pending.empty()) {
            const SXmlNode* node = pending.back();
            pending.pop_back();
            node->readMark = m_ReadMark;
            for (const SXmlNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
                pending.push_back(child);
            }
        }
    }
    return result;
}

void CXmlSerializationReader::EndOfClassFactoryBlock() { EndOfBlock(); }

// ---------------------------------------------------------------------------
// Attributes

void CXmlSerializationReader::SerializeAttributeStr(CStr& value, const char* name, uint32_t flags) {
    const char* text = FindAttributeText(name, flags);
    if (text != nullptr) {
        value = text;
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.Clear();
    }
}

void CXmlSerializationReader::SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    const char* text = FindAttributeText(name, flags);
    if (text != nullptr) {
        try {
            value = ParseUnsignedDecimal(text);
        } catch (const CException& e) {
            // The parser knows neither file nor element, so its message is thrown again with both.
            // It goes to ThrowReport because Fail would take it as a format and add another "!".
            ThrowReport(name, e.GetMessage().c_str());
        }
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value = 0;
    }
}

void CXmlSerializationReader::SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name,
                                                  uint32_t flags) {
    const char* text = FindAttributeText(name, flags);
    if (text == nullptr) {
        if ((flags & SerializationFlagResetIfMissing) != 0) id = 0;
        return;
    }
    // Only looks the name up and never registers it. Without a manager any name present counts as
    // invalid.
    const uint32_t found = manager != nullptr ? manager->GetIDByName(text) : 0;
    if (found == 0) Fail(name, "Invalid ID \"%s\" for attribute \"%s\"", text, name != nullptr ? name : "");
    id = found;
}

// ---------------------------------------------------------------------------
// Values

namespace {

// Answers whether there is a text to parse. If not, the value is reset to T{} when the flags ask
// for it and is otherwise left unchanged.
template <class T>
bool ReadText(const char* text, T& value, uint32_t flags) {
    if (text != nullptr) return true;
    if ((flags & SerializationFlagResetIfMissing) != 0) value = T{};
    return false;
}

}  // namespace

void CXmlSerializationReader::SerializeWStr(CWStr& value, const char* name, uint32_t flags) {
    uint32_t length = 0;
    const char* text = FindValueBytes(name, flags, length);
    if (text != nullptr) {
        // Assigned by length, so a NUL written as a reference stays part of the string.
        value.AssignUtf8(text, length);
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.clear();
    }
}

void CXmlSerializationReader::SerializeStr(CStr& value, const char* name, uint32_t flags) {
    uint32_t length = 0;
    const char* text = FindValueBytes(name, flags, length);
    if (text != nullptr) {
        value.Assign(text, length);
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.Clear();
    }
}

// Shared path of the numeric values: find, parse, and report a parser's exception with the place
// in the file. A missing text or a failed parse does not assign the parsed result.
template <class T, class Parse>
void CXmlSerializationReader::ReadParsedValue(T& value, const char* name, uint32_t flags, Parse parse) {
    const char* text = FindValueText(name, flags);
    if (!ReadText(text, value, flags)) return;
    try {
        value = parse(text);
    } catch (const CException& e) {
        ThrowReport(name, e.GetMessage().c_str());
    }
}

template <class T>
void CXmlSerializationReader::ReadNarrowInteger(T& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, [](const char* text) {
        // Read at 32 bits in the type's own signedness, then checked against its range.
        using Wide = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
        const Wide parsed = std::is_signed_v<T> ? static_cast<Wide>(ParseSignedDecimal(text))
                                                : static_cast<Wide>(ParseUnsignedDecimal(text));
        // The check comes before the cast, which would turn 300 into 44 for a uint8_t. Wide has
        // the signedness of T so that a limit such as -128 is not converted to a large unsigned
        // number. The exception thrown here is caught in ReadParsedValue, which adds the location.
        if (parsed < std::numeric_limits<T>::min() || parsed > std::numeric_limits<T>::max()) {
            ThrowFormattedError("Out of range: %s!", text);
        }
        return static_cast<T>(parsed);
    });
}

void CXmlSerializationReader::SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, ParseUInt64Decimal);
}

void CXmlSerializationReader::SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, ParseUnsignedDecimal);
}

void CXmlSerializationReader::SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) {
    ReadNarrowInteger(value, name, flags);
}

void CXmlSerializationReader::SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) {
    ReadNarrowInteger(value, name, flags);
}

void CXmlSerializationReader::SerializeInt64(int64_t& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, ParseInt64Decimal);
}

void CXmlSerializationReader::SerializeInt32(int32_t& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, ParseSignedDecimal);
}

void CXmlSerializationReader::SerializeInt16(int16_t& value, const char* name, uint32_t flags) {
    ReadNarrowInteger(value, name, flags);
}

void CXmlSerializationReader::SerializeInt8(int8_t& value, const char* name, uint32_t flags) {
    ReadNarrowInteger(value, name, flags);
}

void CXmlSerializationReader::SerializeDouble(double& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, ParseFloatText);
}

void CXmlSerializationReader::SerializeFloat(float& value, const char* name, uint32_t flags) {
    ReadParsedValue(value, name, flags, [](const char* text) {
        double whole = 0;
        // A text that ParseWholeNumberText accepts is taken from whole; any other goes through
        // ParseFloatText. Both results are doubles and are narrowed the same way.
        return NarrowToFloat(ParseWholeNumberText(text, whole) ? whole : ParseFloatText(text));
    });
}

// Accepts "true" and "false" in any case and nothing else: "1" or an empty element is an error,
// not false.
void CXmlSerializationReader::SerializeBool(bool& value, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (!ReadText(text, value, flags)) return;
    if (CompareStringsNoCase(text, "true") == 0) {
        value = true;
    } else if (CompareStringsNoCase(text, "false") == 0) {
        value = false;
    } else {
        Fail(name, "Invalid boolean value: %s", text);
    }
}

void CXmlSerializationReader::SerializeChar(char& value, const char* name, uint32_t flags) {
    uint32_t length = 0;
    const char* text = FindValueBytes(name, flags, length);
    // Takes the first byte and ignores the rest. An empty text gives its ending NUL, and a NUL
    // written as a reference is accepted too, because the bytes are not checked for it.
    if (ReadText(text, value, flags)) value = text[0];
}

// The flag decides what an unknown name means: with SerializationFlagIDMustExist it is an error,
// without it the name is passed to RegisterID.
void CXmlSerializationReader::SerializeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) {
    if ((flags & SerializationFlagIDMustExist) == 0) {
        SerializeIDOrRegister(id, manager, name, flags);
        return;
    }
    const char* text = FindValueText(name, flags);
    if (!ReadText(text, id, flags)) return;
    // An empty element means no ID and gives 0. This is tested before the manager, so it works
    // without one.
    if (text[0] == '\0') {
        id = 0;
        return;
    }
    if (manager == nullptr) Fail(name, "No ID manager for the ID \"%s\"", text);
    const uint32_t found = manager->GetIDByName(text);
    if (found == 0) Fail(name, "Invalid ID \"%s\"", text);
    id = found;
}

void CXmlSerializationReader::SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name,
                                                   uint32_t flags) {
    const char* text = FindValueText(name, flags);
    if (!ReadText(text, id, flags)) return;
    if (text[0] == '\0') {
        id = 0;
        return;
    }
    if (manager == nullptr) Fail(name, "No ID manager for the ID \"%s\"", text);
    // A name a locked manager refuses is unknown: it is reported as such,
    // with the file and the element, so a misspelt name in the game data can
    // be found; the exception keeps its class.
    try {
        // The id is assigned only if RegisterID returns, so a refused name leaves it unchanged.
        id = manager->RegisterID(text);
    } catch (const CIDManagerLockedException&) {
        // (a locked manager refuses only names it does not hold)
        char message[1024];
        FormatBounded(message, sizeof message, "Unknown name \"%s\" for %s", text,
                      name != nullptr && name[0] != '\0' ? name : "this element");
        if (!manager->GetManagerName().IsEmpty()) {
            AppendFormatBounded(message, sizeof message, " (not among the %s)", manager->GetManagerName().c_str());
        }
        // The mark is added by hand because this message does not pass through Fail, which could
        // only throw a CException and not the manager's own class.
        AppendFormatBounded(message, sizeof message, "!");
        throw CIDManagerLockedException(DescribeError(name, message).c_str(), nullptr, 0);
    }
}

void CXmlSerializationReader::SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    // A name the factory does not know is not reported here; classId becomes 0, the value
    // BeginOfClassFactoryBlock tests for.
    if (ReadText(text, classId, flags)) classId = GetClassFactory()->GetClassIDByName(text);
}

// Reads the text of the current level's own element, so it needs no name. There are no flags
// either: a missing element or one with child elements always clears the string.
void CXmlSerializationReader::SerializeTextW(CWStr& text) {
    const SXmlNode* element = m_Levels[m_Depth].element;
    if (element != nullptr && element->text != nullptr) {
        text.AssignUtf8(element->text, element->textLength);
    } else {
        text.clear();
    }
}

void CXmlSerializationReader::SerializeText(CStr& text) {
    const SXmlNode* element = m_Levels[m_Depth].element;
    if (element != nullptr && element->text != nullptr) {
        text.Assign(element->text, element->textLength);
    } else {
        text.Clear();
    }
}

// Fills the buffer from hexadecimal text. Unlike the other values, a missing one sets all the
// bytes to zero whatever the flags say, so the caller cannot keep defaults in the buffer.
void CXmlSerializationReader::SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) {
    const char* text = FindValueText(name, flags);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (text == nullptr) {
        // With a count of 0 the buffer may be null, which memset must not be given.
        if (count != 0) memset(bytes, 0, count);
        return;
    }
    // A text too short for the bytes is refused instead of read past its end.
    switch (ParseHexBytes(text, bytes, count)) {
        case EHexBytesResult::Read: break;
        case EHexBytesResult::TooShort:
            // Fail throws, so control does not run on into the next case.
            Fail(name, "Too few bytes in %s (%u expected)", name != nullptr ? name : "", count);
        case EHexBytesResult::NotHex: Fail(name, "Invalid hexadecimal digit in %s", name != nullptr ? name : "");
    }
}

void CXmlSerializationReader::SerializeFormatted(void* object, const SValueSerializer* valueSerializer,
                                                 const char* name, uint32_t flags) {
    // The parse function writes into the object itself. A missing value leaves the object
    // untouched, even with SerializationFlagResetIfMissing.
    const char* text = FindValueText(name, flags);
    if (text != nullptr && valueSerializer != nullptr && valueSerializer->parse != nullptr) {
        valueSerializer->parse(object, text);
    }
}

// ---------------------------------------------------------------------------
// Member tables

namespace {

// Kinds whose reading does nothing but set the value from its element.
inline bool IsPlainValueKind(int32_t kind) {
    // The range test relies on the order of the kinds: one added between MemberKindBool and
    // MemberKindChar counts as plain without further notice.
    return (kind >= MemberKindBool && kind <= MemberKindChar) || kind == MemberKindStr || kind == MemberKindWStr ||
           kind == MemberKindClassID;
}

}  // namespace

void CXmlSerializationReader::SerializeMembers(void* object, SMemberDescriptor* table, int32_t /*tableIndex*/) {
    DispatchMembers(*this, object, table, false);
}

// Answers false when reading the member is certain to change nothing, which spares the look-up of
// absent optional members. In doubt it answers true, and the member is read in the ordinary way.
bool CXmlSerializationReader::BeginTableMember(const SMemberDescriptor* /*table*/, SMemberDescriptor* entry) {
    // Only members that are optional and not reset qualify: a required one must fail when absent,
    // and one with SerializationFlagResetIfMissing must be cleared.
    if (entry->name == nullptr ||
        (entry->flags & (SerializationFlagOptional | SerializationFlagResetIfMissing)) != SerializationFlagOptional) {
        return true;
    }
    // (an ID member whose manager is missing is refused, present or not)
    if (!IsPlainValueKind(entry->kind) && (entry->kind != MemberKindID || GetMemberIDManager(entry) == nullptr)) {
        return true;
    }
    SLevel& level = m_Levels[m_Depth];
    // The filter speaks about names, so it says nothing where FindElement ignores them: in a
    // collection the next child is taken, and with useOwnElement the block's own element.
    if (level.element == nullptr || level.mode != LevelBlock || level.useOwnElement) return true;
    if (!level.filterBuilt) BuildNameFilter(level);
    if (FilterMayHold(level.nameFilter, entry->name)) return true;
    // Leaves the state as a failed FindElement would, so a later error does not report the line of
    // an earlier value.
    m_LastElement = nullptr;
    return false;
}

}  // namespace Tw
