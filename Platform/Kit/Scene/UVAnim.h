#pragma once
// UV-animation dictionaries (chunk 0x2B) and the animation of material
// texture transforms.  A dictionary holds named animations of key frames
// (scale, rotation about (0.5, 0.5), offset); the current dictionary
// resolves a material's UV-animation slots by name when a clump is read.
// Each slot keeps its own time; UVAnimApplyUpdate writes the slots' results
// into the material's base (target 0) or dual (target 1) transform.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {

class Material;
class Stream;

inline constexpr uint32_t CHUNK_UVANIMDICT = 0x2B;
// Limits of the reader.
inline constexpr uint32_t kMaxUVAnimNameBytes = 4096;

struct UVAnimKey {
    float time;
    float scaleU, scaleV;
    float rotation;  // radians
    float offsetU, offsetV;
};

struct UVAnim {
    std::string name;
    float duration = 0.0f;
    std::vector<UVAnimKey> keys;

    // The transform at `time` (keys interpolated linearly, wrapping at the
    // duration) as a 2×2 in right/up plus a translation in pos.
    Matrix Evaluate(float time) const;
};

class UVAnimDictionary {
public:
    // Reads the dictionary chunk (the stream at its header, or just past it
    // after FindChunk); null with the last error set for bad data.
    static UVAnimDictionary* StreamRead(Stream* stream);
    static UVAnimDictionary* Read(const char* path);
    static bool Destroy(UVAnimDictionary* dictionary);
    static void SetCurrent(UVAnimDictionary* dictionary);
    static UVAnimDictionary* GetCurrent();

    const UVAnim* Find(const char* name) const;
    std::shared_ptr<const UVAnim> FindShared(const char* name) const;
    void Add(UVAnim animation);
    const std::vector<std::shared_ptr<const UVAnim>>& Animations() const { return m_Animations; }

private:
    std::vector<std::shared_ptr<const UVAnim>> m_Animations;
};

// Advances every slot of the material by `dt` seconds.
void UVAnimAddAnimTime(Material* material, float dt);
// Writes the slots' transforms into the material's base and dual matrices.
void UVAnimApplyUpdate(Material* material);

namespace Writer {
// The dictionary as a chunk 0x2B.
std::vector<uint8_t> WriteUVAnimDictionary(const UVAnimDictionary& dictionary);
}  // namespace Writer

}  // namespace Platform::Kit
