/*
 * Simulates a sound system in memory: most calls are logged as text, and whether something still
 * plays is worked out from the clock when asked, not advanced by a thread. Starting stamps a run
 * with the current time, stopping or pausing banks the time played, and Settle turns a playing
 * sample into a finished one. Sample data is decoded whole through m_Decoded, while a stream is
 * opened just long enough to measure its length. Driver, sample and stream handles are the
 * addresses of objects the maps own, so a call looks its handle up first and the handle dies with
 * its map entry.
 */
#include "Platform/Audio/Backends/Virtual/VirtualSystem.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Audio/Decode.h"
#include "Platform/Common/Clock.h"
#include "Platform/Common/FailPoints.h"

// Fail points: "audio.AllocateSampleHandle".

namespace Platform::Audio {

// While the status is SMP_PLAYING the time played is playedMs plus the clock minus startMs; in the
// other states startMs means nothing.
struct VirtualSystem::VSample {
    SampleState state;
    std::shared_ptr<const Pcm> pcm;  // the data it plays
    uint32_t status = SMP_DONE;
    uint32_t startMs = 0;   // clock when the current run began
    uint64_t playedMs = 0;  // played before the current run
    // Set for a sample that belongs to a stream. ReleaseSampleHandle leaves such a sample alone,
    // so CloseStream is what frees it.
    VStream* stream = nullptr;
};

struct VirtualSystem::VStream {
    // Key of the stream's sample in m_Samples. OpenStream adds both entries and CloseStream erases
    // both, which is why StartStream and PauseStream use the looked-up sample without a null
    // check.
    Sample sample = nullptr;
};

struct VirtualSystem::VDriver {
    ListenerState listener;
};

VirtualSystem::VirtualSystem(Platform::Clock* clock) : m_Clock(clock) {}
// Defaulted here because the maps hold unique_ptrs to VSample, VStream and VDriver, which are
// complete types only in this file.
VirtualSystem::~VirtualSystem() = default;

std::unique_ptr<ISystem> CreateVirtual(Platform::Clock* clock) { return std::make_unique<VirtualSystem>(clock); }

void VirtualSystem::Record(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Text past 255 characters is cut off, so a very long stream name is recorded shortened.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_Calls.emplace_back(text);
}

std::vector<std::string> VirtualSystem::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : m_Calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
    return found;
}

// Handles are compared as map keys and not dereferenced, so a null or unknown one simply yields
// null.
VirtualSystem::VSample* VirtualSystem::Find(Sample sample) {
    auto it = m_Samples.find(sample);
    return it != m_Samples.end() ? it->second.get() : nullptr;
}
VirtualSystem::VStream* VirtualSystem::Find(Stream stream) {
    auto it = m_Streams.find(stream);
    return it != m_Streams.end() ? it->second.get() : nullptr;
}
VirtualSystem::VDriver* VirtualSystem::Find(Driver driver) {
    auto it = m_Drivers.find(driver);
    return it != m_Drivers.end() ? it->second.get() : nullptr;
}

// The pointer aims into the heap object the map owns: adding other samples does not move it, but
// releasing this one ends it.
const VirtualSystem::SampleState* VirtualSystem::StateOf(Sample sample) const {
    auto it = m_Samples.find(sample);
    return it != m_Samples.end() ? &it->second->state : nullptr;
}

const VirtualSystem::ListenerState* VirtualSystem::ListenerOf(Driver driver) const {
    auto it = m_Drivers.find(driver);
    return it != m_Drivers.end() ? &it->second->listener : nullptr;
}

// A playing sample whose time is up becomes finished.
void VirtualSystem::Settle(VSample* sample) {
    if (sample->status != SMP_PLAYING) return;
    // Must come before the endless-loop check: a sample without data finishes at once even when
    // its loop count is 0.
    if (!sample->state.hasData) {
        sample->status = SMP_DONE;
        return;
    }
    // A loop count of 0 means endless, so time cannot finish it.
    if (sample->state.loopCount == 0) return;
    // Unsigned 32-bit subtraction stays right when the clock wraps: started at 4294967290 and
    // asked at 10, the run is 16 ms long.
    const uint64_t played = sample->playedMs + uint32_t(MsCount() - sample->startMs);
    // The product is taken in 64 bits so that a long sound with many loops does not overflow. A
    // 200 ms sample with 2 loops is finished once 400 ms have been played.
    if (played >= uint64_t(sample->state.durationMs) * uint64_t(sample->state.loopCount)) {
        sample->status = SMP_DONE;
        sample->playedMs = 0;
    }
}

