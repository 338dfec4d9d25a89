/*
 * Answers shell queries from the foundation library and converts its UTF-8 paths to UTF-16.
 */
#include "Platform/Win/System/Shell.h"

#include "TwLib/Log/LogFile.h"
#include "Platform/Common/Utf16.h"
#include "TwLib/System/DocumentsFolder.h"
#include "TwLib/System/ProgramPath.h"

namespace Platform::Win {

// The owner and the create flag have no effect here. The path is cleared first, so it is empty
// whenever the answer is FALSE.
BOOL SHGetSpecialFolderPath(HWND /*owner*/, std::u16string& path, int folder, BOOL /*create*/) {
    path.clear();
    if (folder != CSIDL_PERSONAL) return FALSE;
    Tw::CStr documents;
    if (!Tw::GetDocumentsFolder(documents)) return FALSE;
    path = Platform::Utf8ToUtf16(std::string_view(documents.c_str(), documents.GetLength()));
    return TRUE;
}

std::u16string GetModuleFileName() {
    const Tw::CStr path = Tw::GetProgramPath();
    return Platform::Utf8ToUtf16(std::string_view(path.c_str(), path.GetLength()));
}

FileVersion GetProgramFileVersion() {
    uint16_t numbers[4];
    Tw::GetProgramFileVersion(numbers);
    // The order is major, minor, build, revision, as FileVersion declares its fields.
    return FileVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace Platform::Win
