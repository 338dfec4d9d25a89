/*
 * Chains a filter into the crash handling that saves the open document, shows the outcome and then
 * calls the filter that was there before. Installing and removing have to be paired, as the
 * earlier filter is held in a global between them.
 */
#include "MapEditor/Document/CrashSave.h"

#include <cstdio>

#include "MapEditor/Document/MapEditorDocument.h"
#include "Platform/Common/Utf16.h"
#include "Platform/Win/Ui/MessageBox.h"
#include "Platform/Win/Ui/Messages.h"

namespace Editor {
namespace {

Tw::CrashFilter g_Previous = nullptr;
bool g_Installed = false;

}  // namespace

std::string CrashSaveFolder(const std::string& backupFolder, std::time_t utcNow) {
    std::tm utc{};
    gmtime_r(&utcNow, &utc);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is printed as 03.
    snprintf(name, sizeof name, "/CrashSave_%u.%02u.%02u_%02u.%02u.%02u", static_cast<unsigned>(utc.tm_year + 1900),
             static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
             static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min), static_cast<unsigned>(utc.tm_sec));
    return backupFolder + name;
}

int CrashSaveFilter(const Tw::SCrashFilterInfo& info) {
    if (MapEditorDocument* document = GetDocument(); document != nullptr) {
        const bool saved = document->CrashSave();
        Platform::Win::MessageBox(nullptr, Platform::Utf8ToUtf16(saved ? kCrashSaveSuccess : kCrashSaveFailure),
                                  u"Editor", Platform::Win::MB_ICONSTOP);
    }
    // The earlier filter runs even when no document is open or the save failed.
    if (g_Previous != nullptr) g_Previous(info);
    return 0;
}

void InstallCrashSave() {
    // A second install would store this filter as its own predecessor, and CrashSaveFilter would
    // then call itself without end.
    if (g_Installed) return;
    g_Previous = Tw::SetCrashFilter(&CrashSaveFilter);
    g_Installed = true;
}

void RemoveCrashSave() {
    if (!g_Installed) return;
    Tw::SetCrashFilter(g_Previous);
    g_Previous = nullptr;
    g_Installed = false;
}

}  // namespace Editor
