#pragma once
// The sound system: one method per operation the sound library calls, in the
// order the library meets them.  Two backends: a virtual one on a
// controllable clock for tests and silent runs (Backends/Virtual), and one on
// OpenAL Soft (Backends/OpenAL, its own target).
//
// Conventions every backend keeps:
// - Volumes and pans are floats 0..1 (pan 0 left, 0.5 centre, 1 right);
//   times are milliseconds.
// - 3D space is left-handed with y up, as the library passes (x, height, y).
// - Sample status: 2 finished (also a fresh handle), 4 playing, 8 stopped.
// - Loop counts: 1 plays once, 0 loops endlessly, n plays n times.
// - A stream is opened by a name of four backslashes, "<fd>,<length>,<offset>"
//   and the resource's four-character extension (StreamName.h): the backend
//   reads that window of the open file.
// - Sample files and streams are outside input: data that does not decode
//   is refused with a reason in LastError() and plays nothing.
// - A sound file is decoded once into a buffer that any number of samples
//   play; the decoded buffers held at one time share one budget
//   (DecodedSounds.h).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {
class Clock;
}

namespace Platform::Audio {

using Driver = struct DriverTag*;
using Sample = struct SampleTag*;
using Stream = struct StreamTag*;
using Buffer = struct BufferTag*;
using FalloffFn = float (*)(Sample, float distance, float rolloff, float minDistance, float maxDistance);

enum Status : uint32_t { SMP_FREE = 1, SMP_DONE = 2, SMP_PLAYING = 4, SMP_STOPPED = 8 };

class ISystem {
public:
    virtual ~ISystem() = default;

    virtual void SetRedistDirectory(const char* directory) = 0;
    virtual bool Startup() = 0;
    // A driver handle, or null (LastError says why).
    virtual Driver OpenDigitalDriver(uint32_t rate, int bits, int speakerCode, uint32_t flags) = 0;
    // Empty when the last driver opened cleanly.
    virtual const char* LastError() = 0;
    virtual void CloseDigitalDriver(Driver driver) = 0;
    virtual void Shutdown() = 0;

    virtual void SetListener3DOrientation(Driver driver, float fx, float fy, float fz, float ux, float uy,
                                          float uz) = 0;
    virtual void SetListener3DPosition(Driver driver, float x, float y, float z) = 0;

    virtual Sample AllocateSampleHandle(Driver driver) = 0;
    // The whole file image of `size` bytes (the size is passed, never taken
    // from the file's own header); false, with a reason in LastError, when it
    // does not decode: the sample then plays nothing.  Decoded at once, for
    // this sample alone.
    virtual bool SetSampleFile(Sample sample, const void* fileImage, size_t size) = 0;
    // The file image decoded once, for any number of samples: null, with a
    // reason in LastError, when it does not decode or passes the budget.
    virtual Buffer CreateBuffer(const void* fileImage, size_t size) = 0;
    // Lets the buffer go; samples playing it keep it until they play
    // something else or are released.
    virtual void ReleaseBuffer(Buffer buffer) = 0;
    // The sample plays the buffer from now on (false, and nothing to play,
    // for an unknown buffer).
    virtual bool SetSampleBuffer(Sample sample, Buffer buffer) = 0;
    virtual Stream OpenStream(Driver driver, const char* name, int32_t memory) = 0;
    virtual Sample StreamSampleHandle(Stream stream) = 0;

    virtual void SetSampleLoopCount(Sample sample, int32_t count) = 0;
    virtual void SetStreamLoopCount(Stream stream, int32_t count) = 0;
    virtual void StartSample(Sample sample) = 0;
    virtual void StartStream(Stream stream) = 0;
    virtual void StopSample(Sample sample) = 0;
    virtual void ResumeSample(Sample sample) = 0;
    virtual void PauseStream(Stream stream, int onOff) = 0;
    virtual uint32_t SampleStatus(Sample sample) = 0;
    virtual uint32_t StreamStatus(Stream stream) = 0;

    virtual void SampleVolumePan(Sample sample, float* volume, float* pan) = 0;
    virtual void SetSampleVolumePan(Sample sample, float volume, float pan) = 0;
    virtual int32_t SamplePlaybackRate(Sample sample) = 0;
    virtual void SetSamplePlaybackRate(Sample sample, int32_t rate) = 0;

    virtual void ReleaseSampleHandle(Sample sample) = 0;
    virtual void CloseStream(Stream stream) = 0;
    virtual uint32_t MsCount() = 0;

    virtual void SetSample3DPosition(Sample sample, float x, float y, float z) = 0;
    virtual void RegisterFalloffFunctionCallback(Sample sample, FalloffFn falloff) = 0;
    virtual void SetSample3DDistances(Sample sample, float maxDistance, float minDistance, int autoUpdate) = 0;
};

// The installed system; without one, a silent virtual system on the
// installed clock is installed first.
ISystem& Get();
// Installs `system` (null: none; the next Get makes a virtual one).
void Install(std::unique_ptr<ISystem> system);

// Reads `clock`, or the installed clock at every call when null.
std::unique_ptr<ISystem> CreateVirtual(Platform::Clock* clock = nullptr);

// Linked only with tw_platform_audio_openal.
std::unique_ptr<ISystem> CreateOpenAL();
// Renders into memory instead of a device (ALC_SOFT_loopback): every driver
// it opens is a loopback device of `sampleRate` Hz stereo float, rendered by
// RenderLoopback.  Needs no sound card.
std::unique_ptr<ISystem> CreateOpenALLoopback(uint32_t sampleRate);
// Renders `frames` stereo frames (interleaved left, right) of a loopback
// driver; false for a driver that is not a loopback driver.  Streams are
// refilled between pieces of 50 ms, as a frame loop would, unless
// `refillStreams` is false: then they play what they have queued, as on a
// device while the program's frames have stopped.
bool RenderLoopback(ISystem& system, Driver driver, float* out, int frames, bool refillStreams = true);
// The real system when a default output device opens, else a virtual one
// on the system clock, which plays nothing (`opened` says which).
std::unique_ptr<ISystem> CreateDefault(bool* opened = nullptr);

// Installs a system for the life of the object and restores none after.
class ScopedSystem {
public:
    explicit ScopedSystem(std::unique_ptr<ISystem> system) { Install(std::move(system)); }
    ~ScopedSystem() { Install(nullptr); }
    ScopedSystem(const ScopedSystem&) = delete;
    ScopedSystem& operator=(const ScopedSystem&) = delete;
};

}  // namespace Platform::Audio
