/*
 * Rebuilds an object's fields from a tree of named text nodes. The position lives in the tree, not
 * in the reader: Begin calls move it to a child node, End calls move it back to the parent, and
 * the other calls look up names below it. A value passes from the lookup through kind and type
 * checks to a text parser and, for narrow integers, a range check. Missing optional blocks become
 * empty placeholders, so the caller can run its usual calls through them. Begin and End calls must
 * pair up, and after an exception the tree needs rewinding before it is read again.
 */
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationReader.h"

#include <cstring>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Memory/Hex.h"
#include "TwLib/Serialization/TextValues.h"

namespace Tw {
namespace {

// For messages only: a null argument for %s would be undefined behaviour in a printf-style format.
const char* NameText(const char* name) { return name != nullptr ? name : "<NULL>"; }

bool IsOptional(uint32_t flags) { return (flags & SerializationFlagOptional) != 0; }

// Answers whether a value was read; a missing one is zeroed on request.
template <class T>
bool Present(const char* text, T& value, uint32_t flags) {
    // A null text means missing. Without the reset flag the caller's value then stays as it was,
    // so defaults set before reading survive.
    if (text != nullptr) return true;
    if ((flags & SerializationFlagResetIfMissing) != 0) value = T{};
    return false;
}

template <class T>
T CheckedRange(int64_t value, int64_t low, int64_t high) {
    // The check runs on the wider type, so an edited text such as "70000" for 16 unsigned bits
    // throws here instead of being cut to 4464 by the cast.
    if (value < low || value > high) ThrowFormattedError("Out of range!");
    return static_cast<T>(value);
}

// "&#x" two hex digits ";", as character values are written.
bool IsCharacterReference(const char* text, size_t length) {
    // The length test comes first and keeps the fixed indexes in range. Whether text[3] and
    // text[4] are hex digits is not tested here.
    return length == 6 && text[0] == '&' && text[1] == '#' && text[2] == 'x' && text[5] == ';';
}

}  // namespace

CObjectTreeSerializationReader::CObjectTreeSerializationReader(CObjectTree* tree) : m_Tree(tree) {
    if (tree == nullptr) ThrowFormattedError("No object tree to read from!");
}

CObjectTreeBlockNode* CObjectTreeSerializationReader::Current() const {
    CObjectTreeBlockNode* current = m_Tree->GetCurrentNode();
    if (current == nullptr) ThrowFormattedError("End of block without begin of block mismatch!");
    return current;
}

// In a collection each call consumes the next unread child of that name, so a read must look up
// once and keep the result.
CObjectTreeNode* CObjectTreeSerializationReader::Lookup(const char* name) const {
    CObjectTreeBlockNode* current = Current();
    return current->IsPlaceholder() ? nullptr : current->FindChild(name);
}

void CObjectTreeSerializationReader::Leave(const char* mismatchMessage) {
    CObjectTreeBlockNode* current = Current();
    // The root has no parent, so a surplus End call is caught here before the position could
    // become null.
    if (current->GetParent() == nullptr) ThrowFormattedError("%s", mismatchMessage);
    // Placeholders are owned by the tree's own list and not by a parent's children, so leaving one
    // goes through the tree.
    if (current->IsPlaceholder()) {
        m_Tree->LeavePlaceholder();
    } else {
        m_Tree->SetCurrentNode(current->GetParent());
    }
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CObjectTreeSerializationReader::BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version,
                                                     uint32_t flags) {
    // A caller that asks for no particular version gets the minimum: minVersion 3 with version 0
    // gives 3.
    if (version == 0) version = minVersion;
    CObjectTreeBlockNode* current = Current();
    // A base-class part shares the node of the object it belongs to, so the counter goes up and
    // the position stays. This must come before the lookup, because there is no node of that name
    // to find.
    if ((flags & SerializationFlagBaseClass) != 0) {
        current->IncrementBaseClassCounter();
        return version;
    }
    CObjectTreeNode* node = Lookup(name);
    // A node of another kind under this name, such as a simple value, counts as missing.
    // Collections and class-factory blocks are accepted along with plain blocks.
    if (node != nullptr && node->IsBlockNode()) {
        auto* block = static_cast<CObjectTreeBlockNode*>(node);
        // Matters when the node is a collection: its children are handed out one after the other,
        // so a second pass without the rewind would find them already read.
        block->ResetReading();
        m_Tree->SetCurrentNode(block);
        return version;
    }
    // Inside a placeholder even a required block may be missing, because everything around it is
    // absent too.
    if (!IsOptional(flags) && !current->IsPlaceholder()) ThrowFormattedError("Element not found: %s!", NameText(name));
    // Enter an empty stand-in so that the caller's EndOfBlock stays balanced.
    m_Tree->EnterPlaceholder(ObjectTreeNodeBlock);
    // Tells the caller that the block was missing; its EndOfBlock call is still due.
    return 0;
}

void CObjectTreeSerializationReader::EndOfBlock() {
    CObjectTreeBlockNode* current = Current();
    // A base-class part has no node of its own, so it also ends at the root.
    if (current->GetBaseClassCounter() > 0) {
        // The counter belongs to the current node, so nesting works out: a base part begins (1), a
        // child block is entered and left with its own counter, the base part ends (0), and the
        // next EndOfBlock leaves the node.
        current->DecrementBaseClassCounter();
        return;
    }
    Leave("End of block without begin of block mismatch!");
}

// Returns the count recorded at writing, not the number of children present now. The optional flag
// is not consulted: outside a placeholder a missing collection throws.
uint32_t CObjectTreeSerializationReader::BeginOfCollection(const char* name, uint32_t /*count*/, uint32_t flags) {
    CObjectTreeBlockNode* current = Current();
    if (current->IsPlaceholder()) {
        // The count of 0 keeps an item loop from running, while EndOfCollection still has a
        // placeholder to leave.
        m_Tree->EnterPlaceholder(ObjectTreeNodeCollection);
        return 0;
    }
    // A nameless collection has no node of its own; the writer refuses it.
    CObjectTreeNode* node = Lookup((flags & SerializationFlagNamelessCollection) != 0 ? "" : name);
    // The kind must match exactly, because the cast below relies on it and other blocks hold no
    // item count.
    if (node == nullptr || node->GetKind() != ObjectTreeNodeCollection) {
        ThrowFormattedError("Collection not found: %s!", NameText(name));
    }
    auto* collection = static_cast<CObjectTreeCollectionNode*>(node);
    collection->ResetReading();
    m_Tree->SetCurrentNode(collection);
    return collection->GetCount();
}

// Does not look at the base-class counter, so base-class parts begun directly in the collection
// must already have been closed by EndOfBlock.
void CObjectTreeSerializationReader::EndOfCollection() { Leave("End of block without begin of block mismatch!"); }

// classId is written only when the node is found. For a missing block it keeps the caller's value,
// and the result 0 is the sign to go by.
uint32_t CObjectTreeSerializationReader::BeginOfClassFactoryBlock(const char* name, uint32_t& classId,
                                                                 uint32_t version, uint32_t flags) {
    CObjectTreeBlockNode* current = Current();
    CObjectTreeNode* node = Lookup(name);
    // Stricter than BeginOfBlock: a plain block of this name carries no class identifier and is
    // treated as missing.
    if (node != nullptr && node->GetKind() == ObjectTreeNodeClassFactory) {
        auto* block = static_cast<CObjectTreeClassFactoryNode*>(node);
        block->ResetReading();
        m_Tree->SetCurrentNode(block);
        classId = block->GetClassId();
        // The tree stores no version: the one asked for, at least 1.
        return version != 0 ? version : 1;
    }
    if (!IsOptional(flags) && !current->IsPlaceholder()) ThrowFormattedError("Element not found: %s!", NameText(name));
    m_Tree->EnterPlaceholder(ObjectTreeNodeClassFactory);
    return 0;
}

void CObjectTreeSerializationReader::EndOfClassFactoryBlock() {
    Leave("End of class factory without begin of block mismatch!");
}

// ---------------------------------------------------------------------------
// Finding nodes

const CStr* CObjectTreeSerializationReader::ReadAttributeNode(int32_t typeCode, const char* name, uint32_t flags) {
    CObjectTreeNode* node = Lookup(name);
    // The kind is tested before the type code because the codes overlap: 1 means text on an
    // attribute but float on a value node.
    if (node == nullptr || node->GetKind() != ObjectTreeNodeSimpleAttribute) {
        if (IsOptional(flags) || Current()->IsPlaceholder()) return nullptr;
        // The throw does not return, and the cast below depends on that when node is null.
        ThrowFormattedError("Element not found: %s!", NameText(name));
    }
    auto* attribute = static_cast<CObjectTreeSimpleAttributeNode*>(node);
    // A wrong type code throws for optional elements too: the flag covers absence, not a different
    // type.
    if (attribute->GetTypeCode() != typeCode) ThrowFormattedError("Type mismatch in element: %s!", NameText(name));
    // Points into the node, so it is valid only while the node lives, and a later SetValue changes
    // what it shows.
    return &attribute->GetValue();
}

const CStr* CObjectTreeSerializationReader::ReadValueNode(int32_t typeCode, const char* name, uint32_t flags) {
    CObjectTreeNode* node = Lookup(name);
    // ID nodes pass as well; they derive from the simple value node, so the cast holds for both
    // kinds.
    if (node == nullptr || !node->IsValueNode()) {
        if (IsOptional(flags) || Current()->IsPlaceholder()) return nullptr;
        ThrowFormattedError("Element not found: %s!", NameText(name));
    }
    auto* value = static_cast<CObjectTreeSimpleValueNode*>(node);
    if (value->GetTypeCode() != typeCode) ThrowFormattedError("Type mismatch in element: %s!", NameText(name));
    return &value->GetValue();
}

const char* CObjectTreeSerializationReader::ValueText(int32_t typeCode, const char* name, uint32_t flags) {
    const CStr* text = ReadValueNode(typeCode, name, flags);
    // Because empty becomes null, a required value whose text was emptied does not throw; it is
    // kept or, on request, zeroed.
    return text != nullptr && !text->IsEmpty() ? text->c_str() : nullptr;
}

// ---------------------------------------------------------------------------
// Attributes

void CObjectTreeSerializationReader::SerializeAttributeStr(CStr& value, const char* name, uint32_t flags) {
    const CStr* text = ReadAttributeNode(kObjectTreeTypeAttributeText, name, flags);
    // An empty attribute text is assigned as an empty string, unlike in SerializeStr, where it
    // leaves the old value standing unless a reset is requested.
    if (text != nullptr) {
        value = *text;
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.Clear();
    }
}

void CObjectTreeSerializationReader::SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    const CStr* text = ReadAttributeNode(kObjectTreeTypeAttributeUInt32, name, flags);
    if (Present(text != nullptr ? text->c_str() : nullptr, value, flags)) value = ParseUnsignedDecimal(text->c_str());
}

