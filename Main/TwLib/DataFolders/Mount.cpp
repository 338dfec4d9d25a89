/*
 * Fills the file-system manager with the data sources of one level and language, either archives
 * or loose folders. MountDataFileSystems empties the manager, adds the sources one after another,
 * runs the integrity probe and then points the game logic at the manager. The order of the calls
 * is the search order: a file found in an earlier mount hides the same file in a later one, so
 * moving a line or a table entry changes which data the game sees. The paths are relative, so the
 * data folder must be the current folder.
 */
#include "TwLib/DataFolders/Mount.h"

#include <cstring>
#include <vector>

#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Checksums/Md5.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/CurrentDir.h"

namespace Tw {
namespace {

// The probe: 1024 bytes at this offset of "base\\bin\\kmcfg0.bin".
constexpr uint32_t kProbeOffset = 0x1000;
// Together with the offset 0x1000 (4096) this asks for a file of at least 4096 + 1024 = 5120
// bytes; a shorter one ends as IntegrityProbeFailed.
constexpr uint32_t kProbeSize = 1024;
constexpr uint8_t kProbeDigest[16] = {0x0f, 0x34, 0x3b, 0x09, 0x31, 0x12, 0x6a, 0x20,
                                      0xf1, 0x33, 0xd6, 0x7c, 0x2b, 0x01, 0x8a, 0x3b};

// Kept for the life of the process, across mounts, until ResetIntegrityProbe clears it.
EIntegrityProbeOutcome g_ProbeOutcome = IntegrityProbeNotRun;
// Both pointers are borrowed: nothing here deletes them, so the file systems must outlive their
// use.
IFileSystem* g_LogicMapFileSystem = nullptr;
IFileSystem* g_LogicSaveGameFileSystem = nullptr;

// The tables hold the middle of the archive names: "gcfg1" becomes "base\\twa\\shrgcfg1.twa". An
// entry ending in 1 stands before its partner ending in 0 so that its files win.
const char* const kBaseSharedArchives[] = {"gcfg1", "gcfg0", "gmap1", "gmap0", "lgfx1", "lgfx0", "lmnu1",
                                           "lmnu0", "lsnd1", "lsnd0", "lvid1", "lvid0", "tmed1", "tmed0"};
const char* const kBaseLanguageArchives[] = {"cfg1", "cfg0", "gfx1", "gfx0", "snd1", "snd0", "vid1", "vid0"};
const char* const kExtraSharedArchives[] = {"gcfge11", "gcfge10", "gmape11", "gmape10", "lgfxe11", "lgfxe10",
                                            "lmnue11", "lmnue10", "lsnde11", "lsnde10", "tmede11", "tmede10",
                                            "gcfg1",   "lgfx1",   "lmnu1",   "lsnd1",   "lvid1",   "tmed1"};
// Taken from the base folder after the add-on's own shared archives. No "gmap" entry is listed, so
// level 1 mounts neither of the base level's gmap archives.
const char* const kExtraBaseSharedArchives[] = {"gcfg0", "lgfx0", "lmnu0", "lsnd0", "lvid0", "tmed0"};
const char* const kExtraLanguageArchivesE1[] = {"cfge11", "cfge10", "gfxe11", "gfxe10", "snde11", "snde10"};
const char* const kExtraLanguageArchives[] = {"cfg1", "cfg0", "gfx1", "gfx0", "snd1", "snd0"};

template <size_t N>
void AddSharedArchives(const char* folder, const char* const (&names)[N]) {
    for (const char* name : names) {
        CStr path(folder);
        path.Append("\\shr");
        path.Append(name);
        path.Append(".twa");
        AddArchiveFile(path, 0, false);
    }
}

// The language code goes between "lng" and the name: "de" and "cfg1" below "base\\twa" give
// "base\\twa\\lngdecfg1.twa".
template <size_t N>
void AddLanguageArchives(const char* folder, const char* language, const char* const (&names)[N]) {
    for (const char* name : names) {
        CStr path(folder);
        path.Append("\\lng");
        path.Append(language);
        path.Append(name);
        path.Append(".twa");
        AddArchiveFile(path, 0, false);
    }
}

// An empty code counts as English because the "en" archives are mounted in any case; the check
// keeps them from being mounted twice. The comparison is exact, unlike the one for folders below.
bool IsEnglishOrNone(const SLanguageCode& language) { return language.IsEmpty() || language == "en"; }

bool IsEnglishIgnoringCase(const SLanguageCode& language) {
    return AsciiToLower(language.text[0]) == 'e' && AsciiToLower(language.text[1]) == 'n' && language.text[2] == '\0';
}

// Any level other than 1 gets the base archives. The chosen language goes ahead of English within
// each group, so English fills in the files a translation lacks. At level 1 the e1 group of both
// languages precedes the plain group of both.
void MountArchives(const SLanguageCode& language, int32_t level) {
    if (level == 1) {
        AddSharedArchives(kExtraArchiveFolder, kExtraSharedArchives);
        AddSharedArchives(kBaseArchiveFolder, kExtraBaseSharedArchives);
        if (!IsEnglishOrNone(language)) {
            AddLanguageArchives(kExtraArchiveFolder, language.c_str(), kExtraLanguageArchivesE1);
        }
        AddLanguageArchives(kExtraArchiveFolder, "en", kExtraLanguageArchivesE1);
        if (!IsEnglishOrNone(language)) {
            AddLanguageArchives(kExtraArchiveFolder, language.c_str(), kExtraLanguageArchives);
        }
        AddLanguageArchives(kExtraArchiveFolder, "en", kExtraLanguageArchives);
        AddDirectoryFileSystem(kExtraSharedFolder, "maps\\user\\;music\\");
    } else {
        AddSharedArchives(kBaseArchiveFolder, kBaseSharedArchives);
        if (!IsEnglishOrNone(language)) {
            AddLanguageArchives(kBaseArchiveFolder, language.c_str(), kBaseLanguageArchives);
        }
        AddLanguageArchives(kBaseArchiveFolder, "en", kBaseLanguageArchives);
    }
}

// The result of each AddDirectoryFileSystem call is ignored on purpose of the order alone: a
// folder that does not exist is skipped and the next one moves up.
void MountLevelFolders(const char* shared, const char* languageFolder, const char* optionalShared,
                       const SLanguageCode& language) {
    AddDirectoryFileSystem(shared, nullptr);
    CStr folder(languageFolder);
    folder.Append("\\");
    folder.Append(language.c_str());
    AddDirectoryFileSystem(folder, nullptr);
    // Ignores letter case because "lng\\En" and "lng\\en" name the same folder under Windows
    // rules, which would otherwise be mounted twice.
    if (!IsEnglishIgnoringCase(language)) {
        CStr english(languageFolder);
        english.Append("\\en");
        AddDirectoryFileSystem(english, nullptr);
    }
    AddDirectoryFileSystem(optionalShared, "maps\\");
}

// Level 1 puts the add-on's folders in front and still mounts all the base folders behind them.
void MountFolders(const SLanguageCode& language, int32_t level) {
    if (level == 1) {
        MountLevelFolders(kExtraSharedFolder, kExtraLanguageFolder, "..\\dataop\\extra1\\shr", language);
    }
    MountLevelFolders(kBaseSharedFolder, kBaseLanguageFolder, "..\\dataop\\base\\shr", language);
}

bool IsDiskFolder(const CStr& path) {
    const SFileInfo info = GetOSFileSystem().GetFileInfo(path, 0, nullptr);
    return info.Exists && info.IsDirectory;
}

}  // namespace

bool AddArchiveFile(const CStr& path, uint32_t expectedDirectoryCodec, bool mustExist) {
    const SFileInfo info = GetOSFileSystem().GetFileInfo(path, 0, nullptr);
    // Without mustExist a missing path goes on to MountArchive, whose error then reaches the
    // caller.
    if (mustExist && (!info.Exists || info.IsDirectory)) return false;
    LogPrintf("Adding archive file \"%s\" (length %u, timestamp 0x%08x%08x)...\n", path.c_str(), info.Size,
              static_cast<uint32_t>(info.Time >> 32), static_cast<uint32_t>(info.Time));
    return GetFileSystemMgr()->MountArchive(path, false,
                                            expectedDirectoryCodec != 0 ? expectedDirectoryCodec
                                                                        : kGameDirectoryCodecId);
}

bool AddDirectoryFileSystem(const CStr& folder, const char* prefixList) {
    if (!IsDiskFolder(folder)) return false;
    std::vector<CStr> prefixes;
    if (prefixList != nullptr && prefixList[0] != '\0') {
        std::vector<CStr> items;
        SplitPathList(prefixList, items);
        for (const CStr& item : items) {
            CStr probe(folder);
            probe.Append("\\");
            probe.Append(item);
            probe.Append(".");
            if (IsDiskFolder(probe)) prefixes.push_back(item);
        }
        // An empty prefix list means the whole folder to MountDirectory, so going on here would
        // expose everything instead of nothing.
        if (prefixes.empty()) return false;
    }
    CStr line("Adding directory \"");
    line.Append(folder);
    for (const CStr& prefix : prefixes) {
        line.Append(";");
        line.Append(prefix);
    }
    line.Append("\" to search path...\n");
    LogWrite(line.c_str());
    GetFileSystemMgr()->MountDirectory(folder, false, prefixes);
    return true;
}

EIntegrityProbeOutcome RunIntegrityProbe() {
    // Any stored outcome, a failure or a missing file included, is final until the reset.
    if (g_ProbeOutcome != IntegrityProbeNotRun) return g_ProbeOutcome;
    const CStr path("base\\bin\\kmcfg0.bin");
    const SFileInfo info = GetOSFileSystem().GetFileInfo(path, 0, nullptr);
    if (!info.Exists || info.IsDirectory) {
        g_ProbeOutcome = IntegrityProbeNoFile;
        return g_ProbeOutcome;
    }
    // The outcome is not needed to go on: a file that cannot be read is
    // noted in the log and the start-up continues.
    try {
        std::unique_ptr<IStream> stream = GetOSFileSystem().OpenFile(path, kOpenFlagsDefault);
        uint8_t bytes[kProbeSize];
        // A file too short for the bytes throws the end-of-file error.
        stream->Seek(static_cast<int32_t>(kProbeOffset), SeekStart);
        stream->Read(bytes, kProbeSize, 0);
        SMd5Context context;
        uint8_t digest[16];
        Md5Init(context);
        Md5Update(context, bytes, sizeof bytes);
        Md5Final(context, digest);
        g_ProbeOutcome = memcmp(digest, kProbeDigest, sizeof digest) == 0 ? IntegrityProbeMatched
                                                                          : IntegrityProbeDiffers;
    } catch (const CException& e) {
        LogPrintf("\n\nData integrity check failed: %s\n\n", e.GetMessage().c_str());
        g_ProbeOutcome = IntegrityProbeFailed;
    }
    return g_ProbeOutcome;
}

EIntegrityProbeOutcome GetIntegrityProbeOutcome() { return g_ProbeOutcome; }
void ResetIntegrityProbe() { g_ProbeOutcome = IntegrityProbeNotRun; }

// The manager is emptied first, so a second call replaces the mounts instead of adding to them. A
// mount that throws ends the call before the probe and before the logic file systems are set.
void MountDataFileSystems(const SLanguageCode& language, int32_t level, uint32_t options) {
    LogWrite("\n\n");
    CFileSystemMgr* manager = GetFileSystemMgr();
    manager->UnmountAll();
    if ((options & MountLooseFolders) != 0) {
        MountFolders(language, level);
    } else {
        MountArchives(language, level);
    }
    LogWrite("\n\n");
    RunIntegrityProbe();
    SetLogicFileSystems(manager, manager);
}

void SetLogicFileSystems(IFileSystem* mapFileSystem, IFileSystem* saveGameFileSystem) {
    g_LogicMapFileSystem = mapFileSystem;
    g_LogicSaveGameFileSystem = saveGameFileSystem;
}

IFileSystem* GetLogicMapFileSystem() { return g_LogicMapFileSystem; }
IFileSystem* GetLogicSaveGameFileSystem() { return g_LogicSaveGameFileSystem; }

}  // namespace Tw
