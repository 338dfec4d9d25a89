/*
 * Saves the logic and the ID managers into one archive and loads them back. Writing passes each
 * stream through the sink as an archive entry and finishes the archive only after both parts were
 * stored. Reading mounts the archive for the length of the load. Writing turns a Tw::CException
 * into a false answer, while reading lets exceptions out to the caller.
 */
#include "EGameLogic/GameLogic/LogicSnapshot.h"

#include <memory>

#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"

namespace EGL {

namespace {

// Mounts an archive in front of the file systems for as long as it lives;
// the logic reads its saved state through the file-system manager meanwhile.
class CMountedSnapshot {
public:
    explicit CMountedSnapshot(const Tw::CStr& archivePath)
        : m_MapFiles(Tw::GetLogicMapFileSystem()), m_SavedFiles(Tw::GetLogicSaveGameFileSystem()) {
        m_Mounted = Tw::GetFileSystemMgr()->MountArchive(archivePath, true, 0);
        // A throw here skips the destructor, as construction is not complete; nothing needs
        // undoing, because the logic's file systems are changed only afterwards.
        if (!m_Mounted) Tw::ThrowFormattedError("The snapshot %s holds no files", archivePath.c_str());
        Tw::SetLogicFileSystems(m_MapFiles, Tw::GetFileSystemMgr());
    }
    CMountedSnapshot(const CMountedSnapshot&) = delete;
    CMountedSnapshot& operator=(const CMountedSnapshot&) = delete;
    ~CMountedSnapshot() {
        // UnmountFirst takes off whatever is in front, so anything mounted after this archive must
        // be gone by now.
        Tw::SetLogicFileSystems(m_MapFiles, m_SavedFiles);
        if (m_Mounted) Tw::GetFileSystemMgr()->UnmountFirst();
    }

private:
    Tw::IFileSystem* m_MapFiles;
    Tw::IFileSystem* m_SavedFiles;
    bool m_Mounted = false;
};

}  // namespace

bool CArchiveSaveSink::Store(const char* name, Tw::CMemoryStream& stream) {
    // Whoever filled the stream leaves its position behind the last byte, so it is rewound before
    // it is added.
    stream.SetPosition(0);
    return m_Creator.AddMemory(name, stream);
}

bool WriteLogicSnapshot(CGameLogic& logic, const Tw::CStr& archivePath) {
    // Declared outside the try block so that the handler can still abandon it.
    Tw::CTwArchiveCreatorV4 creator;
    try {
        creator.CreateDefault(archivePath);
        Tw::CMemoryStream ids;
        Tw::SaveAllIDManagers(ids, true);
        ids.SetPosition(0);
        CArchiveSaveSink sink(creator);
        if (!sink.Store(kIDManagerFileName, ids) || !logic.Save(sink, true, false)) {
            creator.Abandon();
            Tw::LogPrintf("The snapshot %s was not written.\n", archivePath.c_str());
            return false;
        }
        if (!creator.Finish()) {
            Tw::LogPrintf("The snapshot %s could not be completed.\n", archivePath.c_str());
            return false;
        }
        return true;
    } catch (const Tw::CException& e) {
        creator.Abandon();
        Tw::LogPrintf("The snapshot %s was not written: %s\n", archivePath.c_str(), e.GetMessage().c_str());
        return false;
    }
}

bool ReadLogicSnapshot(CGameLogic& logic, const Tw::CStr& archivePath) {
    // Has to live until Load has returned, since its destructor unmounts the archive and restores
    // the file systems.
    CMountedSnapshot mounted(archivePath);
    std::unique_ptr<Tw::IStream> ids = Tw::GetFileSystemMgr()->OpenFile(kIDManagerFileName, Tw::kOpenFlagsReadExisting);
    Tw::LoadAllIDManagers(*ids);
    return logic.Load(archivePath, false);
}

}  // namespace EGL
