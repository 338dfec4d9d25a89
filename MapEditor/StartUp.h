#pragma once
// The editor's start-up and shutdown: data folder, language, user folders,
// the dated log, the mounted data, the map document, the main frame and its
// 3D view, the main loop, and everything released again in order.

#include "CommandLine.h"

// Runs the start-up steps and shuts down again; answers the exit code.
int RunEditor(const SCommandLine& commandLine, int argc, char** argv);
