#pragma once
// The two files a saved game's set starts with: "GlobalWeatherHandlerEx.bin"
// (the block "WeatherHandlerEx" with the weather handler's state) and
// "GlobalPlayerManagerEx.bin" (the block "PlayerManagerEx" with the player
// manager's).  Written in the lean binary form when asked, else as XML;
// read in whichever form they hold.

#include <functional>
#include <memory>

namespace Tw {
class ISerializer;
class IStream;
}  // namespace Tw

namespace EGL {

class CPlayerManager;

// The named streams of a saved game, as the logic's save and load see them.
class ILogicSaveSet {
public:
    virtual ~ILogicSaveSet() = default;
    // Keeps a copy of the stream's bytes (from its start) under the name.
    virtual void AddStream(const char* name, Tw::IStream& stream) = 0;
    // The stream of the name, null when the set has none.
    virtual std::unique_ptr<Tw::IStream> OpenStream(const char* name) = 0;
};

// Writes what the weather handler keeps into the current block.
using WeatherStateSerializer = std::function<void(Tw::ISerializer*)>;

// writeMemberDescriptions goes to the binary writers.
void WriteLogicExFiles(ILogicSaveSet& saveSet, bool lean, bool writeMemberDescriptions,
                       const WeatherStateSerializer& weather, CPlayerManager& players);
// A new player manager read from the set (handed over only when both files
// were read), and the weather handler's state.  A missing file or bad
// content throws Tw::CException.
std::unique_ptr<CPlayerManager> ReadLogicExFiles(ILogicSaveSet& saveSet, bool lean,
                                                 const WeatherStateSerializer& weather);

}  // namespace EGL
