/*
 * Decodes sounds against a shared budget: a successful decode adds its values to the count held,
 * and the returned pointer's deleter takes them off again.
 */
#include "Platform/Audio/DecodedSounds.h"

#include <algorithm>

namespace Platform::Audio {

DecodedSounds::DecodedSounds(size_t budget) : m_Budget(std::make_shared<SBudget>()) { m_Budget->budget = budget; }

std::shared_ptr<const Pcm> DecodedSounds::Decode(const void* data, size_t size, std::string* error) {
    ++m_Decodes;
    // The budget can be lowered below what is held; the check keeps the unsigned subtraction from
    // wrapping to a huge allowance.
    const size_t left = m_Budget->budget > m_Budget->held ? m_Budget->budget - m_Budget->held : 0;
    auto pcm = std::make_unique<Pcm>();
    if (!DecodeImage(data, size, pcm.get(), error, left)) {
        if (left < kMaxSamples && *error == "sound too long") *error = "sound too long for the memory left to sounds";
        return nullptr;
    }
    pcm->samples.shrink_to_fit();
    const size_t values = pcm->samples.size();
    m_Budget->held += values;
    std::shared_ptr<SBudget> budget = m_Budget;
    return std::shared_ptr<const Pcm>(pcm.release(), [budget, values](const Pcm* done) {
        budget->held -= values;
        delete done;
    });
}

}  // namespace Platform::Audio
