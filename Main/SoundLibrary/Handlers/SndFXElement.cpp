/*
 * Gives an element's channels back to the channel handler, stopping a running one first and
 * setting its handle to 0, so that releasing twice does no harm to the handle's next user.
 */
#include "SoundLibrary/Handlers/SndFXElement.h"

#include <stdexcept>

#include "SoundLibrary/Channels/SndChannelHandler.h"

namespace {
void Release(CSndChannelHandler& channels, uint32_t& handle) {
    if (handle == 0) return;
    if (!channels.IsChannelFinished(handle)) channels.StopChannel(handle);
    channels.ReleaseChannel(handle);
    handle = 0;
}
}  // namespace

CSndFXElementBase::CSndFXElementBase(const CSndResFxBase* res, uint32_t loop, const SSndVector& pos,
                                     uint8_t channelFlags, const std::string& ownerName)
    : resource(res), loopMode(loop), position(pos), flags(channelFlags), owner(ownerName) {}

CSndFXElementBase& CSndFXElementBase::operator=(const CSndFXElementBase&) {
    throw std::runtime_error("CSndFXElementBase::operator= ??");
}

void CSndFXElementBase::ReleaseChannel(CSndChannelHandler& channels) { Release(channels, channel); }

void CSndFXElementFXAtmo::ReleaseChannel(CSndChannelHandler& channels) {
    // The base call covers only the background's channel; the random sound has a handle of its
    // own.
    CSndFXElementBase::ReleaseChannel(channels);
    Release(channels, randomChannel);
}
