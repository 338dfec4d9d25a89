/*
 * Turns an object's fields into named nodes of an object tree, with values held as text plus a
 * type code. Begin calls add a block-like node below the tree's current node and make it current,
 * value and attribute calls add leaves there, and End calls step back to the parent. The position
 * is kept in the tree, so Begin and End calls must pair up for later fields to land in the right
 * block. AddChild enforces the naming rules by throwing. The optional flag plays no part: such
 * values are written like the others.
 */
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"

#include <string>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/TextValues.h"

namespace Tw {
namespace {

// A null name becomes an empty one, which AddChild then refuses with its own message.
CStr NodeName(const char* name) { return CStr(name != nullptr ? name : ""); }

// With these two overloads a 32-bit or narrower argument would be ambiguous, so callers widen it
// first: uint64_t{value} for unsigned types, int64_t{value} for signed ones.
CStr DecimalText(uint64_t value) { return CStr(std::to_string(value).c_str()); }
CStr DecimalText(int64_t value) { return CStr(std::to_string(value).c_str()); }

CStr FloatText(double value) {
    char buffer[kFloatTextSize];
    FormatFloatText(value, buffer);
    return CStr(buffer);
}

}  // namespace

CObjectTreeSerializationWriter::CObjectTreeSerializationWriter(CObjectTree* tree) : m_Tree(tree) {
    if (tree == nullptr) ThrowFormattedError("No object tree to write into!");
}

CObjectTreeBlockNode* CObjectTreeSerializationWriter::Current() const {
    CObjectTreeBlockNode* current = m_Tree->GetCurrentNode();
    if (current == nullptr) ThrowFormattedError("End of block without begin of block mismatch!");
    return current;
}

void CObjectTreeSerializationWriter::LeaveToParent() {
    CObjectTreeBlockNode* current = Current();
    // The root has no parent, so a surplus End call throws here and the position never becomes
    // null.
    if (current->GetParent() == nullptr) ThrowFormattedError("End of block without begin of block mismatch!");
    m_Tree->SetCurrentNode(current->GetParent());
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CObjectTreeSerializationWriter::BeginOfBlock(const char* name, uint32_t /*minVersion*/, uint32_t version,
                                                     uint32_t flags) {
    CObjectTreeBlockNode* current = Current();
    // The members of a base-class part go straight into the current node. In a block their names
    // must therefore differ from those of the derived class, or AddChild reports a duplicate.
    if ((flags & SerializationFlagBaseClass) != 0) {
        current->IncrementBaseClassCounter();
        return version;
    }
    // The new node gets current as its parent, the link EndOfBlock follows back. The position
    // moves only after AddChild has returned, so a refused name leaves the writer in the old
    // block.
    auto* block = static_cast<CObjectTreeBlockNode*>(
        current->AddChild(std::make_unique<CObjectTreeBlockNode>(NodeName(name), current)));
    m_Tree->SetCurrentNode(block);
    return version;
}

void CObjectTreeSerializationWriter::EndOfBlock() {
    CObjectTreeBlockNode* current = Current();
    // Open base-class parts end before the node itself: with one open, the first EndOfBlock takes
    // the counter from 1 to 0 and the second leaves the block.
    if (current->GetBaseClassCounter() > 0) {
        current->DecrementBaseClassCounter();
        return;
    }
    LeaveToParent();
}

// The count is stored as given and not compared with the children added later. The reader returns
// this same number, so it must match the items actually written.
uint32_t CObjectTreeSerializationWriter::BeginOfCollection(const char* name, uint32_t count, uint32_t flags) {
    CObjectTreeBlockNode* current = Current();
    // A nameless collection has no node name of its own and is refused.
    const CStr nodeName = (flags & SerializationFlagNamelessCollection) != 0 ? CStr() : NodeName(name);
    auto* collection = static_cast<CObjectTreeBlockNode*>(
        current->AddChild(std::make_unique<CObjectTreeCollectionNode>(nodeName, current, count)));
    m_Tree->SetCurrentNode(collection);
    return count;
}

void CObjectTreeSerializationWriter::EndOfCollection() { LeaveToParent(); }

// The class identifier is stored in the node, but the version is merely handed back, so the tree
// cannot tell later which version was written.
uint32_t CObjectTreeSerializationWriter::BeginOfClassFactoryBlock(const char* name, uint32_t& classId,
                                                                 uint32_t version, uint32_t /*flags*/) {
    CObjectTreeBlockNode* current = Current();
    auto* block = static_cast<CObjectTreeBlockNode*>(
        current->AddChild(std::make_unique<CObjectTreeClassFactoryNode>(NodeName(name), current, classId)));
    m_Tree->SetCurrentNode(block);
    return version;
}

void CObjectTreeSerializationWriter::EndOfClassFactoryBlock() { LeaveToParent(); }

// In a collection several values may share a name, and the reader then gets them back in the order
// of these calls.
void CObjectTreeSerializationWriter::AddValueNode(const char* name, const CStr& text, int32_t typeCode) {
    CObjectTreeBlockNode* current = Current();
    current->AddChild(std::make_unique<CObjectTreeSimpleValueNode>(NodeName(name), current, text, typeCode));
}

// Attributes and values share one set of names: in a plain block, an attribute and a value of the
// same name collide.
void CObjectTreeSerializationWriter::AddAttributeNode(const char* name, const CStr& text, int32_t typeCode) {
    CObjectTreeBlockNode* current = Current();
    current->AddChild(std::make_unique<CObjectTreeSimpleAttributeNode>(NodeName(name), current, text, typeCode));
}

// ---------------------------------------------------------------------------
// Attributes

void CObjectTreeSerializationWriter::SerializeAttributeStr(CStr& value, const char* name, uint32_t /*flags*/) {
    AddAttributeNode(name, value, kObjectTreeTypeAttributeText);
}

void CObjectTreeSerializationWriter::SerializeAttributeUInt32(uint32_t& value, const char* name,
                                                             uint32_t /*flags*/) {
    AddAttributeNode(name, DecimalText(uint64_t{value}), kObjectTreeTypeAttributeUInt32);
}

void CObjectTreeSerializationWriter::SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name,
                                                         uint32_t /*flags*/) {
    // Without a manager the attribute is still added, with an empty text.
    AddAttributeNode(name, manager != nullptr ? manager->GetName(id) : CStr(), kObjectTreeTypeAttributeText);
}

// ---------------------------------------------------------------------------
// Values

void CObjectTreeSerializationWriter::SerializeWStr(CWStr& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, value.ToUtf8(), ObjectTreeTypeWStr);
}

