// Feeds arbitrary bytes to the editor's texture-group reader (the
// "TextureGroup_%03i.tgp" files of the texture-map import).  Bad input must
// end in a refused group (no names, loaded), never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "MapEditor/MapOps/BitmapImports.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

// With TW_FUZZ_WRITE_SEEDS set, writes a group of two names in each
// serialized form and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    for (const uint32_t mode : TwFuzz::kSerializationModes) {
        Editor::CHelper_LoadTextureMapGroup group;
        group.TextureNames = {Tw::CWStr("BlackInternalUseOnly"), Tw::CWStr("Grass01")};
        TwFuzz::WriteSeed(folder, "group" + std::to_string(mode) + ".tgp",
                          TwFuzz::WriteSerializedBlock("root", mode, [&](Tw::ISerializer* serializer) {
                              group.Serialize(serializer, group.GetSerializationVersion());
                          }));
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > Editor::kMaxTextureGroupFileSize) return 0;
    Editor::CHelper_LoadTextureMapGroup group;
    const bool read = Editor::LoadTextureGroupFromBytes(group, data, size);
    if (!group.Loaded || (!read && !group.TextureNames.empty()) ||
        group.TextureNames.size() > Editor::kMaxTextureGroupNames) {
        abort();
    }
    return 0;
}
