#pragma once
// Tw::CXmlSerializationWriter: writes the serializer operations as XML text
// straight into a stream: one element per line, indented by one blank per
// level (at most 31), lines ending with CR LF.  Versions and counts are not
// written; IDs and class identifiers are written as names.

#include <cstdint>
#include <string>

#include "TwLib/Serialization/Serializer.h"

namespace Tw {

class CXmlSerializationWriter : public ISerializationWriter {
public:
    static constexpr uint32_t kMaxDepth = 128;

    // The XML prolog is written by the factory before the writer starts.
    explicit CXmlSerializationWriter(IStream* stream);
    ~CXmlSerializationWriter() override;

    TW_SERIALIZER_OPERATIONS_OVERRIDE

    void CloseBlockOnState(IStream& stream, CState* state) override;
    void CloseCollectionOnState(IStream& stream, CState* state) override;
    CState* SaveState() override;
    void FreeState(CState* state) override;

    uint32_t GetDepth() const;

    // The nesting state: tag state (0 closed, 1 block start tag open, 2
    // collection start tag open, 4 text written), depth and one record per
    // level.
    struct SLevel {
        CStr name;  // empty for a nameless collection
        uint32_t baseCounter = 0;
    };
    struct SNesting {
        uint32_t tagState = 0;
        uint32_t depth = 0;
        SLevel levels[kMaxDepth + 1];
    };

protected:
    IStream* m_Stream;

private:
    class CSavedState;

    void Flush();
    void ClosePendingTag();
    // "<name>" + the escaped or plain value + "</name>" on a line of its own.
    void BeginValue(const char* name);
    void EndValue(const char* name);
    void WriteValue(const char* name, const char* text, size_t length);
    void BeginAttribute(const char* name);

    SNesting* m_Nesting;
    std::string m_Out;
};

// "<?xml version="1.0" encoding="UTF-8"?>" CR LF (40 bytes).
const char* GetXmlProlog();
uint32_t GetXmlPrologLength();

}  // namespace Tw