void CObjectTreeSerializationReader::SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name,
                                                         uint32_t flags) {
    const CStr* text = ReadAttributeNode(kObjectTreeTypeAttributeText, name, flags);
    if (!Present(text != nullptr ? text->c_str() : nullptr, id, flags)) return;
    // Takes 0 as not found, and a null manager ends in the same error. The id is assigned after
    // the check, so a refused name leaves it unchanged.
    const uint32_t found = manager != nullptr ? manager->GetIDByName(*text) : 0;
    if (found == 0) ThrowFormattedError("Invalid ID \"%s\" for attribute \"%s\"", text->c_str(), NameText(name));
    id = found;
}

// ---------------------------------------------------------------------------
// Values

void CObjectTreeSerializationReader::SerializeWStr(CWStr& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeWStr, name, flags);
    if (text != nullptr) {
        value.AssignUtf8(text);
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.clear();
    }
}

void CObjectTreeSerializationReader::SerializeStr(CStr& value, const char* name, uint32_t flags) {
    // The whole text: strings may hold zero bytes (saved script strings do).
    const CStr* text = ReadValueNode(ObjectTreeTypeStr, name, flags);
    // A string that was saved empty therefore replaces a non-empty old value only when the reset
    // flag is set.
    if (text != nullptr && !text->IsEmpty()) {
        value = *text;
    } else if ((flags & SerializationFlagResetIfMissing) != 0) {
        value.Clear();
    }
}

