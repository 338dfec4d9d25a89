#pragma once
// Tw::COSFileSystem: the disk itself.  Paths are disk paths (absolute, or
// relative to the current folder) in any separator and letter case.

#include "TwLib/FileSystem/FileSystem.h"

namespace Tw {

class COSFileSystem final : public IFileSystem {
public:
    COSFileSystem() = default;
    ~COSFileSystem() override = default;

    void Enumerate(FileNameSet& names, const CStr& directory, uint32_t flags) override;
    SFileInfo GetFileInfo(const CStr& path, uint32_t flags, CStr* resolvedName) override;
    std::unique_ptr<IStream> OpenFile(const CStr& path, uint32_t openFlags) override;
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size) override {
        return OpenRaw(path, handle, size, 0);
    }
    bool ReadWholeFile(CMemoryStream& output, const CStr& path, uint32_t openFlags) override;

    // Opens for sequential reading and positions the handle at the start
    // offset; fails when the file is shorter than the offset.  The size
    // answered is the whole file's.
    bool OpenRaw(const CStr& path, RawFileHandle& handle, uint32_t& size, uint64_t startOffset);
};

// The process-wide disk file system.
COSFileSystem& GetOSFileSystem();

}  // namespace Tw
