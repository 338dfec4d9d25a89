/*
 * Turns serializer calls into XML text as they come, without building a tree: an operation appends
 * to m_Out and then flushes it to the stream. A start tag is left without its closing bracket,
 * because attributes or text may still follow; the tag state in m_Nesting remembers this, and the
 * next child, text or end call completes the tag. That fixes the order of calls: attributes right
 * after a begin, then text or children, then the matching end. The name kept per level supplies
 * the end tag.
 */
#include "TwLib/Xml/XmlSerializationWriter.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Streams/Stream.h"

namespace Tw {
namespace {

constexpr char kXmlProlog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

constexpr uint32_t kMaxIndent = 31;

// Depth 1, the root, gets no blanks and depth 2 gets one; depth 40 would give 39 and is held to
// 31. Depth 0 has to return first, since depth - 1 is unsigned and would wrap around.
void AppendIndent(std::string& out, uint32_t depth) {
    if (depth == 0) return;
    const uint32_t n = depth - 1 < kMaxIndent ? depth - 1 : kMaxIndent;
    out.append(n, ' ');
}

void AppendName(std::string& out, const char* name) {
    if (name != nullptr) out.append(name);
}

// The closing output of EndOfBlock on a nesting state.
void CloseBlock(CXmlSerializationWriter::SNesting& nesting, std::string& out) {
    if (nesting.tagState == 2) ThrowFormattedError("End of block after begin of collection mismatch!");
    if (nesting.depth == 0) ThrowFormattedError("End of block without begin of block mismatch!");
    CXmlSerializationWriter::SLevel& level = nesting.levels[nesting.depth];
    // A base-class block opened no element, so its end just takes back one count. With a counter
    // of 2, two ends pass here without output and the third closes the element.
    if (level.baseCounter > 0) {
        --level.baseCounter;
        return;
    }
    if (nesting.tagState == 1) out.push_back('>');
    // After text (state 4) the end tag must follow at once, because indentation there would be
    // read back as part of the text.
    if (nesting.tagState != 4) AppendIndent(out, nesting.depth);
    out.append("</");
    out.append(level.name.c_str(), level.name.GetLength());
    out.append(">\r\n");
    level.name.Clear();
    --nesting.depth;
    nesting.tagState = 0;
}

// The closing output of EndOfCollection on a nesting state.
void CloseCollection(CXmlSerializationWriter::SNesting& nesting, std::string& out) {
    if (nesting.depth == 0) ThrowFormattedError("End of collection without begin of collection!");
    CXmlSerializationWriter::SLevel& level = nesting.levels[nesting.depth];
    // An empty name marks a nameless collection, which wrote no start tag: nothing is output and
    // the tag state stays as it is. If it held no items, the block's start tag is still open and
    // CloseBlock finishes it.
    if (!level.name.IsEmpty()) {
        if (nesting.tagState == 1) ThrowFormattedError("End of collection after begin of block mismatch!");
        if (nesting.tagState == 2) out.push_back('>');
        nesting.tagState = 0;
        AppendIndent(out, nesting.depth);
        out.append("</");
        out.append(level.name.c_str(), level.name.GetLength());
        out.append(">\r\n");
        level.name.Clear();
    }
    level.baseCounter = 0;
    --nesting.depth;
}

[[noreturn]] void ThrowUnknownID() {
    ThrowFormattedError(
        "You are attempting to serialize an ID which doesn't exist in the ID manager! Put a break point here to see "
        "what code triggers this exception.");
}

// ID 0 passes without a validity check and gives the empty text when there is no manager; a
// different ID needs a manager that knows it, or this throws. The empty string is static because a
// reference to it is returned.
const CStr& NameOfID(uint32_t id, const CIDManager* manager) {
    static const CStr kEmpty;
    if (id == 0) return manager != nullptr ? manager->GetName(0) : kEmpty;
    if (manager == nullptr || !manager->IsValidID(id)) ThrowUnknownID();
    return manager->GetName(id);
}

}  // namespace

const char* GetXmlProlog() { return kXmlProlog; }
uint32_t GetXmlPrologLength() { return sizeof kXmlProlog - 1; }

class CXmlSerializationWriter::CSavedState final : public ISerializationWriter::CState {
public:
    SNesting nesting;
};

// The stream is borrowed: the destructor deletes the nesting but not the stream, so the stream
// must outlive the writer's last operation.
CXmlSerializationWriter::CXmlSerializationWriter(IStream* stream) : m_Stream(stream), m_Nesting(new SNesting()) {}

CXmlSerializationWriter::~CXmlSerializationWriter() { delete m_Nesting; }

uint32_t CXmlSerializationWriter::GetDepth() const { return m_Nesting->depth; }

void CXmlSerializationWriter::Flush() {
    if (m_Out.empty()) return;
    // m_Out is emptied before Write is called, so that text whose write throws is not sent again
    // by the next operation.
    const std::string pending = std::move(m_Out);
    m_Out.clear();
    m_Stream->Write(pending.data(), static_cast<uint32_t>(pending.size()));
}

// Called before a child starts. State 4 is refused because an element holds either text or
// children; an open start tag gets its bracket and the line break, and state 0 needs nothing.
void CXmlSerializationWriter::ClosePendingTag() {
    if (m_Nesting->tagState == 4) ThrowFormattedError("End of block must follow directly after text");
    if (m_Nesting->tagState == 1 || m_Nesting->tagState == 2) {
        m_Out.append(">\r\n");
        m_Nesting->tagState = 0;
    }
}

// ---------------------------------------------------------------------------
// Structure

uint32_t CXmlSerializationWriter::BeginOfBlock(const char* name, uint32_t /*minVersion*/, uint32_t version,
                                              uint32_t flags) {
    SNesting& n = *m_Nesting;
    // The members of a base class go straight into the element of the derived object, so a count
    // replaces the start tag. The tag state is untouched, and attributes may still follow if the
    // tag was open.
    if ((flags & SerializationFlagBaseClass) != 0) {
        if (n.depth == 0) ThrowFormattedError("SerializationFlagBaseClass flag set at level 0");
        ++n.levels[n.depth].baseCounter;
        return version;
    }
    // Checked before the pending tag is closed, so a refused block adds no output. levels has
    // kMaxDepth + 1 records and index 0 is no element, which makes kMaxDepth itself the last
    // usable depth.
    if (n.depth >= kMaxDepth) ThrowFormattedError("Too many levels");
    ClosePendingTag();
    ++n.depth;
    n.tagState = 1;
    n.levels[n.depth].name = name;
    n.levels[n.depth].baseCounter = 0;
    AppendIndent(m_Out, n.depth);
    m_Out.push_back('<');
    AppendName(m_Out, name);
    Flush();
    return version;
}

void CXmlSerializationWriter::EndOfBlock() {
    CloseBlock(*m_Nesting, m_Out);
    Flush();
}

uint32_t CXmlSerializationWriter::BeginOfCollection(const char* name, uint32_t count, uint32_t flags) {
    SNesting& n = *m_Nesting;
    if (n.depth >= kMaxDepth) ThrowFormattedError("Too many levels!");
    // A nameless collection puts its items directly into the block's element. State 1 is required,
    // as it shows that the block has no children yet; it also stays 1, so the first item closes
    // the block's tag.
    if ((flags & SerializationFlagNamelessCollection) != 0) {
        if (n.depth == 0 || n.tagState != 1) {
            ThrowFormattedError(
                "BeginOfCollection() for a nameless collection must be called directly after BeginOfBlock()!");
        }
        if (n.levels[n.depth].baseCounter > 0) {
            ThrowFormattedError("A nameless collection can't be the root of a base class!");
        }
        // The level has no output of its own but still counts for the depth, so items are indented
        // one blank deeper than plain members: under a block of depth 1 they get two blanks
        // instead of one.
        ++n.depth;
        n.levels[n.depth].name.Clear();
        n.levels[n.depth].baseCounter = 0;
        return count;
    }
    if (name == nullptr) ThrowFormattedError("Collection name missing!");
    ClosePendingTag();
    ++n.depth;
    n.tagState = 2;
    n.levels[n.depth].name = name;
    n.levels[n.depth].baseCounter = 0;
    AppendIndent(m_Out, n.depth);
    m_Out.push_back('<');
    m_Out.append(name);
    Flush();
    return count;
}

void CXmlSerializationWriter::EndOfCollection() {
    CloseCollection(*m_Nesting, m_Out);
    Flush();
}

uint32_t CXmlSerializationWriter::BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version,
                                                          uint32_t flags) {
    const uint32_t result = BeginOfBlock(name, 1, version, flags);
    const char* className = GetClassFactory()->GetClassName(classId);
    CStr text(className != nullptr ? className : "");
    SerializeAttributeStr(text, "classname", 0);
    return result;
}

