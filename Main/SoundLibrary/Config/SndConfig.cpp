/*
 * Keeps an XML file as a TinyXML tree and turns the text of its elements into strings, numbers and
 * flags. The reading getters all end in FindText, which loads the document on demand and looks up
 * an optional section and then a key. The iterator moves the inherited root from element to
 * element, so the same getters read the current one. The writable class edits the tree in memory,
 * and nothing reaches the disk until SaveDocument. The ownership flag decides whether the tree is
 * deleted here.
 */
#include "SoundLibrary/Config/SndConfig.h"

#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "SoundLibrary/Config/SndFile.h"
#include "SoundLibrary/Config/SndXmlDepth.h"
#include "SoundLibrary/Util/SndDiag.h"

CSndConfig::CSndConfig(const std::string& path, bool keepLoaded)
    : m_OwnsDocument(true), m_KeepLoaded(keepLoaded), m_Path(path) {
    if (CSndFile::FileExists(m_Path.c_str())) LoadDocument();
}

// Borrows the tree: the document must outlive this object, and the destructor leaves it alone.
CSndConfig::CSndConfig(TiXmlDocument* document, TiXmlElement* element)
    : m_OwnsDocument(false), m_KeepLoaded(true), m_Document(document), m_Root(element) {}

CSndConfig::~CSndConfig() { FreeDocument(); }

bool CSndConfig::CreateDocument(const char*) { return false; }

void CSndConfig::FreeDocument() {
    if (m_OwnsDocument) delete m_Document;
    m_Document = nullptr;
    // The root is a node inside the document, so it never outlives it.
    m_Root = nullptr;
}

bool CSndConfig::LoadDocument() {
    // The old tree goes first, so a refused or malformed file leaves no document rather than a
    // stale one.
    FreeDocument();
    m_OwnsDocument = true;
    SndBuffer text = CSndFile::LoadTextFile(m_Path.c_str());
    if (!text) return true;
    const char* chars = reinterpret_cast<const char*>(text->data());
    // The parser descends once per element level: a file nested deeper than
    // any of ours is refused before it can run the stack out.
    if (SndXmlDepth(std::string_view(chars, text->size())) > kSndMaxXmlDepth) {
        SndLog("CSndConfig::LoadDocument: %s nests elements deeper than %u levels", m_Path.c_str(), kSndMaxXmlDepth);
        return false;
    }
    auto* document = new TiXmlDocument;
    // Parse takes no length and relies on the zero bytes that LoadTextFile appends.
    document->Parse(chars, nullptr, TIXML_ENCODING_UNKNOWN);
    if (document->Error()) {
        delete document;
        return false;
    }
    m_Document = document;
    // Skips a declaration or comments before the root; null if the file holds no element.
    m_Root = document->FirstChildElement();
    return true;
}

bool CSndConfig::FindText(const char* section, const char* key, std::string* text) {
    // A kept document is read once, but while there is none each lookup tries the file again.
    if (!m_KeepLoaded || m_Document == nullptr) LoadDocument();
    if (m_Document == nullptr || m_Root == nullptr || key == nullptr) return false;
    const TiXmlElement* parent = m_Root;
    if (section != nullptr) parent = parent->FirstChildElement(section);
    if (parent == nullptr) return false;
    const TiXmlElement* element = parent->FirstChildElement(key);
    if (element == nullptr) return false;
    // Null for an empty element, which still counts as found: GetString then returns "" and not
    // its default, while the number and bool getters fall back to theirs.
    const char* value = element->GetText();
    *text = value != nullptr ? value : "";
    return true;
}

std::string CSndConfig::GetString(const char* key, const std::string& def) { return GetString(nullptr, key, def); }

std::string CSndConfig::GetString(const char* section, const char* key, const std::string& def) {
    std::string text;
    return FindText(section, key, &text) ? text : def;
}

bool CSndConfig::GetBool(const char* key, bool def) { return GetBool(nullptr, key, def); }

bool CSndConfig::GetBool(const char* section, const char* key, bool def) {
    std::string text;
    if (!FindText(section, key, &text) || text.empty()) return def;
    for (char& c : text) c = char(toupper(static_cast<unsigned char>(c)));
    // Any other non-empty text, "1" and "yes" included, is false and not the default.
    return text == "TRUE";
}

float CSndConfig::GetFloat(const char* key, float def) { return GetFloat(nullptr, key, def); }

float CSndConfig::GetFloat(const char* section, const char* key, float def) {
    std::string text;
    if (!FindText(section, key, &text) || text.empty()) return def;
    // Text that doesn't start with a number reads as 0, not as the default.
    return float(atof(text.c_str()));
}

int32_t CSndConfig::GetInt(const char* key, int32_t def) { return GetInt(nullptr, key, def); }

int32_t CSndConfig::GetInt(const char* section, const char* key, int32_t def) {
    std::string text;
    if (!FindText(section, key, &text) || text.empty()) return def;
    // Decimal, as a 32-bit value (atol of the 32-bit run-time).
    return int32_t(uint32_t(strtoll(text.c_str(), nullptr, 10)));
}

