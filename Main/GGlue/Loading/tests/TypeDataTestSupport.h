#pragma once
// Test helpers of the type-data managers: a temporary data folder mounted as
// the only source of the process-wide file system, and ID managers that
// other managers would own in a full load.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/tests/TempFolder.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Testing/TestSupport.h"

namespace GGlue::Testing {

// A data folder mounted into the process-wide file system for the life of
// the object.
class CDataFolder {
public:
    CDataFolder() {
        Tw::GetFileSystemMgr()->UnmountAll();
        Tw::GetFileSystemMgr()->MountDirectory(m_Folder.Path().c_str(), false, {});
    }
    CDataFolder(const CDataFolder&) = delete;
    CDataFolder& operator=(const CDataFolder&) = delete;
    ~CDataFolder() { Tw::GetFileSystemMgr()->UnmountAll(); }

    // Writes an XML file (the declaration is added) below the folder; the
    // path may use "\\".
    void WriteXml(const std::string& path, const std::string& body) const { Write(path, kProlog + body); }
    void Write(const std::string& path, const std::string& contents) const {
        std::string relative = path;
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        m_Folder.Write(relative, contents);
    }
    std::string DiskPath(const std::string& relative) const { return m_Folder / relative; }
    const Tw::Testing::CTempFolder& Folder() const { return m_Folder; }

    static constexpr const char* kProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

private:
    Tw::Testing::CTempFolder m_Folder;
};

// The shared folder of the sample game data (base/shr below Data/, or below
// TW_DATA_ROOT when that is set).
inline std::string SampleSharedDataFolder() {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    return data + "/base/shr";
}

// An ID manager registered under key for the life of the object.
inline std::unique_ptr<Tw::CIDManager> MakeIDManager(uint32_t key, const char* name = nullptr) {
    return std::make_unique<Tw::CIDManager>(key, name);
}

using Tw::Testing::MessageOf;

}  // namespace GGlue::Testing
