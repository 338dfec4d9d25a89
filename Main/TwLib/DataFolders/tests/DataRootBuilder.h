#pragma once
// Builds a data root for the start-up tests below a temporary folder: the
// language files, tiny data archives in the game's form (directory codec
// 0x605E90C5), language archives holding "config\\language.xml", loose
// folders and plain files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/FileSystem/tests/TempFolder.h"

namespace Tw::Testing {

class CDataRootBuilder {
public:
    CDataRootBuilder() { RegisterArchiveCodecs(); }

    const std::string& Root() const { return m_Folder.Path(); }
    std::string operator/(const std::string& relative) const { return m_Folder / relative; }

    // A file with any content ("/" separators).
    void File(const std::string& relative, const std::string& content) const { m_Folder.Write(relative, content); }
    void Folder(const std::string& relative) const { m_Folder.Write(relative + "/.keep", ""); }

    // "<level folder>/twa/kmlng.ini".
    void LanguageFile(const std::string& levelFolder, const std::string& content) const {
        File(levelFolder + "/twa/kmlng.ini", content);
    }

    // A data archive in the game's form holding the given files; with
    // directoryCodec 0 the program's own default directory codec.
    void Archive(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& files,
                 uint32_t directoryCodec = kGameDirectoryCodecId) const {
        m_Folder.Write(relative, "");  // creates the folders
        CTwArchiveCreatorV4 creator;
        if (directoryCodec == kGameDirectoryCodecId) creator.SetDirectoryEncoder(EncodeGameDirectoryBlock);
        creator.Create(CStr((m_Folder / relative).c_str()),
                       directoryCodec == 0 ? kDefaultDirectoryCodecId : directoryCodec, false, CStr());
        for (const auto& [name, content] : files) {
            CMemoryStream data;
            data.Write(content.data(), static_cast<uint32_t>(content.size()));
            EXPECT_TRUE(creator.AddMemory(CStr(name.c_str()), data)) << name;
        }
        EXPECT_TRUE(creator.Finish()) << relative;
    }

    // The shared archives "<folder>/shr<name>.twa".
    void SharedArchives(const std::string& folder, const std::vector<std::string>& names) const {
        for (const std::string& name : names) Archive(folder + "/shr" + name + ".twa", {{name + ".txt", name}});
    }

    // The language archives "<folder>/lng<code><name>.twa"; the archive
    // "cfg0" holds "config\\language.xml" with the options.
    void LanguageArchives(const std::string& folder, const std::string& code, const std::vector<std::string>& names,
                          bool subtitles = false, bool unicodeFont = false, bool noTwaFiles = false) const {
        for (const std::string& name : names) {
            std::vector<std::pair<std::string, std::string>> files = {{"lng\\" + code + name + ".txt", code}};
            if (name == "cfg0") files.push_back({"config\\language.xml", LanguageXml(subtitles, unicodeFont, noTwaFiles)});
            Archive(folder + "/lng" + code + name + ".twa", files);
        }
    }

    static std::string LanguageXml(bool subtitles, bool unicodeFont, bool noTwaFiles) {
        auto flag = [](bool b) { return b ? "true" : "false"; };
        return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n  <VideoSubtitles>") +
               flag(subtitles) + "</VideoSubtitles>\r\n  <UseArialUnicode>" + flag(unicodeFont) +
               "</UseArialUnicode>\r\n  <NoTwaFiles>" + flag(noTwaFiles) + "</NoTwaFiles>\r\n</root>\r\n";
    }

    static const std::vector<std::string>& BaseSharedNames() {
        static const std::vector<std::string> names = {"gcfg1", "gcfg0", "gmap1", "gmap0", "lgfx1", "lgfx0", "lmnu1",
                                                       "lmnu0", "lsnd1", "lsnd0", "lvid1", "lvid0", "tmed1", "tmed0"};
        return names;
    }
    static const std::vector<std::string>& BaseLanguageNames() {
        static const std::vector<std::string> names = {"cfg1", "cfg0", "gfx1", "gfx0", "snd1", "snd0", "vid1", "vid0"};
        return names;
    }
    static const std::vector<std::string>& ExtraSharedNames() {
        static const std::vector<std::string> names = {"gcfge11", "gcfge10", "gmape11", "gmape10", "lgfxe11", "lgfxe10",
                                                       "lmnue11", "lmnue10", "lsnde11", "lsnde10", "tmede11", "tmede10",
                                                       "gcfg1",   "lgfx1",   "lmnu1",   "lsnd1",   "lvid1",   "tmed1"};
        return names;
    }
    static const std::vector<std::string>& ExtraLanguageNames() {
        static const std::vector<std::string> names = {"cfge11", "cfge10", "gfxe11", "gfxe10", "snde11", "snde10",
                                                       "cfg1",   "cfg0",   "gfx1",   "gfx0",   "snd1",   "snd0"};
        return names;
    }

    // The base level of a game: language file, 14 shared archives, the
    // language archives of "en" (and of another language), loose folders.
    void BaseGame(const std::string& languageFileCode, const std::string& otherLanguage = "") const {
        LanguageFile("base", "[Kelmarsh]\r\nLanguage=" + languageFileCode + "\r\n");
        SharedArchives("base/twa", BaseSharedNames());
        LanguageArchives("base/twa", "en", BaseLanguageNames(), true, false, false);
        if (!otherLanguage.empty()) LanguageArchives("base/twa", otherLanguage, BaseLanguageNames(), false, true, false);
        Folder("base/shr");
        Folder("base/lng/en");
    }

private:
    CTempFolder m_Folder;
};

}  // namespace Tw::Testing