void CObjectTreeSerializationReader::SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeUInt64, name, flags);
    if (Present(text, value, flags)) value = ParseUInt64Decimal(text);
}

void CObjectTreeSerializationReader::SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeUInt32, name, flags);
    if (Present(text, value, flags)) value = ParseUnsignedDecimal(text);
}

void CObjectTreeSerializationReader::SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeUInt16, name, flags);
    if (Present(text, value, flags)) value = CheckedRange<uint16_t>(ParseUnsignedDecimal(text), 0, 65535);
}

void CObjectTreeSerializationReader::SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeUInt8, name, flags);
    if (Present(text, value, flags)) value = CheckedRange<uint8_t>(ParseUnsignedDecimal(text), 0, 255);
}

void CObjectTreeSerializationReader::SerializeInt64(int64_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeInt64, name, flags);
    if (Present(text, value, flags)) value = ParseInt64Decimal(text);
}

void CObjectTreeSerializationReader::SerializeInt32(int32_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeInt32, name, flags);
    if (Present(text, value, flags)) value = ParseSignedDecimal(text);
}

void CObjectTreeSerializationReader::SerializeInt16(int16_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeInt16, name, flags);
    if (Present(text, value, flags)) value = CheckedRange<int16_t>(ParseSignedDecimal(text), -32768, 32767);
}

