#pragma once
// Tw::CXmlSerializationReader: maps the serializer operations onto a parsed
// XML document.  Blocks, collections and values are elements found by name
// (collections hand out their children in order, whatever their names).

#include <cstdint>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Xml/XmlDocument.h"

namespace Tw {

class CXmlSerializationReader : public ISerializationReader {
public:
    static constexpr uint32_t kMaxDepth = 128;

    CXmlSerializationReader(IXmlDocument* document, bool ownsDocument);
    ~CXmlSerializationReader() override;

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

    IXmlDocument* GetDocument() const { return m_Document; }
    uint32_t GetDepth() const { return m_Depth; }

protected:
    [[noreturn]] void ThrowMemberIDManagerMissing(uint32_t key) override;

private:
    enum ELevelMode : uint32_t { LevelBlock = 0, LevelCollectionStart = 1, LevelCollectionIterating = 2 };
    struct SLevel {
        const SXmlNode* element;
        const SXmlNode* cursor;
        uint32_t mode;
        uint32_t baseCounter;
        bool useOwnElement;
    };

    const SXmlNode* FindElement(const char* name, uint32_t flags);
    // The text of a value element, or null when the value is missing.
    const char* FindValueText(const char* name, uint32_t flags);
    // The value of an attribute of the current element, or null when missing
    // and optional.
    const char* FindAttributeText(const char* name, uint32_t flags);
    void PushLevel(const SXmlNode* element, uint32_t mode, bool useOwnElement);

    [[noreturn]] void Fail(const char* failingName, const char* format, ...) __attribute__((format(printf, 3, 4)));

    IXmlDocument* m_Document;
    bool m_OwnsDocument;
    uint32_t m_Depth = 0;
    SLevel m_Levels[kMaxDepth + 1];
};

}  // namespace Tw
