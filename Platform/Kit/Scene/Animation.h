#pragma once
// Key-frame animations (chunk 0x1B): per hierarchy node a list of keys
// (time, rotation quaternion x y z w, translation), rising in time from 0
// to the animation's duration.  Only the plain scheme 1 (rotation and
// translation, linear) is read; playback is not part of the stand-in yet.

#include <cstdint>
#include <vector>

namespace Platform::Kit {

class Stream;

inline constexpr uint32_t CHUNK_ANIMANIMATION = 0x1B;
inline constexpr uint32_t kAnimSchemeRotationTranslation = 1;
// Limits of the reader.
inline constexpr uint32_t kMaxAnimationNodes = 256;
inline constexpr uint32_t kMaxAnimationBytes = 64u << 20;

struct AnimKey {
    float time = 0.0f;
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float translation[3] = {0.0f, 0.0f, 0.0f};
};

struct AnimNodeKeys {
    std::vector<AnimKey> keys;
};

class Animation {
public:
    Animation() = default;
    // Reads the animation chunk (the stream at its header, or just past it
    // after FindChunk); null with the last error set for bad data.
    static Animation* StreamRead(Stream* stream);
    // A file of the default file system; null when it or the chunk is missing.
    static Animation* Read(const char* path);
    static bool Destroy(Animation* animation);

    // Writes the chunk at the stream's position.
    bool StreamWrite(Stream* stream) const;
    bool Write(const char* path) const;
    // The chunk's bytes, header included.
    std::vector<uint8_t> ToBytes() const;

    float GetDuration() const { return m_Duration; }
    int GetNumNodes() const { return static_cast<int>(m_Nodes.size()); }
    uint32_t GetKeyFrameScheme() const { return m_Scheme; }
    uint32_t GetFlags() const { return m_Flags; }

    void SetDuration(float duration) { m_Duration = duration; }
    std::vector<AnimNodeKeys>& Nodes() { return m_Nodes; }
    const std::vector<AnimNodeKeys>& Nodes() const { return m_Nodes; }

private:
    uint32_t m_Scheme = kAnimSchemeRotationTranslation;
    uint32_t m_Flags = 0;
    float m_Duration = 0.0f;
    std::vector<AnimNodeKeys> m_Nodes;
};

}  // namespace Platform::Kit
