/*
 * Collects the map data as a tree of nodes in memory and prints it to the stream in one piece.
 * Begin calls add a node and put it on the stack m_Open, values go to the node on top, and end
 * calls take it off, so begins and ends must pair up. In a block a value becomes an attribute, in
 * a collection a child element with text. Finish prints the tree once all blocks are closed; if
 * the caller has not called it, the destructor passes it to FinishOnDeletion.
 */
#include "EGameLogic/MapLoader/MapDataXmlWriter.h"

#include <cstring>
#include <exception>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Streams/Stream.h"
#include "TwLib/Xml/XmlSerializationWriter.h"

namespace EGL {
namespace {

// Print indents one space per level up to this many, so a node at depth 40 gets 31 spaces, the
// same as one at depth 31.
constexpr uint32_t kMapDataMaxIndent = 31;

// A default is left out only when the caller set the flag. CMapDataXmlReader then finds the value
// missing, so the reading side must pass the optional flag, and must preset the default or ask for
// ResetIfMissing.
bool OmitMapDataValue(uint32_t flags, bool isDefault) {
    return isDefault && (flags & Tw::SerializationFlagOmitDefault) != 0;
}

std::string MapDataFloatText(double value) {
    std::string text;
    Tw::AppendFloatText(text, value);
    return text;
}

// ID 0 gives an empty name, which CMapDataXmlReader turns back into 0. Another ID must be valid in
// its manager, or writing stops with an error. The empty string is static because a reference to
// it is returned.
const Tw::CStr& MapDataIDName(uint32_t id, const Tw::CIDManager* manager) {
    static const Tw::CStr kEmpty;
    if (id == 0) return kEmpty;
    if (manager == nullptr || !manager->IsValidID(id)) {
        Tw::ThrowFormattedError("The ID %u to be written is not known to its ID manager!", id);
    }
    return manager->GetName(id);
}

void FinishMapDataWriter(Tw::ISerializationWriter& writer) { writer.Finish(); }

}  // namespace

// The number of exceptions in flight is kept for the destructor: a higher number at that time
// means that the writer is being destroyed by stack unwinding.
CMapDataXmlWriter::CMapDataXmlWriter(Tw::IStream* stream)
    : m_Stream(stream), m_UncaughtAtStart(std::uncaught_exceptions()) {}

CMapDataXmlWriter::~CMapDataXmlWriter() {
    // With blocks still open Finish would throw, and without any nodes it would write a bare
    // prolog, so nothing is written in either case.
    if (!m_Finished && m_Open.empty() && !m_Document.Children.empty()) {
        FinishOnDeletion("map data writer", m_UncaughtAtStart, &FinishMapDataWriter, *this);
    }
}

// m_Document is the root above the top elements and is not printed itself. As it stands in when
// nothing is open, callers that need a real block must test m_Open.
CMapDataXmlWriter::SNode& CMapDataXmlWriter::Current() { return m_Open.empty() ? m_Document : *m_Open.back(); }

CMapDataXmlWriter::SNode& CMapDataXmlWriter::OpenChild(const char* name, bool collection) {
    // The checks come before any change, so a refused call leaves the tree and the stack as they
    // were.
    if (m_Open.size() >= kMaxDepth) Tw::ThrowFormattedError("Too many levels!");
    if (name == nullptr || name[0] == '\0') Tw::ThrowFormattedError("An element of the map data has no name!");
    SNode& parent = Current();
    // Print writes either the text or the children of a node, so a child added here would never
    // appear.
    if (parent.HasText) Tw::ThrowFormattedError("An element with text cannot have children!");
    // Each node is allocated on its own, so the pointers in m_Open stay valid while the list of
    // children grows.
    parent.Children.push_back(std::make_unique<SNode>());
    SNode& child = *parent.Children.back();
    child.Name = name;
    child.IsCollection = collection;
    m_Open.push_back(&child);
    return child;
}

void CMapDataXmlWriter::WriteValue(const char* name, std::string text) {
    if (name == nullptr || name[0] == '\0') Tw::ThrowFormattedError("A value of the map data has no name!");
    SNode& current = Current();
    // Finish prints only the children of the root, so an attribute set on the root would be lost.
    if (m_Open.empty()) Tw::ThrowFormattedError("A value outside every block of the map data!");
    if (current.IsCollection) {
        SNode& item = OpenChild(name, false);
        item.Text = std::move(text);
        item.HasText = true;
        m_Open.pop_back();
        return;
    }
    current.Attributes.emplace_back(name, std::move(text));
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CMapDataXmlWriter::BeginOfBlock(const char* name, uint32_t /*minVersion*/, uint32_t version,
                                         uint32_t flags) {
    if (m_Finished) Tw::ThrowFormattedError("The map data is written already!");
    // A base class shares the element of the block around it, so its values land beside those of
    // the derived class. EndOfBlock counts these calls down before it closes the node.
    if ((flags & Tw::SerializationFlagBaseClass) != 0) {
        if (m_Open.empty()) Tw::ThrowFormattedError("SerializationFlagBaseClass flag set at level 0");
        ++Current().BaseCounter;
        return version;
    }
    OpenChild(name, false);
    // The version only goes back to the caller; it is not stored in the tree.
    return version;
}

void CMapDataXmlWriter::EndOfBlock() {
    if (m_Open.empty()) Tw::ThrowFormattedError("End of block without begin of block mismatch!");
    SNode& current = Current();
    if (current.BaseCounter > 0) {
        --current.BaseCounter;
        return;
    }
    if (current.IsCollection) Tw::ThrowFormattedError("End of block after begin of collection mismatch!");
    m_Open.pop_back();
}

uint32_t CMapDataXmlWriter::BeginOfCollection(const char* name, uint32_t count, uint32_t flags) {
    if (m_Finished) Tw::ThrowFormattedError("The map data is written already!");
    if ((flags & Tw::SerializationFlagNamelessCollection) != 0) {
        // The items become children of the enclosing block.
        if (m_Open.empty() || Current().IsCollection) {
            Tw::ThrowFormattedError("A nameless collection must follow directly after its block!");
        }
        // From here on WriteValue adds child elements instead of attributes. Attributes the block
        // already has are kept.
        Current().IsCollection = true;
        // The same node goes on the stack twice, so an open Map and E become Map, E, E.
        // EndOfCollection removes the upper E and knows the nameless case by finding E again below
        // it.
        m_Open.push_back(&Current());
        return count;
    }
    OpenChild(name, true);
    return count;
}

void CMapDataXmlWriter::EndOfCollection() {
    if (m_Open.empty() || !Current().IsCollection) {
        Tw::ThrowFormattedError("End of collection without begin of collection mismatch!");
    }
    // Kept for the comparison after the pop. For a named collection the node below is its parent,
    // so the flag stays set, which does not matter as Print never looks at it.
    SNode* closed = m_Open.back();
    m_Open.pop_back();
    // A nameless collection was its block: the block goes on as a block.
    if (!m_Open.empty() && m_Open.back() == closed) closed->IsCollection = false;
}

uint32_t CMapDataXmlWriter::BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                                     uint32_t flags) {
    const uint32_t result = BeginOfBlock(name, 1, version, flags);
    const char* className = classId != 0 ? Tw::GetClassFactory()->GetClassName(classId) : nullptr;
    // Must follow BeginOfBlock, which makes the new block current. Class 0 and a class without a
    // name give an empty classname, from which CMapDataXmlReader gets classId 0.
    Current().Attributes.emplace_back("classname", className != nullptr ? className : "");
    return result;
}

void CMapDataXmlWriter::EndOfClassFactoryBlock() { EndOfBlock(); }

// ---------------------------------------------------------------------------
// Values

void CMapDataXmlWriter::SerializeAttributeStr(Tw::CStr& value, const char* name, uint32_t flags) {
    SerializeStr(value, name, flags);
}

void CMapDataXmlWriter::SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    SerializeUInt32(value, name, flags);
}

