// The sound system on OpenAL Soft.  A driver is a device with one context; a
// sample is a source playing one buffer; a stream is a source with four
// queued buffers of 250 ms, refilled whenever the stream's status is asked
// (the library asks every frame) and between the pieces a loopback device
// renders.  A decoded sound is handed to each device once, as one OpenAL
// buffer that all its samples on that device play.
//
// Stereo: OpenAL plays a stereo buffer as it is, left and right, wherever
// the source stands.  With the source spatialisation extension a stereo
// sample or stream is placed like a mono one (mixed down at its place)
// once it is panned off the centre or placed in 3D, and at the centre of a
// 2D pan keeps its two sides; without the extension stereo is mixed down to
// mono on load.
//
// Space: the library's space is left-handed with y up; OpenAL's is
// right-handed, so z is negated for positions and directions.  3D samples
// use no OpenAL distance model: their gain is volume × the registered
// falloff function (1 inside the minimum distance, clamped to 0..1), worked
// out again whenever the sample or the listener moves.  2D samples are
// placed on the unit circle around the listener by their pan.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/Decode.h"
#include "Platform/Audio/DecodedSounds.h"
#include "Platform/Audio/StreamName.h"
#include "Platform/Common/Clock.h"
#include "Platform/Common/Log.h"

namespace Platform::Audio {

namespace {

constexpr int kStreamBuffers = 4;
// Four pieces of 250 ms hold one second of sound, which is about how long a stream plays on when
// nobody asks its status or renders its device.
constexpr int kStreamChunkMs = 250;
// StartSample puts a finite loop count into the source's queue as that many entries, so this cap
// bounds the queue's length.
constexpr int kMaxQueuedLoops = 64;

struct ALStream;
struct ALDriver;

// A source and the settings the library gave it. `driver` never changes after NewSource. With
// `stream` set, the stream owns the sample: the start, stop, resume and status calls are passed on
// to it, and `pcm` and `buffer` stay empty because the sound comes from the stream's own buffers.
struct ALSample {
    ALDriver* driver = nullptr;
    ALuint source = 0;
    std::shared_ptr<const Pcm> pcm;  // the decoded sound it plays
    ALuint buffer = 0;               // the device's buffer of that sound
    bool hasData = false;
    // The rate the sound was recorded at, which is pitch 1. The default is not zero, so a playback
    // rate can be set before the sample has any data without dividing by zero.
    int nativeRate = 22050;
    int32_t rate = 22050;
    int32_t loopCount = 1;
    float volume = 1.0f, pan = 0.5f;
    // Set by the first SetSample3DPosition and not cleared again, not even when the sample gets
    // another sound; from then on a pan no longer moves the source.
    bool is3D = false;
    int channels = 1;
    float position[3] = {0, 0, 0};
    FalloffFn falloff = nullptr;
    float minDistance = 1.0f, maxDistance = 1.0e9f;
    ALStream* stream = nullptr;
};

// A decoder feeding a source's queue. The four buffers go round: Pump takes a played one off the
// queue and Fill puts it back with new sound. A buffer that finds no more sound stays off the
// queue but remains in `buffers`, so CloseStream still deletes it.
struct ALStream {
    ALSample* sample = nullptr;
    std::unique_ptr<StreamDecoder> decoder;
    ALuint buffers[kStreamBuffers] = {};
    std::vector<int16_t> chunk;
    int32_t loopsDone = 0;
    bool started = false;
    bool ended = false;   // the decoder gave all it will give
    bool paused = false;
};

// One open device. Its samples are listed here so that a listener move can reach them and closing
// the device can release them.
struct ALDriver {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool spatialize = false;  // AL_SOFT_source_spatialize
    float listener[3] = {0, 0, 0};
    std::set<ALSample*> samples;
    // The device's buffer of each decoded sound its samples play, and how
    // many play it.
    std::map<const Pcm*, std::pair<ALuint, int>> buffers;
};

// A decoded sound handed out by CreateBuffer.
struct ALBuffer {
    // This share keeps the sound decoded while no sample plays it; each sample holds a share of
    // its own, so deleting the handle does not cut off a playing sample.
    std::shared_ptr<const Pcm> pcm;
};

using LoopbackOpenFn = ALCdevice*(ALC_APIENTRY*)(const ALCchar*);
using RenderFn = void(ALC_APIENTRY*)(ALCdevice*, ALCvoid*, ALCsizei);

}  // namespace

// Every handle given out is the object's address cast to the handle type, and every call looks it
// up in the sets below before touching it. Calls that reach OpenAL first make the right driver's
// context current with Use, since OpenAL functions act on the current context.
class OpenALSystem final : public ISystem {
public:
    // A rate of 0 means real output devices; any other rate makes every driver a loopback device
    // of that rate.
    explicit OpenALSystem(uint32_t loopbackRate) : m_LoopbackRate(loopbackRate) {}
    // CloseDigitalDriver removes its driver from m_Drivers, which is what ends this loop.
    ~OpenALSystem() override {
        while (!m_Drivers.empty()) CloseDigitalDriver(reinterpret_cast<Driver>(m_Drivers.begin()->first));
        for (ALBuffer* buffer : m_Buffers) delete buffer;
    }

