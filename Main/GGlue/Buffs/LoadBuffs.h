#pragma once
// Reading the buff files into the process-wide buff table
// (EGL::GetBuffTable()): the category list files and the buff files with
// their optional extension files.

#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace EGL {
class CBuffTable;
}

namespace GGlue {

extern const char* const g_BuffCategoriesFileName;    // "Config\BuffCategories.xml"
extern const char* const g_BuffsFileName;             // "Config\Buffs.xml"
extern const char* const g_BuffCategoriesExFileName;  // "Config\BuffCategoriesEx.xml"
extern const char* const g_BuffsExFileName;           // "Config\BuffsEx.xml"

// Loads nothing when the categories or the buffs file name is empty.
// Otherwise: the category list ("BuffCategory" items) and its extension when
// it exists, then the buffs file ("root" with ReadBuffs) and its extension
// when it exists.  The file system defaults to the process-wide manager.
void LoadBuffs(const Tw::CStr& categoriesFile, const Tw::CStr& buffsFile, const Tw::CStr& extensionCategoriesFile,
               const Tw::CStr& extensionBuffsFile, Tw::IFileSystem* fileSystem = nullptr);

// The required collection "Buffs" of "Buff" blocks, each with the three
// required members and the attributes "id" (required) and "value"
// (optional): a non-empty id is registered in the "BuffType" ID manager with
// value as the requested number and its values are stored at that number;
// an empty id is read and dropped.  Writing does nothing.
void ReadBuffs(Tw::ISerializer& reader, EGL::CBuffTable& table, const char* fileName);

}  // namespace GGlue
