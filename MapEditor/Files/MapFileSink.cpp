#include "MapEditor/Files/MapFileSink.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Platform/Common/FailPoints.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/FileSystem/ReplaceFolder.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMapStoreFailPoint = "editor.map.store";

void ThrowIfStoreCutOff(const char* name) {
    if (Platform::FailPoints::Hit(kMapStoreFailPoint)) {
        Tw::ThrowFormattedError("Writing the map file %s was cut off", name);
    }
}

void RemoveQuietly(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    fs::remove_all(path, error);
}

void WriteDiskFile(const std::string& path, const Tw::CMemoryStream& bytes) {
    // A new file in a folder of our own: never through a link.
    const int failure = Tw::WriteNewFile(path, bytes.GetData(), bytes.GetSize());
    if (failure != 0) throw Tw::CFileException(Tw::FileErrorGeneral, Tw::CStr(path.c_str()), Tw::CStr(strerror(failure)));
}

bool IsNameAmong(const std::string& name, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

}  // namespace

// --- map folder ------------------------------------------------------------

CMapFolderSink::CMapFolderSink(const Tw::CStr& folder) : m_Folder(folder) {}

CMapFolderSink::~CMapFolderSink() {
    if (!m_Committed) RemoveQuietly(m_Fresh);
}

void CMapFolderSink::Begin() {
    std::string disk;
    if (!Tw::ToDiskPath(m_Folder.View(), disk) || disk.empty()) {
        throw Tw::CFileException(Tw::FileErrorNotFound, m_Folder);
    }
    fs::path target = fs::path(disk).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    // A save killed between its two renames left the old map beside its path.
    Tw::RecoverFolderLeftBeside(target.string());
    std::error_code error;
    if (!fs::is_directory(target, error)) throw Tw::CFileException(Tw::FileErrorNotFound, m_Folder);
    // A folder reached through a link is replaced where it really lies.
    target = fs::canonical(target, error);
    if (error) throw Tw::CFileException(Tw::FileErrorNotFound, m_Folder);
    m_Target = target.string();
    // What earlier saves of this map that were killed left beside it goes.
    Tw::RemoveFoldersLeftBeside(m_Target);
    m_Fresh = Tw::MakeFolderBeside(m_Target, "saving");
}

void CMapFolderSink::Store(const char* name, Tw::CMemoryStream& bytes) {
    if (m_Fresh.empty()) Begin();
    ThrowIfStoreCutOff(name);
    if (strchr(name, '/') != nullptr || strchr(name, '\\') != nullptr || strcmp(name, "..") == 0) {
        Tw::ThrowFormattedError("The map file name %s is no plain name", name);
    }
    WriteDiskFile(m_Fresh + "/" + name, bytes);
    m_Stored.emplace_back(name);
}

void CMapFolderSink::Commit() {
    if (m_Fresh.empty()) Begin();
    // What the old folder holds besides the map's own files moves along.
    std::error_code error;
    for (fs::directory_iterator it(m_Target, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsNameAmong(name, m_Stored)) continue;
        fs::copy(it->path(), fs::path(m_Fresh) / name,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (error) break;
    }
    if (error) {
        Tw::ThrowFormattedError("The files of the map folder %s cannot be carried over: %s", m_Target.c_str(),
                                error.message().c_str());
    }

    // The new folder takes the old one's place in one step; the old one goes last.
    Tw::ReplaceFolderWith(m_Target, m_Fresh);
    m_Committed = true;
}

// --- map archive -----------------------------------------------------------

CMapArchiveSink::CMapArchiveSink(const Tw::CStr& archivePath, const Tw::CStr& innerFolder)
    : m_ArchivePath(archivePath), m_InnerFolder(innerFolder), m_Creator(std::make_unique<Tw::CTwArchiveCreatorV4>()) {
    m_Creator->CreateDefault(archivePath);
}

// An archive that was not finished is abandoned by its creator.
CMapArchiveSink::~CMapArchiveSink() = default;

void CMapArchiveSink::Store(const char* name, Tw::CMemoryStream& bytes) {
    ThrowIfStoreCutOff(name);
    Tw::CStr path(m_InnerFolder);
    path += "\\";
    path += name;
    if (!m_Creator->AddMemory(path, bytes)) {
        Tw::ThrowFormattedError("The map file %s cannot be stored in %s", path.c_str(), m_ArchivePath.c_str());
    }
}

void CMapArchiveSink::Commit() {
    if (!m_Creator->Finish()) {
        const std::vector<Tw::CStr>& errors = m_Creator->GetErrors();
        Tw::ThrowFormattedError("The map archive %s cannot be written%s%s", m_ArchivePath.c_str(),
                                errors.empty() ? "" : ": ", errors.empty() ? "" : errors.front().c_str());
    }
}
