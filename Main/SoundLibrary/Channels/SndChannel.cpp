/*
 * Turns a sound resource into something audible: Load opens a stream or allocates a sample handle,
 * and Play, Pause, Resume and Stop act on whichever of the two exists. Volume, pan, mute and loop
 * mode are kept in fields and pushed to the handle, so Load can set up fresh handles after a
 * Release. A stream yields a sample handle too, so volume and pan take one path for both kinds,
 * while the control calls have to test m_Stream first. The 3D channel adds position, falloff and
 * distances once the base has loaded.
 */
#include "SoundLibrary/Channels/SndChannel.h"

#include <unistd.h>

#include <algorithm>

#include "Platform/Audio/StreamName.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Manager/SndFade.h"

namespace Audio = Platform::Audio;

// SND_FLAG_STARTED is masked out of the caller's flags, so IsFinished answers false until Play has
// run.
CSndChannelBase::CSndChannelBase(Audio::Driver driver, CSndResBase* resource, uint32_t category, uint8_t priority,
                                 float volume, uint32_t loopMode, uint8_t flags)
    : m_Resource(resource),
      m_Priority(priority),
      m_Category(category),
      m_LoopMode(loopMode),
      m_Volume(volume),
      m_Level(SndUnitRange(volume)),
      m_Flags(uint8_t(flags & ~SND_FLAG_STARTED)),
      m_Driver(driver) {
    CSndChannelBase::Load();
}

CSndChannelBase::~CSndChannelBase() { CSndChannelBase::Release(); }

bool CSndChannelBase::IsStream() const { return m_Resource != nullptr && m_Resource->IsStream(); }

void CSndChannelBase::SetFade(std::unique_ptr<CSndFade> fade) { m_Fade = std::move(fade); }

void CSndChannelBase::Load() {
    // Gives back handles from an earlier Load before the members are overwritten; they would leak
    // otherwise.
    CSndChannelBase::Release();
    Audio::ISystem& audio = Audio::Get();
    if (m_Resource != nullptr && m_Resource->IsStream()) {
        const std::string& name = m_Resource->GetName();
        if (name.size() >= 4) {
            int64_t length = 0;
            if (CSndFile::OpenStream(name.c_str(), m_File, length)) {
                // The sound starts at the file's current offset, which need not be 0, so offset
                // and length both go into the stream name.
                const off_t position = lseek(m_File, 0, SEEK_CUR);
                if (position >= 0 && length > 0) {
                    const std::string streamName = Audio::MakeStreamName(m_File, length, position, name);
                    m_Stream = audio.OpenStream(m_Driver, streamName.c_str(), 0);
                }
            }
            if (m_Stream != nullptr) {
                // This sample handle belongs to the stream: Release closes the stream and does not
                // release the sample by itself.
                m_Sample = audio.StreamSampleHandle(m_Stream);
            } else {
                // Release closes the file only together with a stream, so a file that got no
                // stream must be closed here.
                CSndFile::CloseStream(m_File);
                m_File = kSndNoFile;
            }
        }
    } else if (m_Resource != nullptr) {
        m_Sample = audio.AllocateSampleHandle(m_Driver);
        // A sample that does not decode plays nothing.
        Audio::Buffer decoded = static_cast<CSndResSample*>(m_Resource)->GetDecoded();
        if (m_Sample != nullptr && decoded != nullptr) audio.SetSampleBuffer(m_Sample, decoded);
    }
    // Loop count, volume and pan belong to the handle, so new handles need them set again.
    SetLoop(m_LoopMode);
    m_Valid = m_Sample != nullptr;
    Apply();
}

void CSndChannelBase::Release() {
    Audio::ISystem& audio = Audio::Get();
    // Read before Stop changes it. When Load calls Release a second time m_Sample is null, and the
    // saved status survives.
    if (m_Sample != nullptr) m_SavedStatus = audio.SampleStatus(m_Sample);
    Stop();
    if (m_Stream != nullptr) {
        audio.CloseStream(m_Stream);
        CSndFile::CloseStream(m_File);
    } else if (m_Sample != nullptr) {
        audio.ReleaseSampleHandle(m_Sample);
    }
    m_Stream = nullptr;
    m_Sample = nullptr;
    m_File = kSndNoFile;
}

void CSndChannelBase::SetLoop(uint32_t mode) {
    m_LoopMode = mode;
    // Modes above 1 are stored but leave the handle's loop count alone. Mode 0 gives count 1
    // (once), mode 1 gives count 0 (endless).
    if (mode > 1) return;
    const int32_t count = mode == 0 ? 1 : 0;
    if (m_Stream != nullptr) Audio::Get().SetStreamLoopCount(m_Stream, count);
    else if (m_Sample != nullptr) Audio::Get().SetSampleLoopCount(m_Sample, count);
}

void CSndChannelBase::Apply() {
    if (m_Sample == nullptr) return;
    Audio::Get().SetSampleVolumePan(m_Sample, (m_Flags & SND_FLAG_MUTED) != 0 ? 0.0f : m_Level, m_Pan);
}

void CSndChannelBase::SetVolume(float volume) {
    m_Level = SndUnitRange(volume);
    Apply();
}

void CSndChannelBase::SetPan(float pan) {
    m_Pan = SndUnitRange(pan);
    Apply();
}

void CSndChannelBase::SetMuted(bool muted) {
    m_Flags = uint8_t(muted ? m_Flags | SND_FLAG_MUTED : m_Flags & ~SND_FLAG_MUTED);
    Apply();
}

