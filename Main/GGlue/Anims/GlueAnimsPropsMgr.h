#pragma once
// GGlue::CGlueAnimsPropsMgr: the logic's animation props, read from
// Config\AnimProps.xml once the display is attached, with each animation's
// duration in turns and movement flag derived from the animation cache.

#include "EGameLogic/Props/AnimProps.h"
#include "GGlue/Anims/AnimationCache.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
}  // namespace Tw

namespace GGlue {

extern const char* const g_AnimPropsFileName;  // "Config\AnimProps.xml"

class IAnimsPropsMgr {
public:
    virtual void Delete() = 0;
    virtual void LoadAnimProps(const Tw::CStr& path, const CAnimCache* cache, Tw::CIDManager* animations) = 0;
    virtual EGL::CAnimsProps* GetAnimsProps() = 0;
    virtual ~IAnimsPropsMgr() = default;
};

class CGlueAnimsPropsMgr final : public IAnimsPropsMgr {
public:
    // The file system defaults to the process-wide manager.
    explicit CGlueAnimsPropsMgr(Tw::IFileSystem* fileSystem = nullptr) : m_FileSystem(fileSystem) {}

    void Delete() override { delete this; }
    // Reads the file ("root" with the collection "Anims") with the ID manager
    // linked, grows the list to the manager's number of IDs plus one, and,
    // with a cache, gives every valid animation its movement flag (name with
    // "_walk", "_run" or "_ride", any case) and its duration in turns: the
    // cached duration when the cache item is up to date with the animation's
    // file, else one second.
    void LoadAnimProps(const Tw::CStr& path, const CAnimCache* cache, Tw::CIDManager* animations) override;
    EGL::CAnimsProps* GetAnimsProps() override { return &m_Props; }

private:
    EGL::CAnimsProps m_Props;
    Tw::IFileSystem* m_FileSystem;
};

// Null when the allocation fails.
IAnimsPropsMgr* CreateAnimsPropsMgr();

// Duration in logic turns of a duration in seconds: seconds x 1000 / 100,
// truncated toward zero (held in the 32-bit range).
int32_t AnimationDurationInTurns(float seconds);

// True when the name, lower-cased (its first 255 characters), contains
// "_walk", "_run" or "_ride".
bool IsMovementAnimationName(const Tw::CStr& name);

}  // namespace GGlue
