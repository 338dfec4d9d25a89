#include "SoundLibrary/Config/SndUserConfig.h"

#include <algorithm>
#include <cmath>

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

// A volume as a whole percent, rounded (a volume read from 53 is 0.53 only
// to the nearest float, a hair below), and held to 0..100.
int32_t Percent(float value) {
    if (!(value > 0.0f)) return 0;  // also not a number
    if (value >= 1.0f) return 100;
    return int32_t(std::lround(double(value) * 100.0));
}

// A volume of the file, in percent, as 0..1: a value that is not a number
// (or beyond any) is refused and the default stands; any other is held to
// 0..100.
float ReadVolume(CSndConfig& config, const char* key) {
    constexpr float kDefault = 50.0f;
    float percent = config.GetFloat(kSection, key, kDefault);
    if (!std::isfinite(percent)) {
        SndLog("LoadSoundUserConfig: %s is not a volume; %g is used", key, double(kDefault));
        percent = kDefault;
    }
    return std::clamp(percent, 0.0f, 100.0f) / 100.0f;
}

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
    read.atmo = ReadVolume(config, "AtmoVolume");
    read.fx = ReadVolume(config, "FXVolume");
    read.fx2D = ReadVolume(config, "FX2DVolume");
    read.soundPoint = ReadVolume(config, "FXSoundPoint");
    const float global = ReadVolume(config, "GlobalVolume");
    read.music = ReadVolume(config, "MusicVolume");
    read.speech = ReadVolume(config, "SpeechVolume");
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
