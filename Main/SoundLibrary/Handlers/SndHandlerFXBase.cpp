/*
 * Keeps a handler's elements by number and gives the handlers shared ways to stop them, judge
 * distance and start channels. A number or handle of 0 stands for none throughout. Stopping comes
 * in two forms: StopElement stops the channel and marks the element but leaves it in the map,
 * while StopAndRemove releases its channels and erases it at once.
 */
#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

#include <algorithm>
#include <cmath>

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Channels/SndRes.h"
#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Manager/SndSystem.h"

CSndHandlerFXBase::CSndHandlerFXBase(CSndSystem& system, const std::string& configPath)
    : m_System(system), m_Channels(system.channelHandler) {
    CSndConfig config(configPath, true);
    m_UseOwn3D = config.GetBool("audioconfig", "use_own_3d", false);
}

CSndFXElementBase* CSndHandlerFXBase::GetElement(uint32_t number) const {
    auto it = m_Elements.find(number);
    return it != m_Elements.end() ? it->second.get() : nullptr;
}

uint32_t CSndHandlerFXBase::AddElement(std::unique_ptr<CSndFXElementBase> element) {
    // A null element is turned away before a number is used up.
    if (element == nullptr) return 0;
    const uint32_t number = m_NextNumber++;
    m_Elements[number] = std::move(element);
    return number;
}

// Destroying an element does not release its channel, so this suits elements that hold none; for
// the others use StopAndRemove.
bool CSndHandlerFXBase::RemoveElement(uint32_t number) { return m_Elements.erase(number) != 0; }

bool CSndHandlerFXBase::StopAndRemove(uint32_t number) {
    CSndFXElementBase* element = GetElement(number);
    if (element == nullptr) return false;
    // This has to come before the erase, because the handle is stored in the element. The call is
    // virtual, so an atmosphere element gives back its random channel too.
    element->ReleaseChannel(m_Channels);
    return RemoveElement(number);
}

bool CSndHandlerFXBase::StopElement(uint32_t number) {
    CSndFXElementBase* element = GetElement(number);
    if (element == nullptr) return false;
    element->state = SND_ELEMENT_REMOVE;
    m_Channels.StopChannel(element->channel);
    return true;
}

void CSndHandlerFXBase::StopByOwner(const std::string& owner) {
    for (uint32_t number : FindByOwner(owner)) StopElement(number);
}

void CSndHandlerFXBase::SetVolumeByOwner(const std::string& owner, float volume) {
    // The scale depends on the handler: 3D effects keep a percentage here, 2D effects and
    // atmosphere backgrounds a factor. Channels follow at the next update.
    for (uint32_t number : FindByOwner(owner)) GetElement(number)->volume = volume;
}

std::vector<uint32_t> CSndHandlerFXBase::FindByOwner(const std::string& owner) const {
    const std::string wanted = SndUpper(owner);
    std::vector<uint32_t> numbers;
    for (const auto& [number, element] : m_Elements)
        if (SndUpper(element->owner) == wanted) numbers.push_back(number);
    return numbers;
}

uint32_t CSndHandlerFXBase::GetElementState(uint32_t number) const {
    const CSndFXElementBase* element = GetElement(number);
    return element != nullptr ? element->state : 0;
}

void CSndHandlerFXBase::SetVolume(float volume) {
    // std::clamp has no defined order for NaN, so such a value is kept out and the former volume
    // stays.
    if (!std::isnan(volume)) m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

float CSndHandlerFXBase::GetDistanceVolume(const SSndVector& position, float, float outerSize, float percent) const {
    const SSndVector& ear = m_System.listener.GetPosition();
    const float dx = position.x - ear.x, dy = position.y - ear.y, dz = position.z - ear.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // There is no fade towards the edge: with an outer size of 100, a distance of 100 still gives
    // the full value and anything more gives 0.
    if (distance > outerSize) return 0.0f;
    return m_Volume * percent / 100.0f;
}

std::vector<uint32_t> CSndHandlerFXBase::Numbers() const {
    std::vector<uint32_t> numbers;
    numbers.reserve(m_Elements.size());
    for (const auto& entry : m_Elements) numbers.push_back(entry.first);
    return numbers;
}

void CSndHandlerFXBase::Distances(float innerSize, float outerSize, float* a, float* b) const {
    *a = m_UseOwn3D ? 0.0f : innerSize;
    *b = m_UseOwn3D ? 0.0f : outerSize;
}

uint32_t CSndHandlerFXBase::Start3D(const std::string& file, uint32_t category, uint32_t type,
                                    const SSndVector& position, float distanceA, float distanceB, uint8_t priority,
                                    float volume, uint32_t loopMode, uint8_t flags) {
    const uint32_t handle = m_Channels.RequestChannel(category, type, 0, file, position, distanceA, distanceB,
                                                      priority, volume, loopMode, flags);
    if (handle == 0) return 0;
    if (!m_Channels.PlayChannel(handle, true)) {
        // The handle is known only here, so a channel that will not play must be released before
        // returning 0.
        m_Channels.ReleaseChannel(handle);
        return 0;
    }
    return handle;
}

uint32_t CSndHandlerFXBase::Start2D(const std::string& file, uint32_t category, uint32_t type, float pan,
                                    uint8_t priority, float volume, uint32_t loopMode, uint8_t flags) {
    const uint32_t handle = m_Channels.RequestChannel(category, type, 0, file, pan, priority, volume, loopMode, flags);
    if (handle == 0) return 0;
    if (!m_Channels.PlayChannel(handle, true)) {
        m_Channels.ReleaseChannel(handle);
        return 0;
    }
    return handle;
}

float CSndHandlerFXBase::GlobalFactor() const { return m_System.volumes.GetGlobalFactor(); }

void CSndHandlerFXBase::StopAndRemoveAll() {
    // Walks over a copy of the numbers, since each step erases from m_Elements.
    for (uint32_t number : Numbers()) StopAndRemove(number);
}