void CMapDataXmlWriter::SerializeAttributeID(uint32_t& id, Tw::CIDManager* manager, const char* name,
                                             uint32_t flags) {
    SerializeID(id, manager, name, flags);
}

void CMapDataXmlWriter::SerializeWStr(Tw::CWStr& value, const char* name, uint32_t flags) {
    if (OmitMapDataValue(flags, value.empty())) return;
    const Tw::CStr utf8 = value.ToUtf8();
    // The length is passed along so that a NUL inside the text does not end it early.
    WriteValue(name, std::string(utf8.c_str(), utf8.GetLength()));
}

void CMapDataXmlWriter::SerializeStr(Tw::CStr& value, const char* name, uint32_t flags) {
    if (OmitMapDataValue(flags, value.IsEmpty())) return;
    WriteValue(name, std::string(value.c_str(), value.GetLength()));
}

void CMapDataXmlWriter::SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) {
    // std::to_string takes the small type as an int, so 65 is written as two digits and not as the
    // letter A.
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeInt64(int64_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeInt32(int32_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeInt16(int16_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeInt8(int8_t& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::to_string(value));
}
void CMapDataXmlWriter::SerializeDouble(double& value, const char* name, uint32_t flags) {
    // Negative zero compares equal to 0.0, so it counts as the default too.
    if (!OmitMapDataValue(flags, value == 0.0)) WriteValue(name, MapDataFloatText(value));
}
void CMapDataXmlWriter::SerializeFloat(float& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0.0f)) WriteValue(name, MapDataFloatText(static_cast<double>(value)));
}
void CMapDataXmlWriter::SerializeBool(bool& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, !value)) WriteValue(name, value ? "true" : "false");
}
void CMapDataXmlWriter::SerializeChar(char& value, const char* name, uint32_t flags) {
    if (!OmitMapDataValue(flags, value == 0)) WriteValue(name, std::string(1, value));
}

void CMapDataXmlWriter::SerializeID(uint32_t& id, Tw::CIDManager* manager, const char* name, uint32_t flags) {
    if (OmitMapDataValue(flags, id == 0)) return;
    const Tw::CStr& text = MapDataIDName(id, manager);
    WriteValue(name, std::string(text.c_str(), text.GetLength()));
}