void CXmlSerializationWriter::EndOfClassFactoryBlock() { EndOfBlock(); }

// ---------------------------------------------------------------------------
// Attributes and text

void CXmlSerializationWriter::BeginAttribute(const char* name) {
    // The state is left as it is, so more attributes can follow. After a nameless collection
    // begins it is still 1, and an attribute then lands in the block's element.
    if (m_Nesting->tagState != 1 && m_Nesting->tagState != 2) {
        ThrowFormattedError("Attributes must be written directly after begin of block or collection!");
    }
    m_Out.push_back(' ');
    AppendName(m_Out, name);
    m_Out.append("=\"");
}

void CXmlSerializationWriter::SerializeAttributeStr(CStr& value, const char* name, uint32_t /*flags*/) {
    BeginAttribute(name);
    AppendEscapedAttribute(m_Out, value.c_str(), value.GetLength());
    m_Out.push_back('"');
    Flush();
}

void CXmlSerializationWriter::SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    // Zero is left out on request here; the string and ID attributes ignore the flags and are
    // written even when empty.
    if (value == 0 && (flags & SerializationFlagOmitDefault) != 0) return;
    BeginAttribute(name);
    m_Out.append(std::to_string(value));
    m_Out.push_back('"');
    Flush();
}

void CXmlSerializationWriter::SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name,
                                                  uint32_t /*flags*/) {
    // The name is looked up before output begins: a throw after BeginAttribute would leave half an
    // attribute in m_Out for the next Flush to write.
    const CStr& text = NameOfID(id, manager);
    BeginAttribute(name);
    AppendEscapedAttribute(m_Out, text.c_str(), text.GetLength());
    m_Out.push_back('"');
    Flush();
}

