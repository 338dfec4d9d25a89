/*
 * Hands out numbers for channels that the sound manager creates and owns, and turns a number back
 * into its channel on each call. A request checks the type, fetches the resource, has the manager
 * create the channel and records it through Enter. The calls that take a handle go through
 * GetChannel, which asks the manager whether the channel still exists and drops the entry if not.
 * Callers can therefore keep a handle for as long as they like, but should not keep the pointer
 * behind it.
 */
#include "SoundLibrary/Channels/SndChannelHandler.h"

#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Util/SndDiag.h"

uint32_t CSndChannelHandler::Enter(CSndChannelBase* channel, uint32_t type) {
    // A channel that could not be created uses up no number: the next successful request gets the
    // handle this one would have had.
    if (channel == nullptr) return 0;
    const uint32_t handle = m_NextHandle++;
    m_Entries[handle] = SEntry{channel, type, 0};
    return handle;
}

uint32_t CSndChannelHandler::RequestChannel(uint32_t category, uint32_t type, uint32_t userValue,
                                            const std::string& fileName, float pan, uint8_t priority, float volume,
                                            uint32_t loopMode, uint8_t flags) {
    // Checked before the manager is asked, so a wrong type loads no resource.
    if (type != SND_TYPE_2D_SAMPLE && type != SND_TYPE_2D_STREAM) {
        SndLog("CSndChannelHandler::RequestChannel(2D): Unsupported type: %u", type);
        return 0;
    }
    CSndManager* manager = CSndManager::Get();
    if (manager == nullptr) return 0;
    // The last argument tells the manager whether to fetch a stream or a sample resource, and it
    // has to agree with the type stored by Enter.
    CSndResBase* resource = manager->GetResource(fileName, userValue, type == SND_TYPE_2D_STREAM);
    if (resource == nullptr) {
        SndLog("CSndChannelHandler::RequestChannel(2D): Cannot load/access resource from file: %s", fileName.c_str());
        return 0;
    }
    return Enter(manager->Create2DChannel(resource, category, pan, priority, volume, loopMode, flags), type);
}

uint32_t CSndChannelHandler::RequestChannel(uint32_t category, uint32_t type, uint32_t userValue,
                                            const std::string& fileName, const SSndVector& position, float distanceA,
                                            float distanceB, uint8_t priority, float volume, uint32_t loopMode,
                                            uint8_t flags) {
    if (type != SND_TYPE_3D_SAMPLE && type != SND_TYPE_3D_STREAM) {
        SndLog("CSndChannelHandler::RequestChannel(3D): Unsupported type: %u", type);
        return 0;
    }
    CSndManager* manager = CSndManager::Get();
    if (manager == nullptr) return 0;
    CSndResBase* resource = manager->GetResource(fileName, userValue, type == SND_TYPE_3D_STREAM);
    if (resource == nullptr) {
        SndLog("CSndChannelHandler::RequestChannel(3D): Cannot load/access resource from file: %s", fileName.c_str());
        return 0;
    }
    return Enter(manager->Create3DChannel(resource, category, position, distanceA, distanceB, priority, volume,
                                          loopMode, flags),
                 type);
}

CSndChannelBase* CSndChannelHandler::GetChannel(uint32_t handle) {
    auto it = m_Entries.find(handle);
    if (it == m_Entries.end()) return nullptr;
    CSndManager* manager = CSndManager::Get();
    // The stored pointer may belong to a deleted channel, so it is only handed to HasChannel and
    // not dereferenced before that answers true.
    if (manager == nullptr || !manager->HasChannel(it->second.channel)) {
        // Entries of deleted channels go at the first lookup after the deletion, not at the
        // deletion itself.
        m_Entries.erase(it);
        return nullptr;
    }
    return it->second.channel;
}

bool CSndChannelHandler::ReleaseChannel(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel == nullptr) return false;
    // Get needs no null test here, because GetChannel returns a channel only when there is a
    // manager.
    CSndManager::Get()->DeleteChannel(channel);
    m_Entries.erase(handle);
    return true;
}

bool CSndChannelHandler::SetChannelPriority(uint32_t handle, uint8_t priority) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->SetPriority(priority);
    return channel != nullptr;
}

uint8_t CSndChannelHandler::GetChannelPriority(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    // 0 is also a priority a channel can have, so it does not prove that the handle is unknown.
    return channel != nullptr ? channel->GetPriority() : 0;
}

bool CSndChannelHandler::SetChannelVolume(uint32_t handle, float volume) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->SetVolume(volume);
    return channel != nullptr;
}

bool CSndChannelHandler::PlayChannel(uint32_t handle, bool keepVolume, float volume) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->Play(keepVolume, volume);
    // True means the handle was known, not that a sound is audible; a channel whose sample did not
    // decode gives true as well.
    return channel != nullptr;
}

bool CSndChannelHandler::PauseChannel(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->Pause();
    return channel != nullptr;
}

bool CSndChannelHandler::ResumeChannel(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->Resume();
    return channel != nullptr;
}

bool CSndChannelHandler::StopChannel(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) channel->Stop();
    return channel != nullptr;
}

bool CSndChannelHandler::FadeIn(uint32_t handle, uint32_t ms, float target) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) CSndManager::Get()->FadeInChannel(channel, ms, target);
    return channel != nullptr;
}

bool CSndChannelHandler::FadeOut(uint32_t handle, uint32_t ms, float target) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel != nullptr) CSndManager::Get()->FadeOutChannel(channel, ms, target);
    return channel != nullptr;
}

bool CSndChannelHandler::IsChannelFinished(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    // An unknown handle counts as finished, so a caller waiting for the end also stops when the
    // channel has been deleted.
    return channel == nullptr || channel->IsFinished();
}

bool CSndChannelHandler::IsChannelFading(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    return channel != nullptr && channel->GetFade() != nullptr;
}

bool CSndChannelHandler::IsChannelPlaying(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    return channel != nullptr && channel->IsPlaying();
}

SSndVector CSndChannelHandler::GetChannelPosition(uint32_t handle) {
    CSndChannelBase* channel = GetChannel(handle);
    if (channel == nullptr) return {};
    // GetChannel has just found this entry, so the index operator does not insert a new one.
    const uint32_t type = m_Entries[handle].type;
    if (type != SND_TYPE_3D_SAMPLE && type != SND_TYPE_3D_STREAM) return {};
    // The cast relies on the recorded type: only the 3D request stores these two types, and it
    // does so with a 3D channel.
    return static_cast<CSndChannel3D*>(channel)->GetPosition();
}

void CSndChannelHandler::PauseAll(bool pause) {
    // The handles are copied first because GetChannel may erase an entry, which would break a loop
    // running over the map itself.
    std::vector<uint32_t> handles;
    for (const auto& entry : m_Entries) handles.push_back(entry.first);
    for (uint32_t handle : handles) {
        CSndChannelBase* channel = GetChannel(handle);
        if (channel == nullptr) continue;
        SEntry& entry = m_Entries[handle];
        if (pause) {
            // Asked before Pause, which would make the answer false. A second PauseAll(true) finds
            // the channel silent and leaves its mark standing.
            if (channel->IsPlaying()) entry.paused = 1;
            channel->Pause();
        } else if (entry.paused != 0) {
            channel->Resume();
        }
    }
}
