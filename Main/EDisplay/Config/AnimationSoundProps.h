#pragma once
// Sounds tied to moments of animations: ED::CAnimationSoundProperty (the
// events of one animation, class 0xE3B8DF05) and the process-wide map
// ED::CAnimationSoundProps from animation ID to those events, read from
// Config\AnimSoundProps.xml and, when present, Config\AnimSoundPropsEx1.xml.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class IFileSystem;
}

namespace ED {

// The sound IDs (the logic's sounds).
inline constexpr uint32_t kSoundsIDManagerKey = 0xDBC9684Du;
inline constexpr const char* kAnimSoundPropsFile = "Config\\AnimSoundProps.xml";
inline constexpr const char* kAnimSoundPropsEx1File = "Config\\AnimSoundPropsEx1.xml";
inline constexpr const char* kAnimSoundPropsRoot = "AnimProperties";

struct SAnimationSoundEvent {
    uint32_t SoundID = 0;
    int32_t Time = 0;  // milliseconds from the animation's start
};

class CAnimationSoundProperty : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xE3B8DF05u;

    std::vector<SAnimationSoundEvent> Events;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The collection "SoundEventMap" of "Element" {SoundID, Time}; reading
    // clears the list first.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CAnimationSoundProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x5E1A0B37u;

    // Clears the map, reads the base file, then the add-on file when it
    // exists.  An animation listed twice keeps its first entry.
    void Load(Tw::IFileSystem& fileSystem);
    void Clear() { m_Map.clear(); }
    // The events of an animation not listed yet (a listed one keeps its own).
    void Add(uint32_t animationID, std::unique_ptr<CAnimationSoundProperty> property);
    const CAnimationSoundProperty* Find(uint32_t animationID) const;
    size_t GetCount() const { return m_Map.size(); }

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The collection "AnimationSoundProperties" of "Element" {AnimationID,
    // Property}.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

private:
    std::map<uint32_t, std::unique_ptr<CAnimationSoundProperty>> m_Map;
};

// The process-wide map.
CAnimationSoundProps& GetAnimationSoundProps();

}  // namespace ED