void CXmlSerializationWriter::SerializeText(CStr& text) {
    // State 1 rules out text after a collection's start tag, after a child and after other text.
    // State 4, set below, then makes a following child fail in ClosePendingTag.
    if (m_Nesting->tagState != 1) ThrowFormattedError("Text must be written directly after begin of block or attributes!");
    m_Out.push_back('>');
    AppendEscapedText(m_Out, text.c_str(), text.GetLength());
    m_Nesting->tagState = 4;
    Flush();
}

void CXmlSerializationWriter::SerializeTextW(CWStr& text) {
    CStr utf8 = text.ToUtf8();
    SerializeText(utf8);
}

// ---------------------------------------------------------------------------
// Values

void CXmlSerializationWriter::BeginValue(const char* name) {
    ClosePendingTag();
    // A value is no level: it is indented as a child of the current level but does not count
    // towards kMaxDepth.
    AppendIndent(m_Out, m_Nesting->depth + 1);
    m_Out.push_back('<');
    AppendName(m_Out, name);
    m_Out.push_back('>');
}

void CXmlSerializationWriter::EndValue(const char* name) {
    m_Out.append("</");
    AppendName(m_Out, name);
    m_Out.append(">\r\n");
    Flush();
}

void CXmlSerializationWriter::WriteValue(const char* name, const char* text, size_t length) {
    BeginValue(name);
    AppendEscapedText(m_Out, text, length);
    EndValue(name);
}

namespace {

bool Omit(uint32_t flags, bool isDefault) { return isDefault && (flags & SerializationFlagOmitDefault) != 0; }

}  // namespace

void CXmlSerializationWriter::SerializeWStr(CWStr& value, const char* name, uint32_t flags) {
    if (Omit(flags, value.empty())) return;
    const CStr utf8 = value.ToUtf8();
    WriteValue(name, utf8.c_str(), utf8.GetLength());
}

void CXmlSerializationWriter::SerializeStr(CStr& value, const char* name, uint32_t flags) {
    if (Omit(flags, value.IsEmpty())) return;
    WriteValue(name, value.c_str(), value.GetLength());
}

