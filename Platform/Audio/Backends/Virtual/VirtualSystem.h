#pragma once
// The virtual sound system: plays nothing, records every call, and runs on a
// clock the test controls.  A sample or stream has the length of its decoded
// data; started, it plays (status 4) until the clock passes its length times
// its loop count, then it is finished (status 2); endless loops play on.
// Driver opening can be made to fail for chosen speaker layout codes.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/DecodedSounds.h"

namespace Platform::Audio {

class VirtualSystem final : public ISystem {
public:
    explicit VirtualSystem(Platform::Clock* clock);
    ~VirtualSystem() override;

    // Test controls.
    void FailDriverFor(int speakerCode) { m_FailingCodes.insert(speakerCode); }
    void ClearDriverFailures() { m_FailingCodes.clear(); }
    const std::vector<std::string>& Calls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    // Calls recorded whose text starts with `prefix`.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    struct SampleState {
        uint32_t durationMs = 0;
        int32_t loopCount = 1;
        float volume = 1.0f, pan = 0.5f;
        int32_t rate = 22050;
        float position[3] = {0, 0, 0};
        float minDistance = 1.0f, maxDistance = 1.0e9f;
        FalloffFn falloff = nullptr;
        bool hasData = false;
    };
    // The state of a live sample (null for an unknown handle).
    const SampleState* StateOf(Sample sample) const;
    struct ListenerState {
        float position[3] = {0, 0, 0};
        float face[3] = {0, 0, 1};
        float up[3] = {0, 1, 0};
        int speakerCode = 0;
    };
    const ListenerState* ListenerOf(Driver driver) const;
    size_t LiveSamples() const { return m_Samples.size(); }
    size_t LiveStreams() const { return m_Streams.size(); }
    size_t OpenDrivers() const { return m_Drivers.size(); }
    size_t LiveBuffers() const { return m_Buffers.size(); }
    // Every decode of a sample's data, and the values those still held take.
    const DecodedSounds& Decoded() const { return m_Decoded; }
    void SetDecodeBudget(size_t values) { m_Decoded.SetBudget(values); }

    void SetRedistDirectory(const char* directory) override;
    bool Startup() override;
    Driver OpenDigitalDriver(uint32_t rate, int bits, int speakerCode, uint32_t flags) override;
    const char* LastError() override;
    void CloseDigitalDriver(Driver driver) override;
    void Shutdown() override;
    void SetListener3DOrientation(Driver driver, float fx, float fy, float fz, float ux, float uy,
                                  float uz) override;
    void SetListener3DPosition(Driver driver, float x, float y, float z) override;
    Sample AllocateSampleHandle(Driver driver) override;
    bool SetSampleFile(Sample sample, const void* fileImage, size_t size) override;
    Buffer CreateBuffer(const void* fileImage, size_t size) override;
    void ReleaseBuffer(Buffer buffer) override;
    bool SetSampleBuffer(Sample sample, Buffer buffer) override;
    Stream OpenStream(Driver driver, const char* name, int32_t memory) override;
    Sample StreamSampleHandle(Stream stream) override;
    void SetSampleLoopCount(Sample sample, int32_t count) override;
    void SetStreamLoopCount(Stream stream, int32_t count) override;
    void StartSample(Sample sample) override;
    void StartStream(Stream stream) override;
    void StopSample(Sample sample) override;
    void ResumeSample(Sample sample) override;
    void PauseStream(Stream stream, int onOff) override;
    uint32_t SampleStatus(Sample sample) override;
    uint32_t StreamStatus(Stream stream) override;
    void SampleVolumePan(Sample sample, float* volume, float* pan) override;
    void SetSampleVolumePan(Sample sample, float volume, float pan) override;
    int32_t SamplePlaybackRate(Sample sample) override;
    void SetSamplePlaybackRate(Sample sample, int32_t rate) override;
    void ReleaseSampleHandle(Sample sample) override;
    void CloseStream(Stream stream) override;
    uint32_t MsCount() override;
    void SetSample3DPosition(Sample sample, float x, float y, float z) override;
    void RegisterFalloffFunctionCallback(Sample sample, FalloffFn falloff) override;
    void SetSample3DDistances(Sample sample, float maxDistance, float minDistance, int autoUpdate) override;

    struct VSample;
    struct VStream;
    struct VDriver;

private:
    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    VSample* Find(Sample sample);
    VStream* Find(Stream stream);
    VDriver* Find(Driver driver);
    void Settle(VSample* sample);
    void Start(VSample* sample);
    // The sample plays `pcm` (null: nothing).
    void Attach(VSample* sample, std::shared_ptr<const Pcm> pcm);

    Platform::Clock* m_Clock;
    std::set<int> m_FailingCodes;
    std::vector<std::string> m_Calls;
    std::string m_LastError;
    std::map<Driver, std::unique_ptr<VDriver>> m_Drivers;
    std::map<Sample, std::unique_ptr<VSample>> m_Samples;
    std::map<Stream, std::unique_ptr<VStream>> m_Streams;
    std::map<Buffer, std::shared_ptr<const Pcm>> m_Buffers;
    uintptr_t m_LastBuffer = 0;
    DecodedSounds m_Decoded;
};

}  // namespace Platform::Audio