// Begins from the start whatever the status was. The closing Settle finishes a sample that has
// nothing to play straight away, so it does not linger as playing.
void VirtualSystem::Start(VSample* sample) {
    sample->playedMs = 0;
    sample->startMs = MsCount();
    sample->status = SMP_PLAYING;
    Settle(sample);
}

void VirtualSystem::SetRedistDirectory(const char* directory) {
    Record("SetRedistDirectory(%s)", directory != nullptr ? directory : "");
}

bool VirtualSystem::Startup() {
    Record("Startup()");
    return true;
}

Driver VirtualSystem::OpenDigitalDriver(uint32_t rate, int bits, int speakerCode, uint32_t flags) {
    Record("OpenDigitalDriver(%u,%d,%d,%u)", rate, bits, speakerCode, flags);
    // A refused opening adds no driver, and the reason is left for LastError.
    if (m_FailingCodes.count(speakerCode) != 0) {
        m_LastError = "no output device for speaker layout " + std::to_string(speakerCode);
        return nullptr;
    }
    m_LastError.clear();
    auto driver = std::make_unique<VDriver>();
    driver->listener.speakerCode = speakerCode;
    // The handle is taken before the move; moving the unique_ptr into the map leaves the object at
    // the same address.
    Driver handle = reinterpret_cast<Driver>(driver.get());
    m_Drivers[handle] = std::move(driver);
    return handle;
}

// Points into m_LastError, so the text holds only until a later call changes that string.
const char* VirtualSystem::LastError() { return m_LastError.c_str(); }

// Samples and streams do not record their driver, so those opened on it stay in their maps and
// must be released on their own.
void VirtualSystem::CloseDigitalDriver(Driver driver) {
    Record("CloseDigitalDriver()");
    m_Drivers.erase(driver);
}

// Leaves drivers, samples, streams and buffers as they are.
void VirtualSystem::Shutdown() { Record("Shutdown()"); }

void VirtualSystem::SetListener3DOrientation(Driver driver, float fx, float fy, float fz, float ux, float uy,
                                             float uz) {
    Record("SetListener3DOrientation(%g,%g,%g,%g,%g,%g)", fx, fy, fz, ux, uy, uz);
    // With an unknown driver the call is still recorded but changes nothing.
    if (VDriver* d = Find(driver)) {
        d->listener.face[0] = fx, d->listener.face[1] = fy, d->listener.face[2] = fz;
        d->listener.up[0] = ux, d->listener.up[1] = uy, d->listener.up[2] = uz;
    }
}

void VirtualSystem::SetListener3DPosition(Driver driver, float x, float y, float z) {
    Record("SetListener3DPosition(%g,%g,%g)", x, y, z);
    if (VDriver* d = Find(driver)) d->listener.position[0] = x, d->listener.position[1] = y, d->listener.position[2] = z;
}

Sample VirtualSystem::AllocateSampleHandle(Driver driver) {
    Record("AllocateSampleHandle()");
    // The driver is checked first, so the fail point is not consulted for an unknown driver. A new
    // sample has no data and reports SMP_DONE.
    if (Find(driver) == nullptr || Platform::FailPoints::Hit("audio.AllocateSampleHandle")) return nullptr;
    auto sample = std::make_unique<VSample>();
    Sample handle = reinterpret_cast<Sample>(sample.get());
    m_Samples[handle] = std::move(sample);
    return handle;
}

// Ends whatever was playing and swaps the data, keeping volume, pan, loop count and position. With
// null data the old duration and rate stay behind, and hasData is what stops them from being
// played.
void VirtualSystem::Attach(VSample* sample, std::shared_ptr<const Pcm> pcm) {
    sample->status = SMP_DONE;
    sample->pcm = std::move(pcm);
    sample->state.hasData = sample->pcm != nullptr;
    if (sample->pcm == nullptr) return;
    sample->state.durationMs = sample->pcm->DurationMs();
    sample->state.rate = sample->pcm->rate;
}

bool VirtualSystem::SetSampleFile(Sample sample, const void* fileImage, size_t size) {
    Record("SetSampleFile(%zu)", size);
    VSample* s = Find(sample);
    if (s == nullptr) return false;
    // Letting the old data go first returns its values to the decode budget if this sample was the
    // last holder. With a budget of 100 values and 60 held here, the new sound may then take 100
    // instead of 40. A failed decode therefore leaves the sample empty.
    Attach(s, nullptr);
    Attach(s, m_Decoded.Decode(fileImage, size, &m_LastError));
    return s->state.hasData;
}

