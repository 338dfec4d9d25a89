/*
 * Builds, drives and tears down the root object that ties handlers, resource managers and volume
 * settings together. Creation puts the sound manager in place before the root, and shutdown
 * removes the two in the opposite order. Each frame the handlers run before the sound manager.
 */
#include "SoundLibrary/Manager/SndSystem.h"

#include "SoundLibrary/Manager/SndManager.h"

namespace {
CSndSystem* g_pSndSystem = nullptr;
}

CSndSystem* GetSndSystem() { return g_pSndSystem; }

// The volume settings keep pointers to this object's own listener and speech flag, so they stay
// valid only as long as the object does.
CSndSystem::CSndSystem(const std::string& configPath, int32_t scale)
    : volumes(configPath, &listener, &speechActive),
      timeScale(scale),
      fx2D(*this, configPath),
      fx(*this, configPath),
      atmo(*this, configPath, scale),
      soundPoint(*this, configPath),
      music(*this, channelHandler, playListManager),
      speech(*this, configPath),
      fx2DManager(&categoryManager),
      groupManager(&categoryManager),
      fxManager(&categoryManager),
      soundPointManager(&categoryManager) {
    // The managers get their handlers here, once every member on both sides has been constructed.
    fx2DManager.SetHandler(&fx2D);
    atmoSetManager.SetHandler(&atmo);
    fxManager.SetHandler(&fx);
    soundPointManager.SetHandler(&soundPoint);
    speechManager.SetHandler(&speech);
    playListManager.SetMusicHandler(&music);
}

void CSndSystem::Update() {
    fx.Update();
    fx2D.Update();
    atmo.Update();
    soundPoint.Update();
    music.Update();
    speech.Update();
    if (CSndManager* manager = CSndManager::Get()) manager->Update();
}

SSndHandlerVolumes CSndSystem::GetHandlerVolumes() const {
    return {atmo.GetVolume(), fx.GetVolume(), fx2D.GetVolume(), soundPoint.GetVolume(), music.GetVolume(),
            speech.GetVolume()};
}

void CSndSystem::SetHandlerVolumes(const SSndHandlerVolumes& v) {
    atmo.SetVolume(v.atmo);
    fx.SetVolume(v.fx);
    fx2D.SetVolume(v.fx2D);
    soundPoint.SetVolume(v.soundPoint);
    music.SetVolume(v.music);
    speech.SetVolume(v.speech);
}

void CreateSoundSystem(const std::string& configPath, const std::string& redistDirectory, int32_t timeScale) {
    if (g_pSndSystem != nullptr) return;
    CreateSndManager(configPath, redistDirectory);
    g_pSndSystem = new CSndSystem(configPath, timeScale);
}

void ShutdownSoundSystem() {
    // The channels are cleared while the handlers and resource managers still exist; the sound
    // manager is destroyed even when there was no root.
    if (g_pSndSystem != nullptr) g_pSndSystem->channelHandler.Clear();
    delete g_pSndSystem;
    g_pSndSystem = nullptr;
    DestroySndManager();
}
