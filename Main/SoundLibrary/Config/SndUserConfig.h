#pragma once
// The user's sound settings file ("Sound.xml" in the per-user folder): root
// "Config", section "Sound", one element per key.  Read into and written
// from the sound system's root and the sound manager.

#include <string>

// Creates the file with the values a new user starts with.
void WriteDefaultSoundUserConfig(const std::string& path);
// Reads the file (missing keys take their defaults, a missing or unreadable
// file gives defaults everywhere).
void LoadSoundUserConfig(const std::string& path);
// Writes the current values, keeping every other key and section of the file.
void SaveSoundUserConfig(const std::string& path);