void CObjectTreeSerializationWriter::SerializeStr(CStr& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, value, ObjectTreeTypeStr);
}

void CObjectTreeSerializationWriter::SerializeUInt64(uint64_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(value), ObjectTreeTypeUInt64);
}

void CObjectTreeSerializationWriter::SerializeUInt32(uint32_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(uint64_t{value}), ObjectTreeTypeUInt32);
}

void CObjectTreeSerializationWriter::SerializeUInt16(uint16_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(uint64_t{value}), ObjectTreeTypeUInt16);
}

void CObjectTreeSerializationWriter::SerializeUInt8(uint8_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(uint64_t{value}), ObjectTreeTypeUInt8);
}

void CObjectTreeSerializationWriter::SerializeInt64(int64_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(value), ObjectTreeTypeInt64);
}

void CObjectTreeSerializationWriter::SerializeInt32(int32_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(int64_t{value}), ObjectTreeTypeInt32);
}

void CObjectTreeSerializationWriter::SerializeInt16(int16_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(int64_t{value}), ObjectTreeTypeInt16);
}

void CObjectTreeSerializationWriter::SerializeInt8(int8_t& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, DecimalText(int64_t{value}), ObjectTreeTypeInt8);
}

void CObjectTreeSerializationWriter::SerializeDouble(double& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, FloatText(value), ObjectTreeTypeDouble);
}

void CObjectTreeSerializationWriter::SerializeFloat(float& value, const char* name, uint32_t /*flags*/) {
    // Widening float to double is exact, so one formatter serves both types.
    AddValueNode(name, FloatText(static_cast<double>(value)), ObjectTreeTypeFloat);
}

