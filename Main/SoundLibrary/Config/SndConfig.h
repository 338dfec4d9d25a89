#pragma once
// Reading and writing the sound library's XML files (TinyXML), always through
// CSndFile for reading.
//
// CSndConfig reads values by section and key: <root><section><key>text</key>.
// CSndConfigIterator walks repeated elements of one name and reads their
// children.  CSndConfigWritable creates or changes a document and saves it.

#include <cstdint>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

class alignas(16) CSndConfig {
public:
    // Owns its document; loads it when the file exists.  Without `keepLoaded`
    // every read parses the file again.
    CSndConfig(const std::string& path, bool keepLoaded);
    // Reads under `element` of a document it does not own.
    CSndConfig(TiXmlDocument* document, TiXmlElement* element);
    virtual ~CSndConfig();
    virtual bool CreateDocument(const char* rootName);

    CSndConfig(const CSndConfig&) = delete;
    CSndConfig& operator=(const CSndConfig&) = delete;

    // True also for a missing file (no document then); false when the file
    // does not parse.
    bool LoadDocument();
    bool HasDocument() const { return m_Document != nullptr; }

    std::string GetString(const char* key, const std::string& def);
    std::string GetString(const char* section, const char* key, const std::string& def);
    bool GetBool(const char* key, bool def);
    bool GetBool(const char* section, const char* key, bool def);
    float GetFloat(const char* key, float def);
    float GetFloat(const char* section, const char* key, float def);
    int32_t GetInt(const char* key, int32_t def);
    int32_t GetInt(const char* section, const char* key, int32_t def);
    uint32_t GetUInt(const char* key, uint32_t def);
    uint32_t GetUInt(const char* section, const char* key, uint32_t def);

protected:
    // The text of root/section/key (section null: root/key); false when the
    // element is missing.
    bool FindText(const char* section, const char* key, std::string* text);
    void FreeDocument();

    bool m_OwnsDocument;
    bool m_KeepLoaded;
    std::string m_Path;
    TiXmlDocument* m_Document = nullptr;
    TiXmlElement* m_Root = nullptr;
};

class CSndConfigIterator : public CSndConfig {
public:
    // Iterators always keep their document: their current element and child
    // iterators point into it.
    CSndConfigIterator(const std::string& path, const std::string& elementName);
    // Walks the children of the parent's current element, in its document.
    CSndConfigIterator(CSndConfigIterator& parent, const std::string& elementName);

    // Moves to the first, then the next, element of the name; the getters
    // then read its children.  False when there is none (the current element
    // stays).
    bool NextElement();
    // The texts of the current element's children named `key`, in document
    // order; elements without text are skipped.
    std::vector<std::string> GetStringList(const char* key) const;

private:
    std::string m_ElementName;
    TiXmlElement* m_Current = nullptr;
};

class CSndConfigWritable : public CSndConfig {
public:
    explicit CSndConfigWritable(const std::string& path);

    bool CreateDocument(const char* rootName) override;
    void SetString(const char* section, const char* key, const std::string& text);
    void SetInt(const char* section, const char* key, int32_t value);
    // Writes the document to the path (a new file put in place of the old
    // one only once it is complete, with the old one's mode).
    bool SaveDocument();
};
