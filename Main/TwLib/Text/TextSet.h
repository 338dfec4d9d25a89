#pragma once
// Localised text sets: the user-visible texts of the game live in XML files
// in the folders "text\\<language>\\<set>\\" of the mounted data.  A text set
// maps text names to UTF-16 texts; the text manager loads a set for its
// language and fills gaps from the English and the developer ("tw") sets.
//
// Text file: block "root" holding a nameless collection; each item has the
// attribute "id" and the value "string" (UTF-8).  A text's name is the
// file's prefix (the file name without ".xml" and without a final "Ex1",
// lower-cased, then "/") followed by the item's id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CIDManager;

class ITextSet {
public:
    virtual ~ITextSet() = default;
    virtual void Release() = 0;
    // The text of a number; the empty text for 0 and numbers beyond the set.
    virtual const std::u16string& GetText(uint32_t number) const = 0;
    // Names are looked up in lower case (at most 1023 characters).
    virtual const std::u16string& GetTextByName(const char* name) const = 0;
    // When the target name is known, its text becomes the source's text (the
    // empty text when the source is unknown).
    virtual void CopyText(const char* targetName, const char* sourceName) = 0;
    // Fills the gaps of this set from the set of one file.
    virtual void MergeFile(const char* path) = 0;
    virtual CIDManager* GetIDManager() = 0;
};

class IText {
public:
    virtual ~IText() = default;
    virtual void Release() = 0;
    // At most two characters, lower-cased; an empty or null code gives "en".
    virtual void SetLanguage(const char* code) = 0;
    virtual ITextSet* CreateTextSet() = 0;
    // The set of the language completed from "en" and "tw"; null for an
    // empty name.  The caller releases it.
    virtual ITextSet* LoadTextSet(const char* setName) = 0;
    // The set of the primary file completed from the secondary file.
    virtual ITextSet* LoadTextSetFiles(const char* primaryFile, const char* secondaryFile) = 0;
};

class CTextSet final : public ITextSet {
public:
    CTextSet();
    ~CTextSet() override;

    void Release() override { delete this; }
    const std::u16string& GetText(uint32_t number) const override;
    const std::u16string& GetTextByName(const char* name) const override;
    void CopyText(const char* targetName, const char* sourceName) override;
    void MergeFile(const char* path) override;
    CIDManager* GetIDManager() override { return m_Names.get(); }

    // Loads the set of a language and set name (the files of the folder
    // "text\\<language>\\<set>\\"), or of one file when a path is given.
    void Load(const char* language, const char* setName, const char* filePath);
    // Fills the gaps of this set from another; this set's texts win.
    void Merge(const CTextSet& secondary);

    const char* GetLanguage() const { return m_Language; }
    uint32_t GetTextCount() const { return static_cast<uint32_t>(m_Texts.size()); }

private:
    void ReadFile(const CStr& path, const CStr& prefix);
    uint32_t FindName(const char* name) const;

    char m_Language[3] = {'e', 'n', '\0'};
    std::unique_ptr<char[]> m_SetName;
    std::unique_ptr<char[]> m_FilePath;
    std::unique_ptr<CIDManager> m_Names;
    std::vector<std::u16string> m_Texts;
    std::u16string m_Empty;
};

class CText final : public IText {
public:
    void Release() override { delete this; }
    void SetLanguage(const char* code) override;
    ITextSet* CreateTextSet() override { return new CTextSet(); }
    ITextSet* LoadTextSet(const char* setName) override;
    ITextSet* LoadTextSetFiles(const char* primaryFile, const char* secondaryFile) override;

    const char* GetLanguage() const { return m_Language; }

private:
    char m_Language[3] = {'e', 'n', '\0'};
};

// A new text manager; the caller releases it.
IText* CreateTextManager();

}  // namespace Tw