uint32_t CSndConfig::GetUInt(const char* key, uint32_t def) { return GetUInt(nullptr, key, def); }

// Values above the signed range survive the trip through GetInt: "4000000000" becomes -294967296
// there and 4000000000 again here.
uint32_t CSndConfig::GetUInt(const char* section, const char* key, uint32_t def) {
    return uint32_t(GetInt(section, key, int32_t(def)));
}

// --- CSndConfigIterator

CSndConfigIterator::CSndConfigIterator(const std::string& path, const std::string& elementName)
    : CSndConfig(path, true), m_ElementName(elementName) {}

// Takes the parent's current element as it is now; moving the parent later doesn't move this
// iterator.
CSndConfigIterator::CSndConfigIterator(CSndConfigIterator& parent, const std::string& elementName)
    : CSndConfig(parent.m_Document, parent.m_Current), m_ElementName(elementName) {}

bool CSndConfigIterator::NextElement() {
    if (m_Document == nullptr) return false;
    TiXmlElement* next = nullptr;
    if (m_Current == nullptr) {
        // Before the first match m_Root is still the element to search in; afterwards it is the
        // match itself, so the search goes on through siblings.
        TiXmlElement* start = m_Root != nullptr ? m_Root : m_Document->FirstChildElement();
        if (start != nullptr) next = start->FirstChildElement(m_ElementName.c_str());
    } else {
        next = m_Current->NextSiblingElement(m_ElementName.c_str());
    }
    if (next == nullptr) return false;
    m_Current = next;
    m_Root = next;
    return true;
}

std::vector<std::string> CSndConfigIterator::GetStringList(const char* key) const {
    std::vector<std::string> texts;
    if (m_Current == nullptr || key == nullptr) return texts;
    for (const TiXmlElement* e = m_Current->FirstChildElement(key); e != nullptr; e = e->NextSiblingElement(key)) {
        const char* text = e->GetText();
        if (text != nullptr && text[0] != '\0') texts.emplace_back(text);
    }
    return texts;
}

// --- CSndConfigWritable

CSndConfigWritable::CSndConfigWritable(const std::string& path) : CSndConfig(path, true) {}

bool CSndConfigWritable::CreateDocument(const char* rootName) {
    FreeDocument();
    m_OwnsDocument = true;
    m_Document = new TiXmlDocument;
    // The document takes ownership of linked nodes, and the declaration has to come before the
    // root.
    m_Document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    m_Root = new TiXmlElement(rootName != nullptr ? rootName : "");
    m_Document->LinkEndChild(m_Root);
    return true;
}

void CSndConfigWritable::SetString(const char* section, const char* key, const std::string& text) {
    if (m_Document == nullptr) CreateDocument("Config");
    if (m_Document == nullptr) {
        SndLog("CSndConfigWritable::SetString: no document loaded / document invalid!");
        return;
    }
    if (m_Root == nullptr) {
        SndLog("CSndConfigWritable::SetString: no document root!");
        return;
    }
    TiXmlElement* parent = m_Root;
    if (section != nullptr && section[0] != '\0') {
        parent = m_Root->FirstChildElement(section);
        if (parent == nullptr) parent = static_cast<TiXmlElement*>(m_Root->LinkEndChild(new TiXmlElement(section)));
    }
    if (key == nullptr || key[0] == '\0') {
        SndLog("CSndConfigWritable::SetString: no key value set! (Section: %s)", section != nullptr ? section : "");
        return;
    }
    TiXmlElement* element = parent->FirstChildElement(key);
    if (element == nullptr) element = static_cast<TiXmlElement*>(parent->LinkEndChild(new TiXmlElement(key)));
    // Replacing the first child's value keeps the key at its place in the file.
    if (TiXmlNode* child = element->FirstChild()) child->SetValue(text.c_str());
    else element->LinkEndChild(new TiXmlText(text.c_str()));
}

void CSndConfigWritable::SetInt(const char* section, const char* key, int32_t value) {
    SetString(section, key, std::to_string(value));
}

bool CSndConfigWritable::SaveDocument() {
    if (m_Document == nullptr) return false;
    // The path as the host's wide path: at most 4095 characters.
    size_t characters = 0;
    // UTF-8 continuation bytes (10xxxxxx) aren't counted, so a two-byte letter is one character.
    for (unsigned char c : m_Path)
        if ((c & 0xC0) != 0x80) ++characters;
    if (m_Path.empty() || characters > 4095) return false;
    // In the same folder as the target, so the rename stays within one file system.
    std::string temporary = m_Path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    // The new file takes the old one's mode, or a new file's (the temporary
    // is made for the owner alone).
    struct stat old {};
    mode_t mode = 0;
    if (stat(m_Path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // mode 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        // Without a FILE the descriptor is still ours to close; otherwise fclose does it.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    bool ok = m_Document->SaveFile(file);
    // ok stands last so that the flush and the close run even after a failed write.
    ok = fflush(file) == 0 && ferror(file) == 0 && ok;
    ok = fclose(file) == 0 && ok;
    // Only a fully written and closed file replaces the old one; on failure the old file stays
    // untouched.
    if (ok) ok = rename(temporary.c_str(), m_Path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}
