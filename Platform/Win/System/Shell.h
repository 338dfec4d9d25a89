#pragma once
// Shell services the editor asks for: the user's documents folder, the
// program's path and its file version.  All come from the foundation
// library, which owns them.

#include <string>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr int CSIDL_PERSONAL = 0x0005;

// The documents folder (CSIDL_PERSONAL only), which is created when
// missing; FALSE when there is none.
BOOL SHGetSpecialFolderPath(HWND owner, std::u16string& path, int folder, BOOL create);

// The program file's full path; empty when unknown.
std::u16string GetModuleFileName();

struct FileVersion {
    WORD major = 0;
    WORD minor = 0;
    WORD build = 0;
    WORD revision = 0;
};
// The program file's version as the program registered it at start.
FileVersion GetProgramFileVersion();

}  // namespace Platform::Win
