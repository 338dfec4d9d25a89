#pragma once
// The root of the sound library (one instance): the channel handler, the
// listener, the volume settings, the playback handlers and the resource
// managers, over the sound manager it creates first.

#include <cstdint>
#include <string>

#include "SoundLibrary/Channels/SndChannelHandler.h"
#include "SoundLibrary/Handlers/SndHandlerFX.h"
#include "SoundLibrary/Handlers/SndHandlerFX2D.h"
#include "SoundLibrary/Handlers/SndHandlerFXAtmo.h"
#include "SoundLibrary/Handlers/SndHandlerFXSoundPoint.h"
#include "SoundLibrary/Handlers/SndHandlerMusic.h"
#include "SoundLibrary/Handlers/SndHandlerSpeech.h"
#include "SoundLibrary/Listener/SndCamera.h"
#include "SoundLibrary/Manager/SndVolumes.h"
#include "SoundLibrary/Resources/SndResFxManagers.h"
#include "SoundLibrary/Resources/SndResPlayListManager.h"

// The volumes of the playback handlers (0..1), as the user settings hold
// them.
struct SSndHandlerVolumes {
    float atmo = 0.5f;
    float fx = 0.5f;
    float fx2D = 0.5f;
    float soundPoint = 0.5f;
    float music = 0.5f;
    float speech = 0.5f;
};

class alignas(16) CSndSystem {
public:
    CSndSystem(const std::string& configPath, int32_t timeScale);
    CSndSystem(const CSndSystem&) = delete;
    CSndSystem& operator=(const CSndSystem&) = delete;

    // Once per frame: the handlers (3D, 2D, atmosphere, sound points, music,
    // speech), then the sound manager.  The others therefore read the
    // speech flag of the previous frame.
    void Update();

    SSndHandlerVolumes GetHandlerVolumes() const;
    // Each clamped to 0..1 by its handler.
    void SetHandlerVolumes(const SSndHandlerVolumes& volumes);

    // Members are destroyed in reverse order: the resource managers first,
    // then the handlers, the volume settings, the listener and the channel
    // handler.
    CSndChannelHandler channelHandler;
    CSndCameraMiles listener;
    // The speech handler's active flag: speech is playing (it ducks the
    // others).
    bool speechActive = false;
    CSndVolumes volumes;
    int32_t timeScale;
    int32_t quality = 0;

    CSndHandlerFX2D fx2D;
    CSndHandlerFX fx;
    CSndHandlerFXAtmo atmo;
    CSndHandlerFXSoundPoint soundPoint;
    CSndHandlerMusic music;
    CSndHandlerSpeech speech;

    CSndResFx2DManager fx2DManager;
    CSndResFxAtmoSetManager atmoSetManager;
    CSndResFxCategoryManager categoryManager;
    CSndResFxGroupManager groupManager;
    CSndResFxManager fxManager;
    CSndResFxSoundPointManager soundPointManager;
    CSndResFxSpeechManager speechManager;
    CSndResPlayListManager playListManager;
};

// The instance, or null.
CSndSystem* GetSndSystem();
// Creates the sound manager, then the root, once; a second call while the
// root exists does nothing.
void CreateSoundSystem(const std::string& configPath, const std::string& redistDirectory, int32_t timeScale);
// Deletes the root and then the sound manager.
void ShutdownSoundSystem();
