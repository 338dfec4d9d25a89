/*
 * Creates the default audio output, installs it for the program and logs the outcome.
 */
#include "SoundOutput.h"

#include "Platform/Audio/Audio.h"
#include "TwLib/Log/LogWriter.h"

void OpenSoundOutput() {
    bool opened = false;
    // CreateDefault reports through opened, so the log line must come after it.
    Platform::Audio::Install(Platform::Audio::CreateDefault(&opened));
    Tw::LogWrite(opened ? "Sound: default output device found.\n" : "Sound: no output device, running silent.\n");
}