void CObjectTreeSerializationWriter::SerializeBool(bool& value, const char* name, uint32_t /*flags*/) {
    AddValueNode(name, value ? "true" : "false", ObjectTreeTypeBool);
}

void CObjectTreeSerializationWriter::SerializeChar(char& value, const char* name, uint32_t /*flags*/) {
    std::string text;
    // A plain character stays one character, while "&", for example, becomes "&#x26;", a form the
    // reader recognises by its length of six.
    AppendEscapedChar(text, value);
    AddValueNode(name, CStr(text.c_str(), static_cast<uint32_t>(text.size())), ObjectTreeTypeChar);
}

void CObjectTreeSerializationWriter::SerializeID(uint32_t& id, CIDManager* manager, const char* name,
                                                uint32_t /*flags*/) {
    CStr text;
    // ID 0 means no ID: it is stored as an empty text and needs no manager. Other IDs are stored
    // by name.
    if (id != 0) {
        // Checked before the node is added, so a refused ID leaves the tree unchanged.
        if (manager == nullptr || !manager->IsValidID(id)) ThrowFormattedError("Invalid ID!");
        text = manager->GetName(id);
    }
    CObjectTreeBlockNode* current = Current();
    // The node also keeps the manager as a raw pointer, so the manager must outlive any use of it
    // through the tree.
    current->AddChild(std::make_unique<CObjectTreeIdValueNode>(NodeName(name), current, text, manager));
}

void CObjectTreeSerializationWriter::SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name,
                                                          uint32_t flags) {
    SerializeID(id, manager, name, flags);
}

void CObjectTreeSerializationWriter::SerializeClassID(uint32_t& classId, const char* name, uint32_t /*flags*/) {
    // An identifier without a class name is stored as an empty text, which the reader treats as a
    // missing value.
    const char* className = GetClassFactory()->GetClassName(classId);
    AddValueNode(name, className != nullptr ? className : "", ObjectTreeTypeClassID);
}

// Adds no node, so such text does not appear in the tree.
void CObjectTreeSerializationWriter::SerializeTextW(CWStr& /*text*/) {}

void CObjectTreeSerializationWriter::SerializeText(CStr& /*text*/) {}

void CObjectTreeSerializationWriter::SerializeBytes(void* buffer, uint32_t count, const char* name,
                                                   uint32_t /*flags*/) {
    std::string text;
    // The count itself is not stored; the reader has to ask for the bytes with a count of its own,
    // and a text too short for it throws.
    AppendHexBytes(text, static_cast<const uint8_t*>(buffer), count);
    AddValueNode(name, CStr(text.c_str(), static_cast<uint32_t>(text.size())), ObjectTreeTypeBytes);
}

void CObjectTreeSerializationWriter::SerializeFormatted(void* object, const SValueSerializer* valueSerializer,
                                                       const char* name, uint32_t /*flags*/) {
    char text[kFormattedValueBufferSize];
    // Gives a valid empty string when there is no formatter. The node is added even then, so a
    // later read finds the name and takes the value as missing.
    text[0] = '\0';
    if (valueSerializer != nullptr && valueSerializer->format != nullptr) {
        valueSerializer->format(this, text, sizeof text, object);
        // Ends the text whatever the formatter did; the longest text kept is one less than
        // kFormattedValueBufferSize.
        text[sizeof text - 1] = '\0';
    }
    AddValueNode(name, text, kObjectTreeTypeFormatted);
}

void CObjectTreeSerializationWriter::SerializeMembers(void* object, SMemberDescriptor* table,
                                                      int32_t /*tableIndex*/) {
    SerializeMembersByOperations(object, table, true);
}

// ---------------------------------------------------------------------------
// Saved states

void CObjectTreeSerializationWriter::CloseBlockOnState(IStream& /*stream*/, CState* /*state*/) {}

void CObjectTreeSerializationWriter::CloseCollectionOnState(IStream& /*stream*/, CState* /*state*/) {}

// No state object is ever created here, so callers get null and FreeState has nothing to release.
ISerializationWriter::CState* CObjectTreeSerializationWriter::SaveState() { return nullptr; }

void CObjectTreeSerializationWriter::FreeState(CState* /*state*/) {}

}  // namespace Tw
