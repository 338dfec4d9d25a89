#pragma once
// Snapshots of the game logic's state in a data archive, as the editor takes
// one before it lets the logic run (a cutscene preview) and restores it
// afterwards: the archive holds "IDManager.bin" (every ID manager's names)
// and the sixteen files of CGameLogic::Save.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IArchiveCreator;
}

namespace EGL {

constexpr const char* kIDManagerFileName = "IDManager.bin";

// A save sink over an archive being created: every file becomes an entry.
class CArchiveSaveSink final : public ISaveSink {
public:
    explicit CArchiveSaveSink(Tw::IArchiveCreator& creator) : m_Creator(creator) {}
    bool Store(const char* name, Tw::CMemoryStream& stream) override;

private:
    Tw::IArchiveCreator& m_Creator;
};

// Writes the snapshot archive (the logic's files in the lean binary form).
// The archive is written beside its path and takes its place only when it
// is complete, so a failed snapshot keeps the archive that was there.
// Answers success; failures are logged.
bool WriteLogicSnapshot(CGameLogic& logic, const Tw::CStr& archivePath);

// Reads a snapshot into a fresh logic: the archive is mounted in front of
// the file systems meanwhile, the ID managers take their remap tables from
// "IDManager.bin", then the logic loads.  Answers CGameLogic::Load's answer;
// an archive that cannot be opened throws its file error.
bool ReadLogicSnapshot(CGameLogic& logic, const Tw::CStr& archivePath);

}  // namespace EGL