Buffer VirtualSystem::CreateBuffer(const void* fileImage, size_t size) {
    Record("CreateBuffer(%zu)", size);
    std::shared_ptr<const Pcm> pcm = m_Decoded.Decode(fileImage, size, &m_LastError);
    if (pcm == nullptr) return nullptr;
    // Handles are numbered and never reused.
    Buffer handle = reinterpret_cast<Buffer>(uintptr_t(++m_LastBuffer));
    m_Buffers[handle] = std::move(pcm);
    return handle;
}

void VirtualSystem::ReleaseBuffer(Buffer buffer) {
    Record("ReleaseBuffer()");
    // Drops the map's share only; samples already attached keep the data alive.
    m_Buffers.erase(buffer);
}

bool VirtualSystem::SetSampleBuffer(Sample sample, Buffer buffer) {
    Record("SetSampleBuffer()");
    VSample* s = Find(sample);
    if (s == nullptr) return false;
    auto it = m_Buffers.find(buffer);
    // An unknown buffer detaches what the sample had, so it ends with nothing to play.
    Attach(s, it != m_Buffers.end() ? it->second : nullptr);
    return s->state.hasData;
}

Stream VirtualSystem::OpenStream(Driver driver, const char* name, int32_t memory) {
    Record("OpenStream(%s,%d)", name != nullptr ? name : "", memory);
    StreamWindow window;
    // The driver and the null check come before the parse, and a failure of the three gives the
    // same error text.
    if (Find(driver) == nullptr || name == nullptr || !ParseStreamName(name, &window)) {
        m_LastError = "bad stream name";
        return nullptr;
    }
    // The decoder lives only for this call, and closing it does not close the descriptor, which
    // stays the caller's.
    std::unique_ptr<StreamDecoder> decoder = StreamDecoder::Open(window, &m_LastError);
    if (!decoder) return nullptr;
    int64_t frames = decoder->Frames();
    // Frames() is 0 when the count is unknown, so the stream is decoded to its end in pieces of
    // 4096 frames to count them.
    if (frames <= 0) {
        std::vector<int16_t> chunk(4096 * size_t(decoder->Channels()));
        while (size_t got = decoder->Read(chunk.data(), 4096)) frames += int64_t(got);
    }
    auto sample = std::make_unique<VSample>();
    sample->state.hasData = frames > 0;
    // Rounds up as Pcm::DurationMs does: 22051 frames at 22050 Hz give 1001 ms. An opened decoder
    // has a rate of at least 1000, so the division is sound.
    sample->state.durationMs = uint32_t((frames * 1000 + decoder->Rate() - 1) / decoder->Rate());
    sample->state.rate = decoder->Rate();
    auto stream = std::make_unique<VStream>();
    // The two objects refer to each other, so both addresses are taken before either is moved into
    // its map.
    stream->sample = reinterpret_cast<Sample>(sample.get());
    sample->stream = stream.get();
    Stream handle = reinterpret_cast<Stream>(stream.get());
    m_Samples[stream->sample] = std::move(sample);
    m_Streams[handle] = std::move(stream);
    return handle;
}

Sample VirtualSystem::StreamSampleHandle(Stream stream) {
    VStream* s = Find(stream);
    return s != nullptr ? s->sample : nullptr;
}

void VirtualSystem::SetSampleLoopCount(Sample sample, int32_t count) {
    Record("SetSampleLoopCount(%d)", count);
    // A negative count plays once and 0 plays endlessly. On a playing sample the new count applies
    // to all the time played since its start.
    if (VSample* s = Find(sample)) s->state.loopCount = count < 0 ? 1 : count;
}

void VirtualSystem::SetStreamLoopCount(Stream stream, int32_t count) {
    Record("SetStreamLoopCount(%d)", count);
    // Goes through the sample's own setter, so one call leaves two records.
    if (VStream* s = Find(stream)) SetSampleLoopCount(s->sample, count);
}

void VirtualSystem::StartSample(Sample sample) {
    Record("StartSample()");
    if (VSample* s = Find(sample)) Start(s);
}

void VirtualSystem::StartStream(Stream stream) {
    Record("StartStream()");
    if (VStream* s = Find(stream)) Start(Find(s->sample));
}

void VirtualSystem::StopSample(Sample sample) {
    Record("StopSample()");
    VSample* s = Find(sample);
    if (s == nullptr) return;
    // Settling first makes a sample whose time has already passed finished rather than stopped, so
    // ResumeSample cannot revive it.
    Settle(s);
    if (s->status != SMP_PLAYING) return;
    // Banks the run. A 200 ms sample started at 1000 and stopped at 1100 has 100 ms banked;
    // resumed at 1600, it finishes at 1700.
    s->playedMs += uint32_t(MsCount() - s->startMs);
    s->status = SMP_STOPPED;
}

