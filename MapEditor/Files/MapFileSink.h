#pragma once
// Where the map writer puts a map's files, one after the other.  Nothing of
// the target changes before Commit: a map folder is written into a new
// folder beside the target, an archive into a file beside the target, and
// either takes the target's place only when every file is in it.  A sink
// dropped without Commit removes what it wrote, so a failed save leaves the
// map that was there as it was.
//
// Fail point "editor.map.store": the next Store throws (a write cut off
// half-way).

#include <memory>
#include <string>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CMemoryStream;
class CTwArchiveCreatorV4;
}  // namespace Tw

class IMapFileSink {
public:
    virtual ~IMapFileSink() = default;
    // Stores the bytes under the file name; throws Tw::CException.
    virtual void Store(const char* name, Tw::CMemoryStream& bytes) = 0;
    // Puts the map in place; throws Tw::CException (the target is then as
    // it was).
    virtual void Commit() = 0;
};

// A map folder on the disk.  The target folder must exist (the first Store
// throws Tw::CFileException otherwise).  Files of the old folder that the
// writer does not write (cutscenes, scripts, the maker's own files) are
// carried over into the new one.
class CMapFolderSink final : public IMapFileSink {
public:
    explicit CMapFolderSink(const Tw::CStr& folder);
    CMapFolderSink(const CMapFolderSink&) = delete;
    CMapFolderSink& operator=(const CMapFolderSink&) = delete;
    ~CMapFolderSink() override;

    void Store(const char* name, Tw::CMemoryStream& bytes) override;
    void Commit() override;

    // The files stored so far, in order.
    const std::vector<std::string>& GetStored() const { return m_Stored; }

private:
    void Begin();

    Tw::CStr m_Folder;
    std::string m_Target;  // disk path of the folder
    std::string m_Fresh;   // the new folder beside it, empty before the first file
    std::vector<std::string> m_Stored;
    bool m_Committed = false;
};

// A map archive: the files go into the given folder inside it.
class CMapArchiveSink final : public IMapFileSink {
public:
    // Throws Tw::CException when the archive cannot be begun.
    CMapArchiveSink(const Tw::CStr& archivePath, const Tw::CStr& innerFolder);
    CMapArchiveSink(const CMapArchiveSink&) = delete;
    CMapArchiveSink& operator=(const CMapArchiveSink&) = delete;
    ~CMapArchiveSink() override;

    void Store(const char* name, Tw::CMemoryStream& bytes) override;
    void Commit() override;

private:
    Tw::CStr m_ArchivePath;
    Tw::CStr m_InnerFolder;
    std::unique_ptr<Tw::CTwArchiveCreatorV4> m_Creator;
};
