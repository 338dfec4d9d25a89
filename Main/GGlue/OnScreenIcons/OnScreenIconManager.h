#pragma once
// GGUI::COnScreenIconManager: the table of on-screen icons indexed by their
// numbers in the on-screen icon ID manager (key 0x0A959AE5).  One instance
// per process; the props master loader creates it empty, fills it from
// "Config\OnScreenIcons.xml" (+ "Config\OnScreenIconsEx.xml") and deletes it.
//
// File form: the top element is the collection "OnScreenIcons" of
// class-factory blocks "Icon" (classname "GGUI::COnScreenIconProps").  Icons
// are numbered 1, 2, ... in file order, an extension file's new names
// continuing the numbering; an icon whose name is already known replaces the
// earlier icon.  An icon without a name lands in entry 0, which no valid
// number uses.

#include <cstdint>
#include <vector>

#include "GGlue/OnScreenIcons/OnScreenIconProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
}  // namespace Tw

namespace GGUI {

constexpr uint32_t kOnScreenIconIDManagerKey = 0x0A959AE5u;
extern const char* const g_OnScreenIconsFileName;    // "Config\OnScreenIcons.xml"
extern const char* const g_OnScreenIconsExFileName;  // "Config\OnScreenIconsEx.xml"

class COnScreenIconManager {
public:
    COnScreenIconManager() = default;
    COnScreenIconManager(const COnScreenIconManager&) = delete;
    COnScreenIconManager& operator=(const COnScreenIconManager&) = delete;
    virtual ~COnScreenIconManager() = default;

    // The icon of a number; a number outside the table answers a shared
    // default icon.
    const COnScreenIconProps& GetIcon(uint32_t id) const;
    // The icon of a name (through the ID manager); the default icon when the
    // name is unknown.
    const COnScreenIconProps& GetIcon(const char* name) const;
    uint32_t GetIconCount() const { return static_cast<uint32_t>(m_Icons.size()); }
    const std::vector<COnScreenIconProps>& GetIcons() const { return m_Icons; }
    Tw::CIDManager* GetIconIDManager() const { return m_IconIDs; }

private:
    friend void LoadOnScreenIcons(COnScreenIconManager*, Tw::CIDManager*, const Tw::CStr&, const Tw::CStr&,
                                  Tw::IFileSystem*);

    std::vector<COnScreenIconProps> m_Icons;
    Tw::CIDManager* m_IconIDs = nullptr;  // borrowed
};

// The process-wide manager, created empty on first use.
COnScreenIconManager* GetOnScreenIconManager();
// Deletes the process-wide manager and clears the accessor.
void DestroyOnScreenIconManager();

// Reads the icons of path and then, when it exists as a file, of
// extensionPath into the manager, registering the names in iconIDs (which
// the manager keeps).  fileSystem null: the file-system manager.  A missing
// base file, a top element other than "OnScreenIcons" or an "Icon" block of
// another class throw Tw::CException.
void LoadOnScreenIcons(COnScreenIconManager* manager, Tw::CIDManager* iconIDs, const Tw::CStr& path,
                       const Tw::CStr& extensionPath, Tw::IFileSystem* fileSystem = nullptr);

}  // namespace GGUI
