#pragma once
// Where the #include directives of an effect are read from: the effect
// folder of the virtual file system.  Each Open hands out a new buffer with
// the whole file, which Close frees.

#include <string>

#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "TwLib/Strings/Str.h"

namespace TwRw {

// The open flags every effect read uses (open existing, read, others may
// read).
inline constexpr uint32_t kEffectFileOpenFlags = 275;

// The whole file, read through the virtual file system; false when it is
// missing or cannot be read (the file system's errors are caught).
bool ReadEffectFile(const std::string& path, std::string* contents);

// True for a name that stays inside the folder it is appended to: not
// empty, no ".." part, no drive prefix, no leading separator; with
// `allowFolders` false also no separator at all.
bool IsNameInsideFolder(const char* name, bool allowFolders);

class CIncludeManager final : public Platform::Gfx::Fx::IInclude {
public:
    explicit CIncludeManager(const Tw::CStr& folder) : m_Folder(folder) {}
    virtual ~CIncludeManager() = default;

    Platform::Result Open(uint32_t kind, const char* name, const void* parent, const void** data,
                          uint32_t* bytes) override;
    Platform::Result Close(const void* data) override;

    Tw::CStr m_Folder;
};

}  // namespace TwRw
