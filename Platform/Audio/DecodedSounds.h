#pragma once
// Sounds decoded whole for samples, shared by every sample that plays them:
// each file image is decoded once by whoever keeps it, and its samples hold
// the same data.  A budget of values covers every decode still held, so a
// few long sounds cannot together take more memory than that; a decode that
// would pass what is left is refused with a reason.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Audio/Decode.h"

namespace Platform::Audio {

// The values all decodes held at one time may take together: 256 MiB.
constexpr size_t kDecodeBudget = size_t(128) << 20;

class DecodedSounds {
public:
    explicit DecodedSounds(size_t budget = kDecodeBudget);

    // The image decoded, or null with a reason in `error`.  The budget
    // counts the decode until its last holder lets it go.
    std::shared_ptr<const Pcm> Decode(const void* data, size_t size, std::string* error);

    // Values the decodes still held take.
    size_t ValuesHeld() const { return m_Budget->held; }
    // Decodes made so far (refused ones too).
    size_t Decodes() const { return m_Decodes; }
    void SetBudget(size_t values) { m_Budget->budget = values; }

private:
    struct SBudget {
        size_t budget;
        size_t held = 0;
    };
    // Shared with the decodes, which may outlive this object.
    std::shared_ptr<SBudget> m_Budget;
    size_t m_Decodes = 0;
};

}  // namespace Platform::Audio