void CXmlSerializationWriter::SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeInt64(int64_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeInt32(int32_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeInt16(int16_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeInt8(int8_t& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    m_Out.append(std::to_string(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeDouble(double& value, const char* name, uint32_t flags) {
    // -0.0 compares equal to 0.0 and is left out as well; NaN equals nothing and is written.
    if (Omit(flags, value == 0.0)) return;
    BeginValue(name);
    AppendFloatText(m_Out, value);
    EndValue(name);
}

void CXmlSerializationWriter::SerializeFloat(float& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0.0f)) return;
    BeginValue(name);
    AppendFloatText(m_Out, static_cast<double>(value));
    EndValue(name);
}

void CXmlSerializationWriter::SerializeBool(bool& value, const char* name, uint32_t flags) {
    if (Omit(flags, !value)) return;
    BeginValue(name);
    m_Out.append(value ? "true" : "false");
    EndValue(name);
}

void CXmlSerializationWriter::SerializeChar(char& value, const char* name, uint32_t flags) {
    if (Omit(flags, value == 0)) return;
    BeginValue(name);
    AppendEscapedChar(m_Out, value);
    EndValue(name);
}

void CXmlSerializationWriter::SerializeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) {
    if (Omit(flags, id == 0)) return;
    const CStr& text = NameOfID(id, manager);
    WriteValue(name, text.c_str(), text.GetLength());
}

void CXmlSerializationWriter::SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name,
                                                   uint32_t flags) {
    SerializeID(id, manager, name, flags);
}

void CXmlSerializationWriter::SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) {
    if (Omit(flags, classId == 0)) return;
    const char* className = GetClassFactory()->GetClassName(classId);
    // A class without a name is skipped entirely, whatever the flags say, whereas
    // BeginOfClassFactoryBlock writes its attribute with an empty value.
    if (className == nullptr) return;
    WriteValue(name, className, strlen(className));
}

void CXmlSerializationWriter::SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t /*flags*/) {
    BeginValue(name);
    AppendHexBytes(m_Out, static_cast<const uint8_t*>(buffer), count);
    EndValue(name);
}

void CXmlSerializationWriter::SerializeFormatted(void* object, const SValueSerializer* valueSerializer,
                                                 const char* name, uint32_t /*flags*/) {
    char text[kFormattedValueBufferSize];
    // The buffer starts as an empty string, so a missing formatter yields an empty element. Its
    // last byte is set to NUL after the call in case the formatter filled it to the end, because
    // strlen depends on a terminator.
    text[0] = '\0';
    if (valueSerializer != nullptr && valueSerializer->format != nullptr) {
        valueSerializer->format(this, text, sizeof text, object);
        text[sizeof text - 1] = '\0';
    }
    WriteValue(name, text, strlen(text));
}

// ---------------------------------------------------------------------------
// Saved states

void CXmlSerializationWriter::CloseBlockOnState(IStream& stream, CState* state) {
    // A null state, or one of another kind of writer, gives null here and nothing is written. The
    // close changes the saved nesting and not the live one, so repeated calls on one state close
    // successive levels outwards.
    auto* saved = dynamic_cast<CSavedState*>(state);
    if (saved == nullptr) return;
    std::string out;
    CloseBlock(saved->nesting, out);
    stream.Write(out.data(), static_cast<uint32_t>(out.size()));
}

void CXmlSerializationWriter::CloseCollectionOnState(IStream& stream, CState* state) {
    auto* saved = dynamic_cast<CSavedState*>(state);
    if (saved == nullptr) return;
    std::string out;
    CloseCollection(saved->nesting, out);
    stream.Write(out.data(), static_cast<uint32_t>(out.size()));
}

ISerializationWriter::CState* CXmlSerializationWriter::SaveState() {
    auto* saved = new CSavedState();
    saved->nesting.tagState = m_Nesting->tagState;
    saved->nesting.depth = m_Nesting->depth;
    // Records above the current depth need no copy, because BeginOfBlock and BeginOfCollection set
    // a record when they enter it. The caller releases the state through FreeState.
    for (uint32_t i = 0; i <= m_Nesting->depth; ++i) saved->nesting.levels[i] = m_Nesting->levels[i];
    return saved;
}

void CXmlSerializationWriter::FreeState(CState* state) { delete state; }

}  // namespace Tw
