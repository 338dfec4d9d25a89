#pragma once
// The editor's start-up and shutdown: data folder, language, user folders,
// the dated log, the mounted data, the map document, the main frame and its
// 3D view, the main loop, and everything released again in order.

#include <functional>

#include "CommandLine.h"

namespace Editor {
class CMainFrame;
}

// Runs the start-up steps and shuts down again; answers the exit code.  A
// scripted run (the tests' scripted user) gets the main frame once it is
// shown, before the main loop runs.
int RunEditor(const SCommandLine& commandLine, int argc, char** argv,
              const std::function<void(Editor::CMainFrame&)>& frameShown = {});
