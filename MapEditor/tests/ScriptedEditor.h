#pragma once
// The main program of the editor with a scripted user (the window tests'
// drivers): the editor as it starts on the screen, with the user's answers
// to the choosers and boxes and the scenario run once the main frame is
// shown.  The failures the scenario noted are printed after the run, one
// line each starting "<prefix>: failed:"; the exit code is the editor's, or
// 3 when the scenario failed.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MapEditor/Frame/MainFrame.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "StartUp.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/System/Registry.h"
#include "Version.h"

inline int RunScriptedEditor(int argc, char** argv, Platform::Win::IHeadlessResponder& user,
                             const std::function<void(Editor::CMainFrame&)>& scenario,
                             const std::vector<std::string>& failures, const char* prefix) {
    setenv("TW_TEST_UI", "1", 1);
    Platform::Win::SetHeadlessResponder(&user);
    Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
    Tw::SetProgramFileVersion(kEditorVersion[0], kEditorVersion[1], kEditorVersion[2], kEditorVersion[3]);
    Tw::InitDevelopmentMachineFlag();
    const int result = RunEditor(ParseCommandLine(argc, argv), argc, argv, scenario);
    for (const std::string& failure : failures) fprintf(stderr, "%s: failed: %s.\n", prefix, failure.c_str());
    if (result != 0) return result;
    return failures.empty() ? 0 : 3;
}