void CMapDataXmlWriter::SerializeIDOrRegister(uint32_t& id, Tw::CIDManager* manager, const char* name,
                                              uint32_t flags) {
    // Registering matters only when reading; an ID to be written must be known already, or
    // MapDataIDName throws.
    SerializeID(id, manager, name, flags);
}

void CMapDataXmlWriter::SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) {
    if (OmitMapDataValue(flags, classId == 0)) return;
    const char* className = Tw::GetClassFactory()->GetClassName(classId);
    WriteValue(name, className != nullptr ? className : "");
}

void CMapDataXmlWriter::SerializeTextW(Tw::CWStr& text) {
    const Tw::CStr utf8 = text.ToUtf8();
    // SerializeText takes a reference that is not const, hence the second string.
    Tw::CStr copy = utf8;
    SerializeText(copy);
}

void CMapDataXmlWriter::SerializeText(Tw::CStr& text) {
    SNode& current = Current();
    // The counterpart of the check in OpenChild: a node has text or children, not both. Attributes
    // are no obstacle, since they go into the start tag.
    if (m_Open.empty() || current.IsCollection || !current.Children.empty()) {
        Tw::ThrowFormattedError("Text must be written directly into a block without children!");
    }
    current.Text.assign(text.c_str(), text.GetLength());
    // Set for an empty text as well, so the element is printed with a start and an end tag instead
    // of the short form.
    current.HasText = true;
}

void CMapDataXmlWriter::SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t /*flags*/) {
    // Bytes are written whatever the flags say; a block of zeros is not treated as a default.
    std::string text;
    Tw::AppendHexBytes(text, static_cast<const uint8_t*>(buffer), count);
    WriteValue(name, std::move(text));
}

void CMapDataXmlWriter::SerializeFormatted(void* object, const Tw::SValueSerializer* valueSerializer,
                                           const char* name, uint32_t /*flags*/) {
    char text[Tw::kFormattedValueBufferSize];
    text[0] = '\0';
    // Without a format function the value is written as empty text. The last byte is set after the
    // call, so the text ends inside the buffer even when the function has filled it.
    if (valueSerializer != nullptr && valueSerializer->format != nullptr) {
        valueSerializer->format(this, text, sizeof text, object);
        text[sizeof text - 1] = '\0';
    }
    WriteValue(name, text);
}

// ---------------------------------------------------------------------------
// Output

void CMapDataXmlWriter::CloseBlockOnState(Tw::IStream& /*stream*/, CState* /*state*/) {
    // Nothing reaches the stream before Finish, so there is no partly written output that a saved
    // state could close.
    Tw::ThrowFormattedError("The map data writer writes its document only as a whole!");
}

void CMapDataXmlWriter::CloseCollectionOnState(Tw::IStream& /*stream*/, CState* /*state*/) {
    Tw::ThrowFormattedError("The map data writer writes its document only as a whole!");
}

Tw::ISerializationWriter::CState* CMapDataXmlWriter::SaveState() {
    Tw::ThrowFormattedError("The map data writer writes its document only as a whole!");
}

void CMapDataXmlWriter::FreeState(CState* state) { delete state; }

// Prints the node and, by calling itself, all nodes below it. The depth limit in OpenChild also
// bounds this recursion.
void CMapDataXmlWriter::Print(const SNode& node, uint32_t depth, std::string& out) const {
    out.append(depth < kMapDataMaxIndent ? depth : kMapDataMaxIndent, ' ');
    out.push_back('<');
    out.append(node.Name);
    for (const auto& [name, value] : node.Attributes) {
        out.push_back(' ');
        out.append(name);
        out.append("=\"");
        Tw::AppendEscapedAttribute(out, value.data(), value.size());
        out.push_back('"');
    }
    // Text is put between the tags without line breaks or indent, because added white space would
    // become part of the value.
    if (node.HasText) {
        out.push_back('>');
        Tw::AppendEscapedText(out, node.Text.data(), node.Text.size());
    } else if (node.Children.empty()) {
        out.append(" />\r\n");
        return;
    } else {
        out.append(">\r\n");
        for (const auto& child : node.Children) Print(*child, depth + 1, out);
        // After children the closing tag starts a new line, so it needs the indent of its start
        // tag again.
        out.append(depth < kMapDataMaxIndent ? depth : kMapDataMaxIndent, ' ');
    }
    out.append("</");
    out.append(node.Name);
    out.append(">\r\n");
}

void CMapDataXmlWriter::Finish() {
    if (m_Finished) return;
    // Checked before m_Finished is set, so the caller can still close the blocks and call again.
    if (!m_Open.empty()) Tw::ThrowFormattedError("The map data is finished with open blocks!");
    // Set before printing and writing: if one of them throws, a later call returns at once instead
    // of writing a second time after partial output.
    m_Finished = true;
    std::string out(Tw::GetXmlProlog(), Tw::GetXmlPrologLength());
    for (const auto& child : m_Document.Children) Print(*child, 0, out);
    if (m_Stream == nullptr) Tw::ThrowFormattedError("The map data writer has no stream!");
    m_Stream->Write(out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace EGL
