#pragma once
// The animation cache: one ED::CAnimCacheItem per animation ID, read from
// Config\animations.xml and Config\AnimationsEx1.xml.  Reading it also
// numbers the animations in the animation ID manager.

#include <vector>

#include "EDisplay/Props/AnimCacheItem.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class IFileSystem;
}  // namespace Tw

namespace GGlue {

extern const char* const g_AnimationsFileName;    // "Config\animations.xml"
extern const char* const g_AnimationsExFileName;  // "Config\AnimationsEx1.xml"

using CAnimCache = std::vector<ED::CAnimCacheItem>;

// Clears the cache and reads the base file (a missing file throws), then the
// extension file when it exists.  Each file's top element is the collection
// "Root" of "Animation" blocks.  An item whose FileName is new to the ID
// manager registers it (next free number) and is stored at that number (the
// cache grows with default items); an item whose name is known is dropped,
// so the first item of a name stays and the extension file can add
// animations but not change them.  The ID manager is not locked.  The file
// system defaults to the process-wide manager.
void LoadAnimations(CAnimCache& cache, Tw::CIDManager& animations, Tw::IFileSystem* fileSystem = nullptr);

}  // namespace GGlue
