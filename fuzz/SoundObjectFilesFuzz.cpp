// Feeds arbitrary bytes (any stored form) to the files the sound object
// reads: the cross table of impact sounds, a map's "SoundPoints.xml" and the
// saved looped sounds.  Bad input must end in a Tw::CException, never a
// crash, a hang or memory the input cannot justify.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sound/Ambience/MapSoundPoints.h"
#include "Sound/Events/CrossTable.h"
#include "Sound/Object/Sound.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* kSoundPoints = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <SoundPoints>
  <SoundPoint><Name>Birds</Name><Tag>Forest</Tag><X>1200.5</X><Y>800</Y><Z>30</Z></SoundPoint>
  <SoundPoint><Name>Waterfall</Name><Tag>Freezable</Tag><X>10</X><Y>20</Y><Z>0</Z></SoundPoint>
 </SoundPoints>
</root>
)";

// A sound object without a library: its looped sounds are only records.
ESnd::CSound& Sound() {
    static ESnd::CSound sound([] {
        ESnd::SSoundConfig config;
        config.Disabled = true;
        return config;
    }());
    return sound;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        TwFuzz::WriteSeed(folder, "crosstable.xml",
                          TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config" / "sound" / "crosstable.xml"));
        TwFuzz::WriteSeed(folder, "soundpoints.xml", kSoundPoints);
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string looped = TwFuzz::WriteSerializedBlock("root", mode, [](Tw::ISerializationWriter* writer) {
                ESnd::CSound& sound = Sound();
                sound.AddLoopedSound(7, "SOUND_FIRE_LOOP", 1, 2, 3);
                sound.AddLoopedSound(3, "SOUND_AMBIENT_FOREST", 4, 5, 6);
                sound.SerializeLoopedSounds(writer);
                sound.StopLoopedSounds();
            });
            TwFuzz::WriteSeed(folder, "looped" + std::to_string(mode), looped);
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    {
        // Names the table registers go with the managers after each input.
        Tw::CIDManager impacts(0xFDEE1D25u), projectiles(0x039528E5u);
        ESnd::CCrossTable table;
        try {
            table.Serialize(TwFuzz::OpenSerializedInput(data, size).get());
        } catch (const Tw::CException&) {
        }
        if (table.GetProjectiles().size() > ESnd::CCrossTable::kMaxEntries) abort();
        for (const auto& projectile : table.GetProjectiles()) {
            if (projectile.Impacts.size() > ESnd::CCrossTable::kMaxEntries) abort();
            for (const auto& impact : projectile.Impacts) table.Lookup(projectile.Type, impact.Type);
        }
    }
    try {
        const auto points = ESnd::ReadMapSoundPoints(TwFuzz::OpenSerializedInput(data, size).get());
        if (points.size() > ESnd::kMaxMapSoundPoints) abort();
    } catch (const Tw::CException&) {
    }
    ESnd::CSound& sound = Sound();
    TwFuzz::ReadRootBlockWith(data, size, [&](Tw::ISerializationReader* reader) { sound.SerializeLoopedSounds(reader); });
    sound.StopLoopedSounds();
    return 0;
}