void VirtualSystem::ResumeSample(Sample sample) {
    Record("ResumeSample()");
    VSample* s = Find(sample);
    // Only a stopped sample resumes; a finished or playing one is left as it is.
    if (s == nullptr || s->status != SMP_STOPPED) return;
    s->startMs = MsCount();
    s->status = SMP_PLAYING;
}

// Pausing works like StopSample and unpausing like ResumeSample. Repeating either one changes
// nothing, so the played time is not banked twice.
void VirtualSystem::PauseStream(Stream stream, int onOff) {
    Record("PauseStream(%d)", onOff);
    VStream* s = Find(stream);
    if (s == nullptr) return;
    VSample* sample = Find(s->sample);
    Settle(sample);
    if (onOff != 0 && sample->status == SMP_PLAYING) {
        sample->playedMs += uint32_t(MsCount() - sample->startMs);
        sample->status = SMP_STOPPED;
    } else if (onOff == 0 && sample->status == SMP_STOPPED) {
        sample->startMs = MsCount();
        sample->status = SMP_PLAYING;
    }
}

uint32_t VirtualSystem::SampleStatus(Sample sample) {
    VSample* s = Find(sample);
    if (s == nullptr) return SMP_FREE;
    // The stored status can lag behind the clock, so it is brought up to date before it is
    // returned.
    Settle(s);
    return s->status;
}

uint32_t VirtualSystem::StreamStatus(Stream stream) {
    VStream* s = Find(stream);
    return s != nullptr ? SampleStatus(s->sample) : SMP_FREE;
}

void VirtualSystem::SampleVolumePan(Sample sample, float* volume, float* pan) {
    VSample* s = Find(sample);
    // Either output may be null. An unknown sample reads as volume 0 and pan 0.5.
    if (volume != nullptr) *volume = s != nullptr ? s->state.volume : 0.0f;
    if (pan != nullptr) *pan = s != nullptr ? s->state.pan : 0.5f;
}

void VirtualSystem::SetSampleVolumePan(Sample sample, float volume, float pan) {
    Record("SetSampleVolumePan(%g,%g)", volume, pan);
    if (VSample* s = Find(sample)) s->state.volume = volume, s->state.pan = pan;
}

int32_t VirtualSystem::SamplePlaybackRate(Sample sample) {
    VSample* s = Find(sample);
    return s != nullptr ? s->state.rate : 0;
}

void VirtualSystem::SetSamplePlaybackRate(Sample sample, int32_t rate) {
    Record("SetSamplePlaybackRate(%d)", rate);
    // Only stored for reading back: Settle goes by durationMs, so a new rate does not change when
    // the sample finishes.
    if (VSample* s = Find(sample)) s->state.rate = rate;
}

void VirtualSystem::ReleaseSampleHandle(Sample sample) {
    Record("ReleaseSampleHandle()");
    VSample* s = Find(sample);
    if (s != nullptr && s->stream == nullptr) m_Samples.erase(sample);
}

void VirtualSystem::CloseStream(Stream stream) {
    Record("CloseStream()");
    VStream* s = Find(stream);
    if (s == nullptr) return;
    // The sample goes first because its handle is read from the stream entry, which the next line
    // destroys.
    m_Samples.erase(s->sample);
    m_Streams.erase(stream);
}

uint32_t VirtualSystem::MsCount() {
    // Without a clock of its own the system reads the shared one.
    return (m_Clock != nullptr ? *m_Clock : Platform::Clock::Get()).TimeGetTime();
}

void VirtualSystem::SetSample3DPosition(Sample sample, float x, float y, float z) {
    Record("SetSample3DPosition(%g,%g,%g)", x, y, z);
    if (VSample* s = Find(sample)) s->state.position[0] = x, s->state.position[1] = y, s->state.position[2] = z;
}

void VirtualSystem::RegisterFalloffFunctionCallback(Sample sample, FalloffFn falloff) {
    Record("RegisterFalloffFunctionCallback()");
    // Kept for StateOf to show; nothing here calls it.
    if (VSample* s = Find(sample)) s->state.falloff = falloff;
}

void VirtualSystem::SetSample3DDistances(Sample sample, float maxDistance, float minDistance, int autoUpdate) {
    Record("SetSample3DDistances(%g,%g,%d)", maxDistance, minDistance, autoUpdate);
    // The largest distance comes first in the arguments, and autoUpdate is only recorded.
    if (VSample* s = Find(sample)) s->state.maxDistance = maxDistance, s->state.minDistance = minDistance;
}

}  // namespace Platform::Audio
