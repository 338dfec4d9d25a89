/*
 * Loads localised texts from XML files into a vector indexed by the numbers the ID manager gives
 * their names; number 0 stands for an unknown name. A set is read from a folder or from one file,
 * and both ways end in ReadFile. The text manager loads the preferred set first and merges the
 * others into its gaps, so the order of the merges decides which text wins. An empty text counts
 * as a gap, which lets an untranslated item fall through to the next set.
 */
#include "TwLib/Text/TextSet.h"

#include <cstring>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializationFlags.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/OpenFlags.h"

namespace Tw {
namespace {

constexpr uint32_t kMaxLookupName = 1023;

std::unique_ptr<char[]> LowerCopy(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = strlen(text);
    std::unique_ptr<char[]> copy(new char[n + 1]);
    for (size_t i = 0; i <= n; ++i) copy[i] = AsciiToLower(text[i]);
    return copy;
}

// The result ends in NUL within its three chars: "DEU" gives "de" and "d" gives "d".
void SetCode(char (&target)[3], const char* code) {
    if (code == nullptr || code[0] == '\0') {
        target[0] = 'e';
        target[1] = 'n';
        target[2] = '\0';
        return;
    }
    target[0] = AsciiToLower(code[0]);
    target[1] = code[1] != '\0' ? AsciiToLower(code[1]) : '\0';
    target[2] = '\0';
}

bool EndsWithNoCase(const CStr& text, const char* suffix) {
    const uint32_t n = static_cast<uint32_t>(strlen(suffix));
    return text.GetLength() >= n && CompareStringsNoCase(text.c_str() + text.GetLength() - n, suffix) == 0;
}

}  // namespace

CTextSet::CTextSet() : m_Names(std::make_unique<CIDManager>()) {}

CTextSet::~CTextSet() = default;

const std::u16string& CTextSet::GetText(uint32_t number) const {
    return number != 0 && number < m_Texts.size() ? m_Texts[number] : m_Empty;
}

uint32_t CTextSet::FindName(const char* name) const {
    if (name == nullptr) return 0;
    char lower[kMaxLookupName + 1];
    size_t n = 0;
    // Stops at 1023 characters so that the terminator still fits; a longer name is looked up by
    // its first 1023.
    for (; name[n] != '\0' && n < kMaxLookupName; ++n) lower[n] = AsciiToLower(name[n]);
    lower[n] = '\0';
    return m_Names->GetIDByName(lower);
}

const std::u16string& CTextSet::GetTextByName(const char* name) const { return GetText(FindName(name)); }

void CTextSet::CopyText(const char* targetName, const char* sourceName) {
    const uint32_t target = FindName(targetName);
    if (target == 0) return;
    // A copy, not a reference: the resize below can move the texts, and a reference into them
    // would dangle.
    const std::u16string text = GetText(FindName(sourceName));
    if (m_Texts.size() <= target) m_Texts.resize(target + 1);
    m_Texts[target] = text;
}

void CTextSet::ReadFile(const CStr& path, const CStr& prefix) {
    std::unique_ptr<IStream> stream = GetFileSystemMgr()->OpenFile(path, kOpenFlagsReadExisting);
    if (!stream) throw CFileException(FileErrorNotFound, path);
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReaderFromStream(*stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    const uint32_t count = reader->BeginOfCollection(nullptr, 0, SerializationFlagNamelessCollection);
    for (uint32_t i = 0; i < count; ++i) {
        reader->BeginOfBlock("item", 1, 1, 0);
        CStr id;
        CWStr text;
        reader->SerializeAttributeStr(id, "id", SerializationFlagOptional);
        reader->SerializeWStr(text, "string", SerializationFlagOptional);
        // The block is closed before an item without id is skipped, or the reader would still be
        // inside it when the next item begins.
        reader->EndOfBlock();
        if (id.IsEmpty()) continue;
        CStr name(prefix);
        name.Append(id);
        const uint32_t number = m_Names->RegisterID(name);
        if (number == 0) continue;
        // Numbers without a text so far become empty slots; a name met twice keeps the text read
        // last.
        if (m_Texts.size() <= number) m_Texts.resize(number + 1);
        m_Texts[number] = text;
    }
    reader->EndOfCollection();
    reader->EndOfBlock();
}

void CTextSet::Load(const char* language, const char* setName, const char* filePath) {
    SetCode(m_Language, language);
    m_SetName = LowerCopy(setName);
    m_FilePath = LowerCopy(filePath);
    // A file path wins over the set name, and its items get no prefix: the id alone is the name.
    if (m_FilePath) {
        ReadFile(CStr(m_FilePath.get()), CStr());
        return;
    }
    CStr folder("text\\");
    folder.Append(m_Language);
    folder.Append("\\");
    folder.Append(m_SetName ? m_SetName.get() : "");
    folder.Append("\\");
    FileNameSet names;
    GetFileSystemMgr()->Enumerate(names, folder, EnumerateNoDirectories);
    for (const CStr& name : names) {
        if (name.GetLength() <= 4 || !EndsWithNoCase(name, ".xml")) continue;
        uint32_t prefixLength = name.GetLength() - 4;
        // For "unitsEx1.xml" (12 characters) the prefix length is 8, the last three of these are
        // "Ex1", and 5 remain: "units/". A bare "ex1.xml" has only 7 characters and keeps its
        // "ex1/".
        if (name.GetLength() > 7 && CompareStringsNoCase(name.Mid(prefixLength - 3, 3), CStr("ex1")) == 0) {
            prefixLength -= 3;
        }
        CStr prefix = name.Mid(0, prefixLength);
        prefix.MakeLower();
        prefix.Append("/");
        CStr path(folder);
        path.Append(name);
        ReadFile(path, prefix);
    }
}

void CTextSet::Merge(const CTextSet& secondary) {
    // Starts at 1, as slot 0 belongs to no name. The two sets number their names independently, so
    // each text travels by name and gets this set's number.
    for (uint32_t i = 1; i < secondary.m_Texts.size(); ++i) {
        if (secondary.m_Texts[i].empty()) continue;
        const uint32_t number = m_Names->RegisterID(secondary.m_Names->GetName(i));
        if (number == 0) continue;
        if (number < m_Texts.size() && !m_Texts[number].empty()) continue;
        if (m_Texts.size() <= number) m_Texts.resize(number + 1);
        m_Texts[number] = secondary.m_Texts[i];
    }
}

void CTextSet::MergeFile(const char* path) {
    CTextSet secondary;
    secondary.Load(m_Language, nullptr, path);
    Merge(secondary);
}

void CText::SetLanguage(const char* code) { SetCode(m_Language, code); }

ITextSet* CText::LoadTextSet(const char* setName) {
    if (setName == nullptr || setName[0] == '\0') return nullptr;
    auto set = std::make_unique<CTextSet>();
    set->Load(m_Language, setName, nullptr);
    // English is merged before the developer set and so wins over it; for "en" itself the set
    // already holds these texts.
    if (strcmp(m_Language, "en") != 0) {
        CTextSet english;
        english.Load("en", setName, nullptr);
        set->Merge(english);
    }
    CTextSet developer;
    developer.Load("tw", setName, nullptr);
    set->Merge(developer);
    // Until here the smart pointer frees the set when a file fails to load; from here the caller
    // owns it.
    return set.release();
}

ITextSet* CText::LoadTextSetFiles(const char* primaryFile, const char* secondaryFile) {
    auto set = std::make_unique<CTextSet>();
    set->Load(m_Language, nullptr, primaryFile);
    set->MergeFile(secondaryFile);
    return set.release();
}

IText* CreateTextManager() { return new CText(); }

}  // namespace Tw