    void SetRedistDirectory(const char*) override {}
    bool Startup() override { return true; }

    // Opens a device and its context, then sets the state that belongs to that context. On failure
    // nothing stays open and null comes back through Fail. The speaker code serves only for the
    // message, and a loopback device uses its own rate instead of `rate`.
    Driver OpenDigitalDriver(uint32_t rate, int, int speakerCode, uint32_t) override {
        auto driver = std::make_unique<ALDriver>();
        if (m_LoopbackRate != 0) {
            auto open = reinterpret_cast<LoopbackOpenFn>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") || open == nullptr)
                return Fail("OpenAL has no loopback device");
            driver->device = open(nullptr);
            driver->loopback = true;
            // HRTF is turned off so that the rendered sound is plain left and right, without
            // filtering for headphones.
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT, ALC_FREQUENCY, ALCint(m_LoopbackRate),
                                         ALC_HRTF_SOFT, ALC_FALSE, 0};
            if (driver->device != nullptr) driver->context = alcCreateContext(driver->device, attributes);
        } else {
            driver->device = alcOpenDevice(nullptr);
            const ALCint attributes[] = {ALC_FREQUENCY, ALCint(rate), 0};
            if (driver->device != nullptr) driver->context = alcCreateContext(driver->device, attributes);
        }
        // One test covers both failures: without a device no context was tried, so only a device
        // whose context failed is left to close.
        if (driver->context == nullptr) {
            if (driver->device != nullptr) alcCloseDevice(driver->device);
            return Fail("no sound output device for speaker layout " + std::to_string(speakerCode));
        }
        alcMakeContextCurrent(driver->context);
        // The new context is current now, but m_Current may still name another driver. Clearing it
        // makes the next Use switch for certain; otherwise a call for that other driver would skip
        // the switch and act on the new context.
        m_Current = nullptr;
        // ApplyGain works out the fall-off with distance itself; OpenAL's own model would weaken
        // 3D samples a second time.
        alDistanceModel(AL_NONE);
        driver->spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE;
        m_LastError.clear();
        ALDriver* raw = driver.get();
        m_Drivers[raw] = std::move(driver);
        return reinterpret_cast<Driver>(raw);
    }

    // The pointer goes into m_LastError, so it holds only until the next call that changes the
    // message.
    const char* LastError() override { return m_LastError.c_str(); }

    // Releases the driver's streams and samples while its context still exists, then the context,
    // then the device: OpenAL needs the context to delete sources and buffers, and a device is
    // closed only after its contexts are gone.
    void CloseDigitalDriver(Driver handle) override {
        ALDriver* driver = Find(handle);
        if (driver == nullptr) return;
        Use(driver);
        // A copy, because CloseStream and ReleaseSampleHandle erase from driver->samples while
        // this loop runs.
        std::vector<ALSample*> samples(driver->samples.begin(), driver->samples.end());
        for (ALSample* sample : samples) {
            if (sample->stream != nullptr) CloseStream(reinterpret_cast<Stream>(sample->stream));
            else ReleaseSampleHandle(reinterpret_cast<Sample>(sample));
        }
        // A context must not be current when it is destroyed. m_Current is cleared too, so that
        // the next Use for any other driver makes its context current again.
        alcMakeContextCurrent(nullptr);
        m_Current = nullptr;
        alcDestroyContext(driver->context);
        alcCloseDevice(driver->device);
        m_Drivers.erase(driver);
    }

    void Shutdown() override {}

