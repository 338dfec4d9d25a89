/*
 * Reads animation records from a base file and an optional extension file into a vector whose
 * index is the animation's ID. Both files pass through one reader function and share one ID
 * manager, which is how a name from the base file shuts out its repeats in the extension. An index
 * into the cache has a meaning only together with the manager that gave it.
 */
#include "GGlue/Anims/AnimationCache.h"

#include <memory>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_AnimationsFileName = "Config\\animations.xml";
const char* const g_AnimationsExFileName = "Config\\AnimationsEx1.xml";

namespace {

void ReadAnimationFile(Tw::IFileSystem& files, const Tw::CStr& path, CAnimCache& cache,
                       Tw::CIDManager& animations) {
    std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(files, path);
    const uint32_t count = reader->BeginOfCollection("Root", 0, 0);
    for (uint32_t i = 0; i < count; ++i) {
        ED::CAnimCacheItem item;
        const uint32_t version = reader->BeginOfBlock("Animation", 1, 1, 0);
        item.Serialize(reader.get(), version);
        reader->EndOfBlock();
        // An ID of 0 stands for an unknown name. The block is closed before this test, so a
        // skipped item leaves the reader at the next one.
        if (item.FileName.IsEmpty() || animations.GetIDByName(item.FileName) != 0) continue;
        const uint32_t id = RegisterTypeName(animations, item.FileName, 0, path.c_str());
        if (id != 0) TableSlot(cache, id) = item;
    }
    reader->EndOfCollection();
}

}  // namespace

void LoadAnimations(CAnimCache& cache, Tw::CIDManager& animations, Tw::IFileSystem* fileSystem) {
    Tw::IFileSystem& files = fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
    // The ID manager is not emptied here: an item whose name it knew beforehand is skipped and
    // leaves no record in the cache.
    cache.clear();
    ReadAnimationFile(files, g_AnimationsFileName, cache, animations);
    if (TypeFileExists(files, g_AnimationsExFileName)) ReadAnimationFile(files, g_AnimationsExFileName, cache, animations);
}

}  // namespace GGlue
