#pragma once

// Installs the sound system the program plays through: the default output
// device when one opens, else a silent one, with one log line either way.
void OpenSoundOutput();
