#include "SoundLibrary/Manager/SndSystem.h"

#include "SoundLibrary/Manager/SndManager.h"

namespace {
CSndSystem* g_pSndSystem = nullptr;
}

CSndSystem* GetSndSystem() { return g_pSndSystem; }

CSndSystem::CSndSystem(const std::string& configPath, int32_t scale)
    : volumes(configPath, &listener, &speechActive), timeScale(scale) {}

void CSndSystem::Update() {
    if (CSndManager* manager = CSndManager::Get()) manager->Update();
}

void CreateSoundSystem(const std::string& configPath, const std::string& redistDirectory, int32_t timeScale) {
    if (g_pSndSystem != nullptr) return;
    CreateSndManager(configPath, redistDirectory);
    g_pSndSystem = new CSndSystem(configPath, timeScale);
}

void ShutdownSoundSystem() {
    if (g_pSndSystem != nullptr) g_pSndSystem->channelHandler.Clear();
    delete g_pSndSystem;
    g_pSndSystem = nullptr;
    DestroySndManager();
}
