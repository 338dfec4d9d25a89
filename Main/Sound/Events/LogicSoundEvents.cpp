// The logic's sound events, looped sounds and their save form.

#include <cstdio>

#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "Sound/Object/Sound.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "TwLib/Serialization/Serializer.h"

namespace ESnd {

namespace {

// These must equal what GetEventId returns for the matching event classes: PostEvent picks its
// case by them, and the cast there drops an event whose class does not fit.
constexpr uint32_t kEventSound2d = 0x22001;
constexpr uint32_t kEventSound3d = 0x22002;
constexpr uint32_t kEventSoundCombat = 0x22003;
constexpr uint32_t kEventSoundPoint = 0x22004;
constexpr uint32_t kEventSoundImpact = 0x22005;
constexpr uint32_t kEventSoundVoice = 0x22006;

// The owner string links a sound point's start to its later stop: ID 7 gives "SoundPoint_7" both
// times. The longest, with -2147483648, takes 22 characters and the terminator, within the 32.
std::string SoundPointOwner(int32_t id) {
    char owner[32];
    snprintf(owner, sizeof owner, "SoundPoint_%i", id);
    return owner;
}

}  // namespace

void CSound::PostEvent(Tw::CEvent& event) {
    if (m_Config.Disabled || m_EventsBlocked) return;
    CSndSystem* system = GetSndSystem();
    switch (event.GetEventId()) {
        case kEventSound2d: {
            auto* e = dynamic_cast<EGL::CEventSound2d*>(&event);
            if (e == nullptr || !e->Play || system == nullptr) return;
            system->fx2D.Add(SoundName(e->SoundID), e->Pan, e->Loop ? 1 : 0, 0, "");
            return;
        }
        case kEventSound3d: {
            auto* e = dynamic_cast<EGL::CEventSound3d*>(&event);
            if (e == nullptr) return;
            // A start without game logic is handled as a stop, so a loop of that emitter does not
            // run on.
            if (!e->Start || m_Logic == nullptr) {
                StopLoopedSound(e->EmitterID);
                return;
            }
            const bool loop = e->Flag;
            // A hidden one-shot is dropped for good. A hidden loop is still recorded, since it may
            // last until its place becomes audible.
            if (!loop && IsHidden(e->X, e->Y)) return;
            const std::string name = SoundName(e->SoundID);
            if (loop) {
                AddLoopedSound(e->EmitterID, name, e->X, e->Y, e->Z);
            } else if (system != nullptr) {
                // The library takes height second: an event at X 1000, Y 1200, Z 20 plays at
                // (1000, 20, 1200). The other positions passed to it here are swapped the same
                // way.
                system->fx.Add(name, {e->X, e->Z, e->Y}, 0, 0, "");
            }
            return;
        }
        case kEventSoundCombat: {
            auto* e = dynamic_cast<EGL::CEventSoundCombat*>(&event);
            if (e == nullptr || m_Logic == nullptr || m_Display == nullptr) return;
            // Combat that cannot be heard is reported too, with false as the first argument.
            m_Music.OnCombat(IsAudible(e->X, e->Y), e->AttackingPlayer, e->AttackedPlayer);
            return;
        }
        case kEventSoundPoint: {
            auto* e = dynamic_cast<EGL::CEventSoundPoint*>(&event);
            if (e == nullptr || system == nullptr) return;
            const std::string owner = SoundPointOwner(e->SoundPointID);
            if (e->On) {
                // A second On event with the same ID overwrites this record; the Off event erases
                // it.
                SMapSoundPoint& point = m_EventSoundPoints[e->SoundPointID];
                point = {SndUpper(e->SoundName.c_str()), owner, e->X, e->Y, e->Z};
                system->soundPoint.Add(owner, point.Name, {e->X, e->Z, e->Y}, true);
            } else {
                system->soundPoint.StopByOwner(owner);
                m_EventSoundPoints.erase(e->SoundPointID);
            }
            return;
        }
        case kEventSoundImpact: {
            auto* e = dynamic_cast<EGL::CEventSoundImpact*>(&event);
            if (e == nullptr || IsHidden(e->X, e->Y)) return;
            std::string name = LookupImpactSound(static_cast<uint32_t>(e->SourceClass),
                                                 static_cast<uint32_t>(e->TargetClass));
            if (name.empty()) return;
            name = SndUpper(name);
            // The insert fails when the name is already in the set, which drops a repeated impact
            // sound. Upper-casing comes first so that two spellings of one name count as the same
            // sound.
            if (!m_EffectsThisFrame.insert(name).second || system == nullptr) return;
            system->fx.Add(name, {e->X, e->Z, e->Y}, 0, 0, "");
            return;
        }
        case kEventSoundVoice: {
            auto* e = dynamic_cast<EGL::CEventSoundVoice*>(&event);
            if (e == nullptr || m_Logic == nullptr || m_Display == nullptr || system == nullptr) return;
            // The height comes from the ground under the point, which is why a voice needs the
            // game logic.
            const float z = m_Logic->GetGroundHeight(e->X, e->Y);
            system->speech.PlaySpeech(SoundName(e->SoundID), {e->X, z, e->Y}, "Voice3d");
            return;
        }
        default:
            return;
    }
}

// The old loop is stopped first, because overwriting its record would lose the handle needed to
// stop it. Without a sound system the record is still stored, with handle 0, so
// RestartLoopedSounds can start it later.
void CSound::AddLoopedSound(uint32_t emitter, const std::string& name, float x, float y, float z) {
    StopLoopedSound(emitter);
    SLoopedSound record{emitter, name, x, y, z, 0};
    if (CSndSystem* system = GetSndSystem()) record.Handle = system->fx.Add(name, {x, z, y}, 1, 0, "");
    m_LoopedSounds[emitter] = record;
}

void CSound::StopLoopedSound(uint32_t emitter) {
    const auto found = m_LoopedSounds.find(emitter);
    if (found == m_LoopedSounds.end()) return;
    // Must come before the erase, which destroys the record that holds the handle.
    if (CSndSystem* system = GetSndSystem()) system->fx.StopElement(found->second.Handle);
    m_LoopedSounds.erase(found);
}

void CSound::StopLoopedSounds() {
    if (CSndSystem* system = GetSndSystem()) {
        for (const auto& [emitter, record] : m_LoopedSounds) system->fx.StopElement(record.Handle);
    }
    m_LoopedSounds.clear();
}

// Starts again the loops that have no live element (state 0) and lie where they can be heard.
// Loops just loaded, with handle 0, begin to play this way; those out of earshot keep their record
// and wait for a later call.
void CSound::RestartLoopedSounds() {
    CSndSystem* system = GetSndSystem();
    if (system == nullptr) return;
    for (auto& [emitter, record] : m_LoopedSounds) {
        if (system->fx.GetElementState(record.Handle) != 0 || !IsAudible(record.X, record.Y)) continue;
        record.Handle = system->fx.Add(record.Name, {record.X, record.Z, record.Y}, 1, 0, "");
    }
}

// Reading and writing share one block function, so the order of fields cannot drift apart. The
// handle is not saved, as it names an element of the running sound system.
void CSound::SerializeLoopedSounds(Tw::ISerializer* serializer) {
    // When writing, the map's size is passed in; when reading, the returned count drives the loop.
    const uint32_t count =
        serializer->BeginOfCollection("LoopedSoundMap", static_cast<uint32_t>(m_LoopedSounds.size()), 1);
    // The block of one record: its key, then the record's members.
    const auto block = [serializer](uint32_t& key, SLoopedSound& record) {
        serializer->BeginOfBlock("LoopSound", 1, 1, 0);
        serializer->SerializeUInt32(key, "UniqueID", 0);
        serializer->BeginOfBlock("Sound", 1, 1, 0);
        serializer->SerializeUInt32(record.UniqueID, "UniqueID", 0);
        serializer->SerializeFloat(record.X, "X", 0);
        serializer->SerializeFloat(record.Y, "Y", 0);
        serializer->SerializeFloat(record.Z, "Z", 0);
        // Carries the name both ways: it holds the record's name for writing, and what was read is
        // copied back below.
        Tw::CStr name(record.Name.c_str());
        serializer->SerializeStr(name, "Name", 0);
        record.Name = name.c_str();
        serializer->EndOfBlock();
        serializer->EndOfBlock();
    };
    if (serializer->IsReading()) {
        // The loops playing now end before the saved ones take their place
        // (forgetting them would leave them playing with nothing to stop
        // them, and a saved loop of the same emitter would play twice).
        StopLoopedSounds();
        for (uint32_t i = 0; i < count; ++i) {
            SLoopedSound record;
            uint32_t key = 0;
            block(key, record);
            record.Handle = 0;
            // If a key is repeated in the save, the later record replaces the earlier.
            m_LoopedSounds[key] = record;
        }
    } else {
        for (auto& [emitter, record] : m_LoopedSounds) {
            uint32_t key = emitter;
            // The block function takes references it may write to, so it gets copies and the live
            // records stay as they are.
            SLoopedSound copy = record;
            block(key, copy);
        }
    }
    serializer->EndOfCollection();
}

}  // namespace ESnd
