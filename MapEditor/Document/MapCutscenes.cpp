/*
 * Passes a map's cutscene loading and saving on to the cutscene manager; loading turns a thrown
 * Tw::CException into a log line and false, while saving returns the manager's own answer.
 */
#include "MapEditor/Document/MapCutscenes.h"

#include <exception>

#include "Camera/Cutscene/CutsceneManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"

namespace Editor {

bool LoadMapCutscenes(ECam::ICutsceneManager& cutscenes, const Tw::CStr& mapPath) {
    try {
        cutscenes.LoadCutscenes(mapPath);
    } catch (const Tw::CException& error) {
        Tw::LogPrintf("A cutscene of %s could not be read: %s\n", mapPath.c_str(), error.GetMessage().c_str());
        return false;
    }
    return true;
}

bool SaveMapCutscenes(ECam::ICutsceneManager& cutscenes, const Tw::CStr& mapPath) {
    return cutscenes.SaveCutscenes(mapPath);
}

}  // namespace Editor