bool CSndChannelBase::IsPlaying() const {
    return m_Sample != nullptr && Audio::Get().SampleStatus(m_Sample) == Audio::SMP_PLAYING;
}

bool CSndChannelBase::IsFinished() const {
    // A channel that is fading or was not yet started is not finished, even at volume 0.
    if (m_Fade != nullptr || (m_Flags & SND_FLAG_STARTED) == 0) return false;
    const uint32_t status = m_Stream != nullptr   ? Audio::Get().StreamStatus(m_Stream)
                            : m_Sample != nullptr ? Audio::Get().SampleStatus(m_Sample)
                                                  : uint32_t(Audio::SMP_DONE);
    if (status == Audio::SMP_DONE) return true;
    // Silence counts as finished unless the flag forbids it. GetVolume ignores muting, so a muted
    // channel at 0.7 stays alive.
    return GetVolume() == 0.0f && (m_Flags & SND_FLAG_KEEP_WHILE_SILENT) == 0;
}

void CSndChannelBase::Update() {
    if (m_Fade != nullptr) m_Fade->Step(Audio::Get().MsCount());
}

void CSndChannelBase::Play(bool keepVolume, float volume) {
    // Set before the start, so the sound does not begin at the old volume.
    if (!keepVolume) SetVolume(volume);
    if (m_Stream != nullptr) Audio::Get().StartStream(m_Stream);
    else if (m_Sample != nullptr) Audio::Get().StartSample(m_Sample);
    // Set even without a handle: IsFinished then reports such a channel as done.
    m_Flags |= SND_FLAG_STARTED;
}

bool CSndChannelBase::Pause() {
    Stop();
    return true;
}

bool CSndChannelBase::Stop() {
    if (m_Stream != nullptr) {
        Audio::Get().PauseStream(m_Stream, 1);
        return true;
    }
    if (m_Sample != nullptr) {
        Audio::Get().StopSample(m_Sample);
        return true;
    }
    return false;
}

void CSndChannelBase::Resume() {
    const uint32_t status = m_Stream != nullptr   ? Audio::Get().StreamStatus(m_Stream)
                            : m_Sample != nullptr ? Audio::Get().SampleStatus(m_Sample)
                                                  : 0u;
    // A sound that has ended starts again through Play; the 0.0f is ignored because keepVolume is
    // true.
    if (status == Audio::SMP_DONE) Play(true, 0.0f);
    else if (m_Stream != nullptr) Audio::Get().PauseStream(m_Stream, 0);
    else if (m_Sample != nullptr) Audio::Get().ResumeSample(m_Sample);
}

void CSndChannelBase::RaiseRate() {
    // The rate lives in the sample handle and no field keeps it, so a reload loses the change.
    if (m_Sample != nullptr) Audio::Get().SetSamplePlaybackRate(m_Sample, Audio::Get().SamplePlaybackRate(m_Sample) + 1000);
}

void CSndChannelBase::LowerRate() {
    if (m_Sample != nullptr) Audio::Get().SetSamplePlaybackRate(m_Sample, Audio::Get().SamplePlaybackRate(m_Sample) - 1000);
}

// Steps are a factor of 1.05, so 0.5 becomes 0.525, and a volume of 0 stays 0.
void CSndChannelBase::VolumeUp() { SetVolume(std::min(m_Level * 1.05f, 1.0f)); }

void CSndChannelBase::VolumeDown() { SetVolume(m_Level / 1.05f); }

// --- 2D and 3D

CSndChannel2D::CSndChannel2D(Audio::Driver driver, CSndResBase* resource, uint32_t category, float pan,
                             uint8_t priority, float volume, uint32_t loopMode, uint8_t flags)
    : CSndChannelBase(driver, resource, category, priority, volume, loopMode, flags) {
    SetPan(pan);
}

CSndChannel3D::CSndChannel3D(Audio::Driver driver, CSndResBase* resource, uint32_t category,
                             const SSndVector& position, float distanceA, float distanceB, uint8_t priority,
                             float volume, uint32_t loopMode, uint8_t flags)
    : CSndChannelBase(driver, resource, category, priority, volume, loopMode, flags),
      m_Position(position),
      m_DistanceA(distanceA),
      m_DistanceB(distanceB) {
    // The base constructor runs its own Load before m_Position is set, so the 3D settings are
    // applied here.
    Apply3D();
}

void CSndChannel3D::Load() {
    CSndChannelBase::Load();
    Apply3D();
}

void CSndChannel3D::Apply3D() {
    if (m_Sample == nullptr) return;
    Audio::Get().SetSample3DPosition(m_Sample, m_Position.x, m_Position.y, m_Position.z);
    Audio::Get().RegisterFalloffFunctionCallback(m_Sample, SndFalloff);
    if (m_DistanceB != 0.0f)
        Audio::Get().SetSample3DDistances(m_Sample, std::max(m_DistanceA, m_DistanceB),
                                          std::min(m_DistanceA, m_DistanceB), 1);
}

float SndUnitRange(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

float SndFalloff(Audio::Sample, float distance, float, float minDistance, float maxDistance) {
    // With distances 10 and 30, a sound at 25 gets (30 - 25) / (30 - 10) = 0.25. The second test
    // avoids dividing by zero.
    if (distance > minDistance && minDistance != maxDistance)
        return (maxDistance - distance) / (maxDistance - minDistance);
    return 0.0f;
}