void CObjectTreeSerializationReader::SerializeInt8(int8_t& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeInt8, name, flags);
    // The text "200" is refused here rather than wrapping to -56.
    if (Present(text, value, flags)) value = CheckedRange<int8_t>(ParseSignedDecimal(text), -128, 127);
}

void CObjectTreeSerializationReader::SerializeDouble(double& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeDouble, name, flags);
    if (Present(text, value, flags)) value = ParseFloatText(text);
}

void CObjectTreeSerializationReader::SerializeFloat(float& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeFloat, name, flags);
    if (Present(text, value, flags)) value = NarrowToFloat(ParseFloatText(text));
}

void CObjectTreeSerializationReader::SerializeBool(bool& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeBool, name, flags);
    if (!Present(text, value, flags)) return;
    // The match is exact and case-sensitive, for the two words the writer produces; "True" or "1"
    // throws.
    if (strcmp(text, "true") == 0) {
        value = true;
    } else if (strcmp(text, "false") == 0) {
        value = false;
    } else {
        ThrowFormattedError("Read failed!");
    }
}

void CObjectTreeSerializationReader::SerializeChar(char& value, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeChar, name, flags);
    if (!Present(text, value, flags)) return;
    // The length tells the forms apart: "A" stands for itself, while "&#x41;" and "41" both give
    // 0x41, which is "A" again. A single "7" is the character, not the number. Empty texts have
    // already returned above.
    const size_t length = strlen(text);
    if (length == 1) {
        value = text[0];
    } else if (IsCharacterReference(text, length)) {
        // Control characters and "&", "<", ">" are written as references.
        value = static_cast<char>(HexToByte(text[3], text[4]));
    } else {
        // Any other longer text: two hex digits.
        value = static_cast<char>(HexToByte(text[0], text[1]));
    }
}

void CObjectTreeSerializationReader::SerializeID(uint32_t& id, CIDManager* manager, const char* name,
                                                uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeID, name, flags);
    if (!Present(text, id, flags)) return;
    // The manager is needed only when there is a name to resolve; an empty text, the writer's form
    // of ID 0, has already returned.
    if (manager == nullptr) ThrowFormattedError("No ID manager for the ID \"%s\"!", text);
    id = manager->RegisterID(text);
}

void CObjectTreeSerializationReader::SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name,
                                                          uint32_t flags) {
    SerializeID(id, manager, name, flags);
}

void CObjectTreeSerializationReader::SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeClassID, name, flags);
    // The tree holds the class name and not the number, so the identifier is looked up anew in the
    // class factory at each read.
    if (Present(text, classId, flags)) classId = GetClassFactory()->GetClassIDByName(text);
}

// Leaves the text as passed. The writer adds no node for it either, so both sides stay in step.
void CObjectTreeSerializationReader::SerializeTextW(CWStr& /*text*/) {}

void CObjectTreeSerializationReader::SerializeText(CStr& /*text*/) {}

void CObjectTreeSerializationReader::SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) {
    const char* text = ValueText(ObjectTreeTypeBytes, name, flags);
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (text == nullptr) {
        // The count test avoids calling memset on a null buffer when there are no bytes, which
        // would be undefined even for length 0.
        if ((flags & SerializationFlagResetIfMissing) != 0 && count != 0) memset(bytes, 0, count);
        return;
    }
    // A text too short for the bytes is refused instead of read past its end.
    switch (ParseHexBytes(text, bytes, count)) {
        case EHexBytesResult::Read: break;
        case EHexBytesResult::TooShort: ThrowFormattedError("Too few bytes in %s (%u expected)!", NameText(name), count);
        case EHexBytesResult::NotHex: ThrowFormattedError("Invalid hexadecimal digit in %s!", NameText(name));
    }
}

void CObjectTreeSerializationReader::SerializeFormatted(void* object, const SValueSerializer* valueSerializer,
                                                       const char* name, uint32_t flags) {
    const char* text = ValueText(kObjectTreeTypeFormatted, name, flags);
    // A missing text or parser leaves the object as it is. The reset flag has no effect here,
    // since the object's size is unknown behind the void pointer.
    if (text != nullptr && valueSerializer != nullptr && valueSerializer->parse != nullptr) {
        valueSerializer->parse(object, text);
    }
}

}  // namespace Tw
