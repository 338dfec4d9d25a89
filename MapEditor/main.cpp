/*
 * Sets up the process heap, registry key, file version and development machine flag before parsing
 * the command line; RunEditor's result is the exit code.
 */
#include "Platform/Common/ProcessHeap.h"
#include "StartUp.h"
#include "TwLib/Log/LogFile.h"
#include "TwLib/System/Registry.h"
#include "Version.h"

int main(int argc, char** argv) {
    Platform::SetUpProcessHeap();
    Tw::SetEngineRegistryKey("Software\\Varnel\\Kelmarsh");
    Tw::SetProgramFileVersion(kEditorVersion[0], kEditorVersion[1], kEditorVersion[2], kEditorVersion[3]);
    Tw::InitDevelopmentMachineFlag();
    return RunEditor(ParseCommandLine(argc, argv), argc, argv);
}
