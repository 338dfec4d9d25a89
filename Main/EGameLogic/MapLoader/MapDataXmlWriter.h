#pragma once
// EGL::CMapDataXmlWriter: the writer of a map's "MapData.xml" (see
// MapDataXmlReader.h for the form): the values of a record become
// attributes of its element in the order they are written, blocks and
// collections child elements, values inside a collection child elements
// with the value as text.  Values flagged SerializationFlagOmitDefault are
// left out when zero, false or empty.
//
// The document is collected in memory (a record's later values can follow
// its nested blocks and still be attributes) and written to the stream by
// Finish: the XML prolog, then one element per line, indented by one blank
// per level, lines ending with CR LF.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Serialization/Serializer.h"

namespace EGL {

class CMapDataXmlWriter final : public Tw::ISerializationWriter {
public:
    static constexpr uint32_t kMaxDepth = 128;

    explicit CMapDataXmlWriter(Tw::IStream* stream);
    ~CMapDataXmlWriter() override;
    CMapDataXmlWriter(const CMapDataXmlWriter&) = delete;
    CMapDataXmlWriter& operator=(const CMapDataXmlWriter&) = delete;

    // The names the operations are declared with.
    using CStr = Tw::CStr;
    using CWStr = Tw::CWStr;
    using CIDManager = Tw::CIDManager;
    using SValueSerializer = Tw::SValueSerializer;

    TW_SERIALIZER_OPERATIONS_OVERRIDE

    // The writer keeps its document until Finish; partial closing output
    // for a saved state does not exist in this form (these throw).
    void CloseBlockOnState(Tw::IStream& stream, CState* state) override;
    void CloseCollectionOnState(Tw::IStream& stream, CState* state) override;
    CState* SaveState() override;
    void FreeState(CState* state) override;

    // Writes the document once; throws when a block or collection is still
    // open or the stream fails.
    void Finish() override;

    uint32_t GetDepth() const { return static_cast<uint32_t>(m_Open.size()); }

private:
    struct SNode {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Attributes;
        std::string Text;
        bool HasText = false;
        bool IsCollection = false;
        uint32_t BaseCounter = 0;
        std::vector<std::unique_ptr<SNode>> Children;
    };

    SNode& Current();
    SNode& OpenChild(const char* name, bool collection);
    // A value: an attribute of the current block, or a child element with
    // the text inside a collection.
    void WriteValue(const char* name, std::string text);
    void Print(const SNode& node, uint32_t depth, std::string& out) const;

    Tw::IStream* m_Stream;
    SNode m_Document;
    std::vector<SNode*> m_Open;
    bool m_Finished = false;
    int m_UncaughtAtStart;
};

}  // namespace EGL
