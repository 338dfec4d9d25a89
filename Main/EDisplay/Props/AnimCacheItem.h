#pragma once
// ED::CAnimCacheItem: one animation file of Config\animations.xml with its
// size, time stamp and duration, so that an animation's duration is known
// without opening the file.

#include <cstdint>

#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

// The folder of the animation files ("<folder><name>.anm").
extern const char* const g_AnimationFolder;  // "Graphics\Animations\"

class CAnimCacheItem : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x9B1EEC04u;

    Tw::CStr FileName;  // the animation's name, without folder and extension
    uint64_t Timestamp = 0;  // file time of the ".anm" file when the record was made
    uint32_t FileLength = 0;
    float AnimationDuration = 1.0f;  // seconds

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // True when FileName equals name (exactly), the animation file
    // "Graphics\Animations\<name>.anm" exists as a file, the record's time
    // stamp is not older than the file's and its length is the file's.
    bool IsUpToDate(const Tw::CStr& name, Tw::IFileSystem* fileSystem) const;
};

}  // namespace ED