    void SetListener3DOrientation(Driver handle, float fx, float fy, float fz, float ux, float uy,
                                  float uz) override {
        ALDriver* driver = Find(handle);
        if (driver == nullptr) return;
        Use(driver);
        const ALfloat orientation[6] = {fx, fy, -fz, ux, uy, -uz};
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void SetListener3DPosition(Driver handle, float x, float y, float z) override {
        ALDriver* driver = Find(handle);
        if (driver == nullptr) return;
        Use(driver);
        driver->listener[0] = x, driver->listener[1] = y, driver->listener[2] = z;
        alListener3f(AL_POSITION, x, y, -z);
        // The gain of a 3D sample depends on its distance to the listener, so each one is worked
        // out again; 2D samples sit relative to the listener and keep theirs.
        for (ALSample* sample : driver->samples)
            if (sample->is3D) ApplyGain(sample);
    }

    Sample AllocateSampleHandle(Driver handle) override {
        ALDriver* driver = Find(handle);
        if (driver == nullptr) return nullptr;
        ALSample* sample = NewSource(driver);
        return reinterpret_cast<Sample>(sample);
    }

    // A sound that does not decode reaches Attach as null, which also silences whatever the sample
    // played before. A stream's sample is refused, since its source is fed by the stream.
    bool SetSampleFile(Sample handle, const void* image, size_t size) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr || sample->stream != nullptr) return false;
        return Attach(sample, Decode(image, size));
    }

    // Only decodes; no device is touched here. The OpenAL buffer is made when a sample of some
    // device first gets the sound.
    Buffer CreateBuffer(const void* image, size_t size) override {
        std::shared_ptr<const Pcm> pcm = Decode(image, size);
        if (pcm == nullptr) return nullptr;
        auto buffer = new ALBuffer{std::move(pcm)};
        m_Buffers.insert(buffer);
        return reinterpret_cast<Buffer>(buffer);
    }

    void ReleaseBuffer(Buffer handle) override {
        ALBuffer* buffer = Find(handle);
        if (buffer == nullptr) return;
        m_Buffers.erase(buffer);
        delete buffer;
    }

    bool SetSampleBuffer(Sample handle, Buffer bufferHandle) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr || sample->stream != nullptr) return false;
        ALBuffer* buffer = Find(bufferHandle);
        // Attach is still called with null, so an unknown buffer leaves the sample with nothing to
        // play instead of its old sound. The message survives because Attach does not write one
        // for null.
        if (buffer == nullptr) m_LastError = "no such buffer";
        return Attach(sample, buffer != nullptr ? buffer->pcm : nullptr);
    }

    Stream OpenStream(Driver handle, const char* name, int32_t) override {
        ALDriver* driver = Find(handle);
        StreamWindow window;
        if (driver == nullptr || name == nullptr || !ParseStreamName(name, &window)) {
            m_LastError = "bad stream name";
            return nullptr;
        }
        // The decoder is opened before a source is taken, so a refused stream uses up no source.
        std::unique_ptr<StreamDecoder> decoder = StreamDecoder::Open(window, &m_LastError);
        if (!decoder) {
            Platform::Log(Platform::LOG_WARNING, "Sound: stream refused: %s", m_LastError.c_str());
            return nullptr;
        }
        ALSample* sample = NewSource(driver);
        if (sample == nullptr) return nullptr;
        auto stream = new ALStream;
        m_Streams.insert(stream);
        stream->sample = sample;
        // Room for one piece, counted in samples of all channels. At 44100 Hz stereo: 44100 * 250
        // / 1000 = 11025 frames, times 2 channels = 22050 values. Dividing before multiplying by
        // the channels keeps it to whole frames.
        stream->chunk.resize(size_t(decoder->Rate()) * kStreamChunkMs / 1000 * size_t(decoder->Channels()));
        sample->hasData = true;
        sample->nativeRate = sample->rate = decoder->Rate();
        sample->channels = decoder->Channels();
        stream->decoder = std::move(decoder);
        sample->stream = stream;
        alGenBuffers(kStreamBuffers, stream->buffers);
        Spatialize(sample);
        return reinterpret_cast<Stream>(stream);
    }

    // Volume, pan, rate and 3D place of a stream are set through this sample. The handle is valid
    // until CloseStream, which deletes the sample with the stream.
    Sample StreamSampleHandle(Stream stream) override {
        ALStream* s = Find(stream);
        return s != nullptr ? reinterpret_cast<Sample>(s->sample) : nullptr;
    }

    void SetSampleLoopCount(Sample handle, int32_t count) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        // A count of 100 becomes 64. For a sample, a new finite count is queued only at the next
        // StartSample, while switching endless looping on or off reaches the source at once. A
        // stream reads the count in Fill each time its decoder runs out.
        sample->loopCount = std::clamp(count, 0, kMaxQueuedLoops);
        if (sample->stream == nullptr) {
            Use(sample->driver);
            alSourcei(sample->source, AL_LOOPING, sample->loopCount == 0 ? AL_TRUE : AL_FALSE);
        }
    }

    void SetStreamLoopCount(Stream stream, int32_t count) override {
        if (ALStream* s = Find(stream)) SetSampleLoopCount(reinterpret_cast<Sample>(s->sample), count);
    }

    // Plays from the beginning, even when the sample is playing or paused. Endless looping
    // attaches the buffer directly and lets OpenAL repeat it; a finite count of 3 queues the same
    // buffer three times, so the source stops by itself after the third pass.
    void StartSample(Sample handle) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        if (sample->stream != nullptr) return StartStream(reinterpret_cast<Stream>(sample->stream));
        if (!sample->hasData) return;
        Use(sample->driver);
        alSourceStop(sample->source);
        // Empties what the last start left, queue or single buffer. OpenAL allows this only on a
        // source that is not playing or paused, hence the stop before it.
        alSourcei(sample->source, AL_BUFFER, 0);
        if (sample->loopCount == 0) {
            alSourcei(sample->source, AL_BUFFER, ALint(sample->buffer));
            alSourcei(sample->source, AL_LOOPING, AL_TRUE);
        } else {
            // With looping on, OpenAL would repeat the whole queue and never finish.
            alSourcei(sample->source, AL_LOOPING, AL_FALSE);
            std::vector<ALuint> queue(size_t(sample->loopCount), sample->buffer);
            alSourceQueueBuffers(sample->source, ALsizei(queue.size()), queue.data());
        }
        alSourcePlay(sample->source);
    }

    // Starts again from the beginning: empties the queue, rewinds the decoder, clears the loop and
    // end marks and fills the buffers before playing. Looping at the source stays off, since it
    // would repeat the queued pieces; Fill repeats the stream by rewinding the decoder.
    void StartStream(Stream handle) override {
        ALStream* stream = Find(handle);
        if (stream == nullptr) return;
        ALSample* sample = stream->sample;
        Use(sample->driver);
        alSourceStop(sample->source);
        alSourcei(sample->source, AL_BUFFER, 0);
        alSourcei(sample->source, AL_LOOPING, AL_FALSE);
        stream->decoder->Rewind();
        stream->loopsDone = 0;
        stream->ended = false;
        stream->paused = false;
        stream->started = true;
        for (ALuint buffer : stream->buffers)
            if (!Fill(stream, buffer)) break;
        alSourcePlay(sample->source);
    }

    // Pauses instead of stopping, so that ResumeSample goes on from the same place.
    void StopSample(Sample handle) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        if (sample->stream != nullptr) return PauseStream(reinterpret_cast<Stream>(sample->stream), 1);
        Use(sample->driver);
        if (SourceState(sample) == AL_PLAYING) alSourcePause(sample->source);
    }

    void ResumeSample(Sample handle) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        if (sample->stream != nullptr) return PauseStream(reinterpret_cast<Stream>(sample->stream), 0);
        Use(sample->driver);
        // Only a paused source is resumed: playing a stopped one would start it from its
        // beginning.
        if (SourceState(sample) == AL_PAUSED) alSourcePlay(sample->source);
    }

    void PauseStream(Stream handle, int onOff) override {
        ALStream* stream = Find(handle);
        if (stream == nullptr || !stream->started) return;
        Use(stream->sample->driver);
        // StreamStatus is asked first so that a stream that has already finished is not marked
        // paused; it would then report stopped instead of done. Asking also tops up the queue just
        // before the pause.
        if (onOff != 0 && !stream->paused && StreamStatus(handle) == SMP_PLAYING) {
            stream->paused = true;
            alSourcePause(stream->sample->source);
        } else if (onOff == 0 && stream->paused) {
            stream->paused = false;
            alSourcePlay(stream->sample->source);
        }
    }

    // Paused reads as stopped. A source that never started and one that played to its end both
    // read as done, as does a sample without data; an unknown handle reads as free.
    uint32_t SampleStatus(Sample handle) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return SMP_FREE;
        if (sample->stream != nullptr) return StreamStatus(reinterpret_cast<Stream>(sample->stream));
        if (!sample->hasData) return SMP_DONE;
        Use(sample->driver);
        switch (SourceState(sample)) {
            case AL_PLAYING: return SMP_PLAYING;
            case AL_PAUSED: return SMP_STOPPED;
            default: return SMP_DONE;
        }
    }

    uint32_t StreamStatus(Stream handle) override {
        ALStream* stream = Find(handle);
        if (stream == nullptr) return SMP_FREE;
        if (!stream->started) return SMP_DONE;
        // Returns before Pump, which would take the paused source for one that ran dry and start
        // it again.
        if (stream->paused) return SMP_STOPPED;
        Pump(stream);
        ALint queued = 0;
        alGetSourcei(stream->sample->source, AL_BUFFERS_QUEUED, &queued);
        // Pieces still queued count as playing even if the source is not. Done is reported once
        // the decoder has ended, Pump has taken the last played piece off and the source has
        // stopped.
        return SourceState(stream->sample) == AL_PLAYING || queued > 0 ? SMP_PLAYING : SMP_DONE;
    }

    void SampleVolumePan(Sample handle, float* volume, float* pan) override {
        ALSample* sample = Find(handle);
        if (volume != nullptr) *volume = sample != nullptr ? sample->volume : 0.0f;
        if (pan != nullptr) *pan = sample != nullptr ? sample->pan : 0.5f;
    }

    void SetSampleVolumePan(Sample handle, float volume, float pan) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        sample->volume = std::clamp(volume, 0.0f, 1.0f);
        sample->pan = std::clamp(pan, 0.0f, 1.0f);
        Use(sample->driver);
        if (!sample->is3D) {
            // The pan becomes an angle from -90 to 90 degrees. Pan 0 gives the point (-1, 0, 0) at
            // the left, 0.5 gives (0, 0, -1) straight ahead and 1 gives (1, 0, 0) at the right.
            // The distance is 1 throughout, and the source is relative to the listener, so
            // listener moves do not matter.
            const float angle = (sample->pan - 0.5f) * float(M_PI);
            alSource3f(sample->source, AL_POSITION, std::sin(angle), 0.0f, -std::cos(angle));
        }
        Spatialize(sample);
        ApplyGain(sample);
    }

    int32_t SamplePlaybackRate(Sample handle) override {
        ALSample* sample = Find(handle);
        return sample != nullptr ? sample->rate : 0;
    }

    void SetSamplePlaybackRate(Sample handle, int32_t rate) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        sample->rate = std::clamp(rate, 1, 384000);
        Use(sample->driver);
        // A 22050 Hz sound set to 44100 gets pitch 2, twice as fast and an octave higher. When the
        // pitch is clamped, SamplePlaybackRate still returns the rate that was asked for.
        alSourcef(sample->source, AL_PITCH, std::clamp(float(sample->rate) / float(sample->nativeRate), 0.01f, 10.0f));
    }

    void ReleaseSampleHandle(Sample handle) override {
        ALSample* sample = Find(handle);
        // A stream's sample belongs to its stream; releasing it here would leave the stream
        // pointing at a deleted sample. CloseStream releases both.
        if (sample == nullptr || sample->stream != nullptr) return;
        DeleteSource(sample);
    }

    void CloseStream(Stream handle) override {
        ALStream* stream = Find(handle);
        if (stream == nullptr) return;
        ALSample* sample = stream->sample;
        Use(sample->driver);
        alSourceStop(sample->source);
        // Takes the pieces off the queue first, because OpenAL refuses to delete a buffer that a
        // source still holds.
        alSourcei(sample->source, AL_BUFFER, 0);
        alDeleteBuffers(kStreamBuffers, stream->buffers);
        m_Streams.erase(stream);
        delete stream;
        // The stream is gone, so the sample must not point to it any more; DeleteSource then
        // releases it like any other.
        sample->stream = nullptr;
        DeleteSource(sample);
    }

    uint32_t MsCount() override { return Platform::Clock::Get().TimeGetTime(); }

    void SetSample3DPosition(Sample handle, float x, float y, float z) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        Use(sample->driver);
        sample->is3D = true;
        sample->position[0] = x, sample->position[1] = y, sample->position[2] = z;
        // New sources are relative to the listener for 2D panning; a 3D place is a point in the
        // world, so that is switched off here.
        alSourcei(sample->source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(sample->source, AL_POSITION, x, y, -z);
        Spatialize(sample);
        ApplyGain(sample);
    }

    void RegisterFalloffFunctionCallback(Sample handle, FalloffFn falloff) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        sample->falloff = falloff;
        Use(sample->driver);
        ApplyGain(sample);
    }

    void SetSample3DDistances(Sample handle, float maxDistance, float minDistance, int) override {
        ALSample* sample = Find(handle);
        if (sample == nullptr) return;
        sample->maxDistance = maxDistance;
        sample->minDistance = minDistance;
        Use(sample->driver);
        ApplyGain(sample);
    }

    // Advances the loopback device by `frames`, its only source of time: nothing plays between
    // calls. `out` must have room for two floats per frame.
    bool Render(Driver handle, float* out, int frames, bool refillStreams) {
        ALDriver* driver = Find(handle);
        if (driver == nullptr || !driver->loopback || frames < 0) return false;
        auto render = reinterpret_cast<RenderFn>(alcGetProcAddress(driver->device, "alcRenderSamplesSOFT"));
        if (render == nullptr) return false;
        // In pieces of at most 50 ms, refilling the streams in between, as a
        // frame loop would.
        const int piece = int(m_LoopbackRate / 20);
        for (int done = 0; done < frames;) {
            const int count = std::min(piece, frames - done);
            // A paused stream is left out, since Pump would start its source again.
            for (ALSample* sample : driver->samples)
                if (refillStreams && sample->stream != nullptr && !sample->stream->paused) Pump(sample->stream);
            render(driver->device, out + size_t(done) * 2, count);
            done += count;
        }
        return true;
    }

