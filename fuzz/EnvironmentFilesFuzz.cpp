// Feeds arbitrary bytes to the environment file readers: the first byte
// picks a value-set, sequence, colour-set or climate-zone file, the rest is the file (any
// serialized form).  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory; what reads is written again and, read
// back, writes the same; a read sequence plays at a few points without
// faults.  Seeds: the sample data's Sunny.xml,
// EmptySequence.xml, a colour set and a zone file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettings.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr const char* kSeedFiles[] = {"config/environmentsettings/sunny.xml",
                                      "config/environmentsettings/emptysequence.xml",
                                      "config/environmentsettings/colorsets/generic_clutter.xml",
                                      "config/climate/generic_display.xml"};

// A zone file read without loading its season sets.
struct SZoneFile {
    ED::CClimateZoneDisplay Zone;
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { Zone.Serialize(serializer, nullptr); }
};

template <class T>
void ReadFrom(T& object, const uint8_t* data, size_t size) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    stream->SetName("fuzz.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    const uint32_t version = reader->BeginOfBlock("root", 1, 1, 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

template <class T>
std::string WriteOut(T& object) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    object.Serialize(writer.get(), 1);
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void Play(const ED::CEnvironmentSettings&) {}
void Play(const ED::CSeasonColorSet&) {}
void Play(const SZoneFile&) {}

void Play(const ED::CEnvironmentSettingsSequence& sequence) {
    ED::CEnvironmentSettings from, to, result;
    for (const auto& entry : sequence.m_Entries) result.FillMissingFrom(entry.EnvironmentSettings);
    for (const float x : {0.0f, 0.25f, 0.5f, 1.0f}) ED::InterpolateSequence(sequence, x, from, to, result);
}

template <class T>
void RoundTrip(const uint8_t* data, size_t size) {
    T object;
    try {
        ReadFrom(object, data, size);
    } catch (const Tw::CException&) {
        return;
    }
    Play(object);
    // Written text may normalise once (spacing of names); from then on a
    // write, read and write again must agree.
    std::string second;
    T back;
    T again;
    try {
        const std::string first = WriteOut(object);
        ReadFrom(back, reinterpret_cast<const uint8_t*>(first.data()), first.size());
        second = WriteOut(back);
        ReadFrom(again, reinterpret_cast<const uint8_t*>(second.data()), second.size());
    } catch (const Tw::CException&) {
        return;  // a value the text form cannot carry (a non-finite float)
    }
    if (WriteOut(again) != second) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        for (size_t kind = 0; kind < std::size(kSeedFiles); ++kind) {
            std::string bytes(1, static_cast<char>(kind));
            bytes += TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / kSeedFiles[kind]);
            TwFuzz::WriteSeed(folder, "kind" + std::to_string(kind) + ".xml", bytes);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // Fresh names for every input, so names registered by one input do not
    // pile up.
    Tw::CIDManager seasons{ED::kSeasonIDManagerKey};
    Tw::CIDManager textures{ED::kDisplayTextureNamesIDManagerKey};
    Tw::CIDManager colorSets{ED::kColorSetIDManagerKey};
    for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) seasons.RegisterID(name);
    switch (data[0] % 4) {
        case 0: RoundTrip<ED::CEnvironmentSettings>(data + 1, size - 1); break;
        case 1: RoundTrip<ED::CEnvironmentSettingsSequence>(data + 1, size - 1); break;
        case 2: RoundTrip<ED::CSeasonColorSet>(data + 1, size - 1); break;
        default: RoundTrip<SZoneFile>(data + 1, size - 1); break;
    }
    return 0;
}
