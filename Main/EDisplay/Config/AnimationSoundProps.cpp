/*
 * Holds the sounds that belong to each animation, keyed by animation id, and reads or writes them
 * through one serializer path for both directions. Load fills the map from two files in turn; each
 * element passes through CAnimationSoundProps::Serialize, which lets CAnimationSoundProperty
 * handle its event list and then hands the result to Add. Since Add keeps the first entry for an
 * id, the order of the files decides which one wins.
 */
#include "EDisplay/Config/AnimationSoundProps.h"

#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kAnimSoundOptional = Tw::SerializationFlagOptional;

TW_REGISTER_CLASS(CAnimationSoundProperty, CAnimationSoundProperty::kClassId);

// Built once on first use and shared by all events; it maps the two fields of an event to their
// names in the file, with SoundID going through the sounds' id manager.
Tw::CMemberTable& SoundEventTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SAnimationSoundEvent, SoundID), kSoundsIDManagerKey,
                                   "SoundID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(SAnimationSoundEvent, Time), "Time", 0);
    });
    return table;
}

Tw::CIDManager* Animations() { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(kAnimationsIDManagerKey)); }

}  // namespace

void CAnimationSoundProperty::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    const uint32_t count =
        serializer->BeginOfCollection("SoundEventMap", static_cast<uint32_t>(Events.size()), kAnimSoundOptional);
    if (reading) Events.clear();
    // When writing, the loop follows the list itself and not the number the serializer returned.
    const uint32_t total = reading ? count : static_cast<uint32_t>(Events.size());
    for (uint32_t i = 0; i < total; ++i) {
        // Reading starts from a default event, so nothing carries over from the element before;
        // writing works on a copy and leaves the stored event alone.
        SAnimationSoundEvent event = reading ? SAnimationSoundEvent{} : Events[i];
        serializer->BeginOfBlock("Element", 1, 1, 0);
        SoundEventTable().Serialize(serializer, &event);
        serializer->EndOfBlock();
        if (reading) Events.push_back(event);
    }
    serializer->EndOfCollection();
}

void CAnimationSoundProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const bool reading = serializer->IsReading();
    Tw::CIDManager* animations = Animations();
    const uint32_t count = serializer->BeginOfCollection("AnimationSoundProperties",
                                                         static_cast<uint32_t>(m_Map.size()), kAnimSoundOptional);
    // The map is not cleared here, unlike the event list above: Load reads two files into the same
    // map, and the second must not wipe out the first.
    if (reading) {
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("Element", 1, 1, 0);
            uint32_t animation = 0;
            serializer->SerializeID(animation, animations, "AnimationID", 0);
            auto property = std::make_unique<CAnimationSoundProperty>();
            serializer->BeginOfBlock("Property", 1, 1, 0);
            property->Serialize(serializer, 1);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            Add(animation, std::move(property));
        }
    } else {
        for (auto& [id, property] : m_Map) {
            serializer->BeginOfBlock("Element", 1, 1, 0);
            // SerializeID takes a variable it can change, while a map key is constant, so a copy
            // is passed.
            uint32_t animation = id;
            serializer->SerializeID(animation, animations, "AnimationID", 0);
            serializer->BeginOfBlock("Property", 1, 1, 0);
            property->Serialize(serializer, 1);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CAnimationSoundProps::Load(Tw::IFileSystem& fileSystem) {
    // Needed because Add never replaces an entry: without it, a second Load would keep the old
    // values.
    m_Map.clear();
    // Read first, so its entry stands when both files name the same animation; the second file can
    // only add animations that this one lacks.
    LoadDisplayConfigFile(*this, fileSystem, kAnimSoundPropsFile, kAnimSoundPropsRoot);
    LoadDisplayConfigFile(*this, fileSystem, kAnimSoundPropsEx1File, kAnimSoundPropsRoot);
}

void CAnimationSoundProps::Add(uint32_t animationID, std::unique_ptr<CAnimationSoundProperty> property) {
    // For an id already present, the new property is simply destroyed.
    m_Map.emplace(animationID, std::move(property));  // the first entry stays
}

// Returns null for an animation without sounds. The map keeps ownership, so the pointer is good
// only until the next Load.
const CAnimationSoundProperty* CAnimationSoundProps::Find(uint32_t animationID) const {
    const auto it = m_Map.find(animationID);
    return it != m_Map.end() ? it->second.get() : nullptr;
}

CAnimationSoundProps& GetAnimationSoundProps() {
    static CAnimationSoundProps s_Props;
    return s_Props;
}

}  // namespace ED
