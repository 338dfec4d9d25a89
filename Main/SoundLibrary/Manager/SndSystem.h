#pragma once
// The root of the sound library (one instance): the channel handler, the
// listener, the volume settings and the time scale, over the sound manager
// it creates first.

#include <cstdint>
#include <string>

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Listener/SndCamera.h"
#include "SoundLibrary/Manager/SndVolumes.h"

// The volumes of the playback handlers as the user settings give them
// (0..1).  The handlers read them from here.
struct SSndHandlerVolumes {
    float atmo = 1.0f;
    float fx = 1.0f;
    float fx2D = 1.0f;
    float soundPoint = 1.0f;
    float music = 1.0f;
    float speech = 1.0f;
};

class alignas(16) CSndSystem {
public:
    CSndSystem(const std::string& configPath, int32_t timeScale);

    // Once per frame.
    void Update();

    CSndChannelHandler channelHandler;
    CSndCameraMiles listener;
    // The speech handler's flag: speech is playing (it ducks the others).
    bool speechActive = false;
    CSndVolumes volumes;
    SSndHandlerVolumes handlerVolumes;
    int32_t timeScale;
    int32_t quality = 0;
};

// The instance, or null.
CSndSystem* GetSndSystem();
// Creates the sound manager, then the root, once; a second call while the
// root exists does nothing.
void CreateSoundSystem(const std::string& configPath, const std::string& redistDirectory, int32_t timeScale);
// Deletes the root and then the sound manager.
void ShutdownSoundSystem();
