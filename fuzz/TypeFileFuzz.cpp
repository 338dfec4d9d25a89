// Feeds arbitrary bytes as an entity type file: the polymorphic Logic and
// Display parts are read through the class factory into the entity props
// classes, with the sample game data's ID managers loaded.  Bad input must
// end in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

std::filesystem::path SharedDataFolder() {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::filesystem::path data =
        root != nullptr && root[0] != '\0' ? std::filesystem::path(root) : std::filesystem::path(TW_SOURCE_DIR) / "Data";
    return data / "base" / "shr";
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, copies the sample entity type files as seeds
// and ends; otherwise loads the sample type data once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path shared = SharedDataFolder();
    if (const char* folder = getenv("TW_FUZZ_WRITE_SEEDS")) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(shared / "config" / "entities", ignored)) {
            std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        exit(0);
    }
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(shared.c_str()), false, {})) {
        fprintf(stderr, "TypeFileFuzz: the sample data cannot be mounted\n");
        exit(1);
    }
    static GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto* stream = new Tw::CMemoryStream();
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    stream->SetName("Config\\Entities\\Fuzz.xml");
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, true));
        reader->BeginOfBlock("root", 1, 1, 0);
        std::unique_ptr<Tw::IObject> logic(reader->ReadNewObject("Logic", Tw::SerializationFlagOptional));
        std::unique_ptr<Tw::IObject> display(reader->ReadNewObject("Display", Tw::SerializationFlagOptional));
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
    }
    return 0;
}
