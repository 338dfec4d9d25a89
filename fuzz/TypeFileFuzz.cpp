// Feeds arbitrary bytes as an entity type file: the polymorphic Logic and
// Display parts are read through the class factory into the entity props
// classes, and the editor's "MapEditor" block into the editor data of the
// type, with the sample game data's ID managers loaded.  Bad input must end
// in Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "FuzzSupport.h"

namespace {

// The binary forms of an entity type file: its parts read from the XML file
// and written by the binary writer (with and without member descriptions).
void WriteBinaryTypeSeeds(const char* folder, const std::filesystem::path& file) {
    const std::string xml = TwFuzz::ReadDiskFile(file);
    for (const bool descriptions : {false, true}) {
        try {
            auto input = std::make_unique<Tw::CMemoryStream>();
            input->Write(xml.data(), static_cast<uint32_t>(xml.size()));
            input->SetPosition(0);
            std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(input.release(), true, true));
            reader->BeginOfBlock("root", 1, 1, 0);
            std::unique_ptr<Tw::IObject> logic(reader->ReadNewObject("Logic", Tw::SerializationFlagOptional));
            std::unique_ptr<Tw::IObject> display(reader->ReadNewObject("Display", Tw::SerializationFlagOptional));
            reader->EndOfBlock();
            Tw::CMemoryStream output;
            std::unique_ptr<Tw::ISerializationWriter> writer(
                Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &output, descriptions));
            writer->BeginOfBlock("root", 1, 1, 0);
            writer->WriteObject(logic.get(), "Logic", 0);
            writer->WriteObject(display.get(), "Display", 0);
            writer->EndOfBlock();
            writer->Finish();
            TwFuzz::WriteSeed(folder, file.stem().string() + (descriptions ? ".bin-described" : ".bin"),
                              std::string_view(reinterpret_cast<const char*>(output.GetData()), output.GetSize()));
        } catch (const Tw::CException&) {
        }
    }
}

}  // namespace

// Loads the sample type data once.  With TW_FUZZ_WRITE_SEEDS set, then
// writes the sample entity type files, as they are and in their binary
// forms, as seeds and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path shared = TwFuzz::SampleSharedFolder();
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(shared.c_str()), false, {})) {
        fprintf(stderr, "TypeFileFuzz: the sample data cannot be mounted\n");
        exit(1);
    }
    static GGlue::CGluePropsMgr loader;
    loader.LoadAll(false);
    CreateEntityTypeEditorData();
    if (const char* folder = TwFuzz::SeedFolder()) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(shared / "config" / "entities", ignored)) {
            std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
            WriteBinaryTypeSeeds(folder, entry.path());
        }
        exit(0);
    }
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
        ReadEntityTypeEditorData(1, reader.get());
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
    }
    return 0;
}
