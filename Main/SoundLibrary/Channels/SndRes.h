#pragma once
// Audio data resources, cached by the sound manager under the upper-cased
// file name: a sample is the whole file, loaded once and decoded once by the
// sound system, the decoded sound shared by every channel that plays it and
// let go with the cache; a stream is only its name (each channel opens the
// file itself).

#include <cstdint>
#include <string>

#include "Platform/Audio/Audio.h"
#include "SoundLibrary/Config/SndFile.h"

class alignas(16) CSndResBase {
public:
    CSndResBase(const std::string& name, uint32_t userValue);
    virtual ~CSndResBase() = default;
    virtual bool IsStream() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool Load() = 0;
    virtual void Unload() = 0;

    const std::string& GetName() const { return m_Name; }
    uint32_t GetUserValue() const { return m_UserValue; }
    const SndBuffer& GetData() const { return m_Data; }

protected:
    std::string m_Name;  // upper-cased
    uint32_t m_UserValue;
    SndBuffer m_Data;
};

class CSndResSample : public CSndResBase {
public:
    using CSndResBase::CSndResBase;
    ~CSndResSample() override;
    bool IsStream() const override { return false; }
    bool IsLoaded() const override { return m_Data != nullptr; }
    bool Load() override;
    // Lets the file and its decoded sound go.
    void Unload() override;
    // The file decoded by the sound system on the first asking, or null when
    // it does not decode (asked once: the sound then plays nothing).
    Platform::Audio::Buffer GetDecoded();

private:
    Platform::Audio::Buffer m_Decoded = nullptr;
    bool m_DecodeAsked = false;
};

class CSndResStream : public CSndResBase {
public:
    using CSndResBase::CSndResBase;
    bool IsStream() const override { return true; }
    bool IsLoaded() const override { return true; }
    bool Load() override { return true; }
    void Unload() override {}
};

// The name upper-cased (ASCII).
std::string SndUpper(const std::string& text);
// True when the file's extension, upper-cased, is ".MP3"; a name without an
// extension gives false.  The handlers choose stream or sample by it.
bool IsStreamFile(const std::string& fileName);
