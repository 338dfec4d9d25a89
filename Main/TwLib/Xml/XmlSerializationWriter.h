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

    uint32_t BeginOfBlock(const char* name, uint32_t minVersion, uint32_t version, uint32_t flags) override;
    void EndOfBlock() override;
    uint32_t BeginOfCollection(const char* name, uint32_t count, uint32_t flags) override;
    void EndOfCollection() override;
    uint32_t BeginOfClassFactoryBlock(const char* name, uint32_t& classId, uint32_t version, uint32_t flags) override;
    void EndOfClassFactoryBlock() override;
    void SerializeAttributeStr(CStr& value, const char* name, uint32_t flags) override;
    void SerializeAttributeUInt32(uint32_t& value, const char* name, uint32_t flags) override;
    void SerializeAttributeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override;
    void SerializeWStr(CWStr& value, const char* name, uint32_t flags) override;
    void SerializeStr(CStr& value, const char* name, uint32_t flags) override;
    void SerializeUInt64(uint64_t& value, const char* name, uint32_t flags) override;
    void SerializeUInt32(uint32_t& value, const char* name, uint32_t flags) override;
    void SerializeUInt16(uint16_t& value, const char* name, uint32_t flags) override;
    void SerializeUInt8(uint8_t& value, const char* name, uint32_t flags) override;
    void SerializeInt64(int64_t& value, const char* name, uint32_t flags) override;
    void SerializeInt32(int32_t& value, const char* name, uint32_t flags) override;
    void SerializeInt16(int16_t& value, const char* name, uint32_t flags) override;
    void SerializeInt8(int8_t& value, const char* name, uint32_t flags) override;
    void SerializeDouble(double& value, const char* name, uint32_t flags) override;
    void SerializeFloat(float& value, const char* name, uint32_t flags) override;
    void SerializeBool(bool& value, const char* name, uint32_t flags) override;
    void SerializeChar(char& value, const char* name, uint32_t flags) override;
    void SerializeID(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override;
    void SerializeIDOrRegister(uint32_t& id, CIDManager* manager, const char* name, uint32_t flags) override;
    void SerializeClassID(uint32_t& classId, const char* name, uint32_t flags) override;
    void SerializeTextW(CWStr& text) override;
    void SerializeText(CStr& text) override;
    void SerializeBytes(void* buffer, uint32_t count, const char* name, uint32_t flags) override;
    void SerializeFormatted(void* object, const SValueSerializer* valueSerializer, const char* name,
                            uint32_t flags) override;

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