private:
    // Notes the reason and returns the null driver, so a caller can return its result directly.
    // Only the first failure is logged, while LastError gets each one.
    Driver Fail(const std::string& reason) {
        m_LastError = reason;
        if (!m_FailureLogged) {
            m_FailureLogged = true;
            Platform::Log(Platform::LOG_WARNING, "Sound: %s; running silent", reason.c_str());
        }
        return nullptr;
    }

    // The Find functions compare the handle's address with the live objects and follow it only
    // after a match, so null and handles already released give null.
    ALDriver* Find(Driver handle) {
        auto it = m_Drivers.find(reinterpret_cast<ALDriver*>(handle));
        return it != m_Drivers.end() ? it->first : nullptr;
    }
    ALSample* Find(Sample handle) {
        auto it = m_Samples.find(reinterpret_cast<ALSample*>(handle));
        return it != m_Samples.end() ? *it : nullptr;
    }
    ALStream* Find(Stream handle) {
        auto it = m_Streams.find(reinterpret_cast<ALStream*>(handle));
        return it != m_Streams.end() ? *it : nullptr;
    }
    ALBuffer* Find(Buffer handle) {
        auto it = m_Buffers.find(reinterpret_cast<ALBuffer*>(handle));
        return it != m_Buffers.end() ? *it : nullptr;
    }

    // Each refusal is logged and its reason left in m_LastError; the null result goes on to the
    // caller.
    std::shared_ptr<const Pcm> Decode(const void* image, size_t size) {
        std::shared_ptr<const Pcm> pcm = m_Decoded.Decode(image, size, &m_LastError);
        if (pcm == nullptr) Platform::Log(Platform::LOG_WARNING, "Sound: sample refused: %s", m_LastError.c_str());
        return pcm;
    }

    // The sample plays `pcm` from now on (null: nothing); false when there
    // is nothing to play.
    bool Attach(ALSample* sample, std::shared_ptr<const Pcm> pcm) {
        // The old sound goes first, whatever comes next, so every failure below leaves the sample
        // silent. On success rate and pitch go back to the new sound's own, while volume, pan,
        // loop count and place are kept. It does not start playing; StartSample does that.
        Use(sample->driver);
        alSourceStop(sample->source);
        alSourcei(sample->source, AL_BUFFER, 0);
        DropBuffer(sample);
        if (pcm == nullptr) return false;
        const ALuint buffer = DeviceBuffer(sample->driver, pcm.get());
        if (buffer == 0) {
            m_LastError = "the sound data could not be handed to OpenAL";
            return false;
        }
        sample->pcm = std::move(pcm);
        sample->buffer = buffer;
        sample->hasData = true;
        sample->channels = sample->pcm->channels;
        sample->nativeRate = sample->rate = sample->pcm->rate;
        alSourcef(sample->source, AL_PITCH, 1.0f);
        Spatialize(sample);
        return true;
    }

    // The device's buffer of a decoded sound, made on its first use (0 when
    // OpenAL refuses the data).
    ALuint DeviceBuffer(ALDriver* driver, const Pcm* pcm) {
        // The map is keyed by the address of the decoded sound. That is sound only because each
        // counted sample holds a share in it: the address cannot be freed and used for another
        // sound while the entry exists.
        auto it = driver->buffers.find(pcm);
        if (it != driver->buffers.end()) {
            ++it->second.second;
            return it->second.first;
        }
        // OpenAL keeps an error until it is read. Clearing it here means the check below sees only
        // errors of this buffer.
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        if (pcm->channels == 2 && !driver->spatialize) {
            // A copy, because the decoded sound is shared with other samples and perhaps with
            // devices that play it in stereo.
            std::vector<int16_t> mono(pcm->samples);
            DownmixToMono(mono.data(), size_t(pcm->Frames()));
            alBufferData(buffer, AL_FORMAT_MONO16, mono.data(), ALsizei(size_t(pcm->Frames()) * sizeof(int16_t)),
                         pcm->rate);
        } else {
            alBufferData(buffer, pcm->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm->samples.data(),
                         ALsizei(pcm->samples.size() * sizeof(int16_t)), pcm->rate);
        }
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        driver->buffers[pcm] = {buffer, 1};
        return buffer;
    }

    // The sample stops playing its buffer (detached from its source first);
    // the device's buffer goes with its last sample.
    void DropBuffer(ALSample* sample) {
        // Cleared before the early return, so a sample without a sound also ends up with nothing
        // to play.
        sample->hasData = false;
        if (sample->pcm == nullptr) return;
        auto it = sample->driver->buffers.find(sample->pcm.get());
        // Two samples playing one sound give a count of 2: the first drop leaves 1 and keeps the
        // buffer, the second reaches 0 and deletes it. Callers must have made this driver's
        // context current.
        if (it != sample->driver->buffers.end() && --it->second.second == 0) {
            alDeleteBuffers(1, &it->second.first);
            sample->driver->buffers.erase(it);
        }
        // Released after the lookup and the erase, which need the sound's address as the key.
        sample->pcm.reset();
        sample->buffer = 0;
    }

    // A stereo source is placed where it stands once it is panned off the
    // centre or placed in 3D; at the centre of a 2D pan it keeps its sides.
    void Spatialize(ALSample* sample) {
        // Mono sources need no switch, as OpenAL places them anyway, and without the extension
        // stereo was already mixed down.
        if (!sample->driver->spatialize || sample->channels != 2) return;
        const bool placed = sample->is3D || sample->pan != 0.5f;
        alSourcei(sample->source, AL_SOURCE_SPATIALIZE_SOFT, placed ? AL_TRUE : AL_FALSE);
    }

    // Makes the driver's context current unless it already is. m_Current must follow every other
    // change of context, or calls reach the wrong device.
    void Use(ALDriver* driver) {
        if (m_Current != driver) {
            alcMakeContextCurrent(driver->context);
            m_Current = driver;
        }
    }

    // Takes a source from OpenAL and enters its sample in both the driver's set and m_Samples;
    // DeleteSource must take it out of both. A device has a limited number of sources, so this can
    // fail with null.
    ALSample* NewSource(ALDriver* driver) {
        Use(driver);
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            m_LastError = "no more sources";
            return nullptr;
        }
        auto sample = new ALSample;
        sample->driver = driver;
        sample->source = source;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // Straight ahead, the same point a centre pan of 0.5 gives.
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
        driver->samples.insert(sample);
        m_Samples.insert(sample);
        return sample;
    }

    void DeleteSource(ALSample* sample) {
        Use(sample->driver);
        alSourceStop(sample->source);
        alSourcei(sample->source, AL_BUFFER, 0);
        // The source goes before DropBuffer, which may delete the buffer: OpenAL refuses that
        // while a source is attached to it.
        alDeleteSources(1, &sample->source);
        DropBuffer(sample);
        sample->driver->samples.erase(sample);
        m_Samples.erase(sample);
        delete sample;
    }

    ALint SourceState(ALSample* sample) {
        ALint state = AL_INITIAL;
        alGetSourcei(sample->source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Sets the source's gain from volume and distance. Without a falloff function the factor is
    // minimum distance / distance: volume 0.8, minimum 10 and distance 40 give 0.8 * 0.25 = 0.2.
    // Called after every change of volume, place, distances, falloff or listener position, since
    // OpenAL does not work it out itself.
    void ApplyGain(ALSample* sample) {
        float gain = sample->volume;
        if (sample->is3D) {
            const float dx = sample->position[0] - sample->driver->listener[0];
            const float dy = sample->position[1] - sample->driver->listener[1];
            const float dz = sample->position[2] - sample->driver->listener[2];
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            float factor = 1.0f;
            // At or inside the minimum distance the factor stays 1 and the falloff function is not
            // called.
            if (distance > sample->minDistance) {
                factor = sample->falloff != nullptr
                             ? sample->falloff(reinterpret_cast<Sample>(sample), distance, 1.0f, sample->minDistance,
                                               sample->maxDistance)
                             : sample->minDistance / distance;
                // Written as a negated comparison because every comparison with NaN is false;
                // `factor <= 0` would let NaN through to OpenAL.
                if (!(factor > 0.0f)) factor = 0.0f;  // also NaN
                factor = std::min(factor, 1.0f);
            }
            gain *= factor;
        }
        alSourcef(sample->source, AL_GAIN, gain);
    }

    // Decodes the next piece into `buffer` and queues it; false at the end.
    bool Fill(ALStream* stream, ALuint buffer) {
        if (stream->ended) return false;
        StreamDecoder& decoder = *stream->decoder;
        const size_t frames = stream->chunk.size() / size_t(decoder.Channels());
        size_t got = decoder.Read(stream->chunk.data(), frames);
        // No frames means one pass is over. With a loop count of 2, the first end makes loopsDone
        // 1 and the decoder rewinds; the second makes it 2 and the stream ends.
        if (got == 0) {
            ++stream->loopsDone;
            const bool again = stream->sample->loopCount == 0 || stream->loopsDone < stream->sample->loopCount;
            if (again && decoder.Rewind()) got = decoder.Read(stream->chunk.data(), frames);
            // Also reached when the decoder rewinds but still gives nothing, so an endless loop
            // over an empty stream ends instead of trying forever.
            if (got == 0) {
                stream->ended = true;
                return false;
            }
        }
        int channels = decoder.Channels();
        if (channels == 2 && !stream->sample->driver->spatialize) {
            DownmixToMono(stream->chunk.data(), got);
            channels = 1;
        }
        // The size comes from the frames really read, so the last piece of a pass may be shorter
        // than the others. OpenAL copies the data, which leaves `chunk` free for the next piece.
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, stream->chunk.data(),
                     ALsizei(got * size_t(channels) * sizeof(int16_t)), decoder.Rate());
        alSourceQueueBuffers(stream->sample->source, 1, &buffer);
        return true;
    }

    // Unqueues played pieces, queues new ones, and restarts a source that
    // ran dry before its stream ended.
    void Pump(ALStream* stream) {
        ALSample* sample = stream->sample;
        Use(sample->driver);
        ALint processed = 0;
        alGetSourcei(sample->source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(sample->source, 1, &buffer);
            // At the end of the stream Fill queues nothing, so the queue shrinks piece by piece
            // until it is empty.
            Fill(stream, buffer);
        }
        ALint queued = 0;
        alGetSourcei(sample->source, AL_BUFFERS_QUEUED, &queued);
        // A source stops when it has played all its pieces before new ones came. The played ones
        // have just been refilled, so playing again carries on with the next piece. A paused
        // source would start here too, so callers leave paused streams out.
        if (queued > 0 && SourceState(sample) != AL_PLAYING) alSourcePlay(sample->source);
    }

    uint32_t m_LoopbackRate;
    std::string m_LastError;
    bool m_FailureLogged = false;
    // The driver whose context is known to be current; null when that is not known, which makes
    // the next Use switch.
    ALDriver* m_Current = nullptr;
    std::map<ALDriver*, std::unique_ptr<ALDriver>> m_Drivers;
    std::set<ALSample*> m_Samples;
    std::set<ALStream*> m_Streams;
    std::set<ALBuffer*> m_Buffers;
    DecodedSounds m_Decoded;
};

std::unique_ptr<ISystem> CreateOpenAL() { return std::make_unique<OpenALSystem>(0); }

std::unique_ptr<ISystem> CreateOpenALLoopback(uint32_t sampleRate) {
    // A rate of 0 would select real devices in OpenALSystem, so it is replaced by 48000 here.
    return std::make_unique<OpenALSystem>(sampleRate != 0 ? sampleRate : 48000);
}

bool RenderLoopback(ISystem& system, Driver driver, float* out, int frames, bool refillStreams) {
    // Any other system, such as the virtual one, gives null here and so false.
    auto* openal = dynamic_cast<OpenALSystem*>(&system);
    return openal != nullptr && openal->Render(driver, out, frames, refillStreams);
}

std::unique_ptr<ISystem> CreateDefault(bool* opened) {
    // Opened only to see whether there is a device and closed again below; OpenDigitalDriver opens
    // its own later and can still fail.
    ALCdevice* device = alcOpenDevice(nullptr);
    if (opened != nullptr) *opened = device != nullptr;
    if (device == nullptr) return CreateVirtual(nullptr);
    alcCloseDevice(device);
    return CreateOpenAL();
}

}  // namespace Platform::Audio
