// Feeds arbitrary bytes to the clutter types' reader (Config\Clutter.xml in
// any serialized form), read twice into one table as the add-on file is.
// Bad input must end in Tw::CException, never in a crash, a hang or a
// table grown beyond its bound; what reads is written again and, read back,
// gives the same table.  Seeds: the sample data's clutter types.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EDisplay/Config/ClutterTypes.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

void ClutterTypesFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    TwFuzz::WriteSeed(folder, "clutter.xml", TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config/clutter.xml"));
    std::exit(0);
}

void ClutterTypesRead(ED::CClutterTypes& types, const void* data, size_t size) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    stream->SetName("fuzz.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    types.Read(*reader, "fuzz.xml");
}

// The table as a file.
std::string ClutterTypesWrite(const ED::CClutterTypes& types, Tw::CIDManager& names) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    writer->BeginOfCollection("ClutterVector", static_cast<uint32_t>(types.GetCount()), 0);
    for (uint32_t id = 1; id < types.GetCount(); ++id) {
        ED::SClutterType record = *types.Find(id);
        Tw::CStr name = names.GetName(id);
        if (name.IsEmpty()) name.Format("Unnamed%u", id);
        uint32_t value = id;
        writer->BeginOfBlock("Clutter", 1, 1, 0);
        writer->SerializeAttributeStr(name, "id", 0);
        writer->SerializeAttributeUInt32(value, "value", 0);
        record.Serialize(writer.get());
        writer->EndOfBlock();
    }
    writer->EndOfCollection();
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ClutterTypesFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Tw::CIDManager names;
    ED::CClutterTypes types(&names);
    try {
        ClutterTypesRead(types, data, size);
        ClutterTypesRead(types, data, size);
    } catch (const Tw::CException&) {
        return 0;
    }
    if (types.GetCount() > size_t{ED::kMaxClutterTypeNumber} + 1) __builtin_trap();
    std::string first;
    try {
        first = ClutterTypesWrite(types, names);
    } catch (const Tw::CException&) {
        return 0;  // a value the text form cannot carry (a non-finite float)
    }
    Tw::CIDManager backNames;
    ED::CClutterTypes back(&backNames);
    try {
        ClutterTypesRead(back, first.data(), first.size());
    } catch (const Tw::CException&) {
        return 0;
    }
    if (ClutterTypesWrite(back, backNames) != first) __builtin_trap();
    return 0;
}
