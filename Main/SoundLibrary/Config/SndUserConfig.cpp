#include "SoundLibrary/Config/SndUserConfig.h"

#include <algorithm>

#include "SoundLibrary/Config/SndConfig.h"
#include "SoundLibrary/Manager/SndManager.h"
#include "SoundLibrary/Manager/SndSystem.h"
#include "SoundLibrary/Util/SndDiag.h"

namespace {

const char* const kSection = "Sound";

// Writes every key, in the file's fixed order.
bool WriteAll(CSndConfigWritable& config, const int32_t volumes[7], int32_t quality) {
    static const char* const kVolumeKeys[7] = {"AtmoVolume",   "FXVolume",    "FX2DVolume",  "FXSoundPoint",
                                               "GlobalVolume", "MusicVolume", "SpeechVolume"};
    for (int i = 0; i < 7; ++i) config.SetInt(kSection, kVolumeKeys[i], volumes[i]);
    config.SetInt(kSection, "Quality", quality);
    CSndManager* manager = CSndManager::Get();
    config.SetInt(kSection, "PerformanceLvl", manager != nullptr ? int32_t(manager->GetPerformanceLevel()) : 2);
    config.SetString(kSection, "SoundProvider", manager != nullptr ? manager->GetSpeakerConfigName() : "");
    return config.SaveDocument();
}

int32_t Percent(float value) { return int32_t(value * 100.0f); }

}  // namespace

void WriteDefaultSoundUserConfig(const std::string& path) {
    CSndConfigWritable config(path);
    const int32_t volumes[7] = {70, 100, 70, 70, 70, 45, 55};
    if (!WriteAll(config, volumes, 0)) SndLog("error saving user-config!");
}

void LoadSoundUserConfig(const std::string& path) {
    CSndConfig config(path, true);
    if (!config.HasDocument()) SndLog("error loading user config! using defaults.");
    CSndSystem* system = GetSndSystem();
    CSndManager* manager = CSndManager::Get();
    SSndHandlerVolumes read;
    read.atmo = config.GetFloat(kSection, "AtmoVolume", 50) / 100.0f;
    read.fx = config.GetFloat(kSection, "FXVolume", 50) / 100.0f;
    read.fx2D = config.GetFloat(kSection, "FX2DVolume", 50) / 100.0f;
    read.soundPoint = config.GetFloat(kSection, "FXSoundPoint", 50) / 100.0f;
    const float global = config.GetFloat(kSection, "GlobalVolume", 50) / 100.0f;
    read.music = std::clamp(config.GetFloat(kSection, "MusicVolume", 50) / 100.0f, 0.0f, 1.0f);
    read.speech = config.GetFloat(kSection, "SpeechVolume", 50) / 100.0f;
    const int32_t level = config.GetInt(kSection, "PerformanceLvl", 2);
    const std::string current = manager != nullptr ? manager->GetSpeakerConfigName() : "";
    const std::string provider = config.GetString(kSection, "SoundProvider", current);
    const int32_t quality = config.GetInt(kSection, "Quality", 0);
    if (system != nullptr) {
        system->SetHandlerVolumes(read);
        system->volumes.SetGlobalFactor(global);
        system->quality = quality;
    }
    if (manager != nullptr) {
        manager->Init(uint32_t(level));
        manager->SetSpeakerConfig(provider);
    }
}

void SaveSoundUserConfig(const std::string& path) {
    CSndSystem* system = GetSndSystem();
    const SSndHandlerVolumes v = system != nullptr ? system->GetHandlerVolumes() : SSndHandlerVolumes();
    // The global factor as set, also while muted: muting is not a setting.
    const float global = system != nullptr ? system->volumes.GetGlobalFactor() : 1.0f;
    const int32_t volumes[7] = {Percent(v.atmo),   Percent(v.fx),    Percent(v.fx2D),  Percent(v.soundPoint),
                                Percent(global),   Percent(v.music), Percent(v.speech)};
    CSndConfigWritable config(path);
    if (!WriteAll(config, volumes, system != nullptr ? system->quality : 0)) SndLog("error saving user-config!");
}
