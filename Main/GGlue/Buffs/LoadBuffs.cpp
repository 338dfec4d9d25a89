/*
 * Fills the process-wide buff table from up to four files. Categories are read before buffs, so
 * that the category a buff names already has its number. Base and extension files take the same
 * path, and each buff is first read into a temporary and then stored under its ID.
 */
#include "GGlue/Buffs/LoadBuffs.h"

#include <memory>

#include "EGameLogic/Props/BuffProperties.h"
#include "GGlue/Loading/IDListFile.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_BuffCategoriesFileName = "Config\\BuffCategories.xml";
const char* const g_BuffsFileName = "Config\\Buffs.xml";
const char* const g_BuffCategoriesExFileName = "Config\\BuffCategoriesEx.xml";
const char* const g_BuffsExFileName = "Config\\BuffsEx.xml";

namespace {

void ReadBuffsFile(Tw::IFileSystem& files, const Tw::CStr& path, EGL::CBuffTable& table) {
    std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(files, path);
    reader->BeginOfBlock("root", 1, 1, 0);
    ReadBuffs(*reader, table, path.c_str());
    reader->EndOfBlock();
}

}  // namespace

void ReadBuffs(Tw::ISerializer& reader, EGL::CBuffTable& table, const char* fileName) {
    if (!reader.IsReading()) return;
    // Shared by both callbacks, which hold it by reference: readParts fills it and store passes it
    // on, so for each buff the reading has to come first.
    EGL::CBuffProperties pending;
    STypedListCallbacks callbacks;
    callbacks.readParts = [&pending](Tw::ISerializer& in) {
        // Starting from defaults keeps the values of the previous buff out of this one.
        pending = EGL::CBuffProperties();
        pending.Serialize(&in, 1);
    };
    callbacks.store = [&table, &pending](uint32_t id) { table.SetBuffProperties(id, pending); };
    ReadTypedListCollection(reader, *table.GetBuffTypeIDManager(), "Buffs", "Buff", callbacks, fileName);
}

void LoadBuffs(const Tw::CStr& categoriesFile, const Tw::CStr& buffsFile, const Tw::CStr& extensionCategoriesFile,
               const Tw::CStr& extensionBuffsFile, Tw::IFileSystem* fileSystem) {
    // Checked before the table is touched, so a missing buffs name leaves the categories unread
    // too.
    if (categoriesFile.IsEmpty() || buffsFile.IsEmpty()) return;
    Tw::IFileSystem& files = fileSystem != nullptr ? *fileSystem : *Tw::GetFileSystemMgr();
    EGL::CBuffTable& table = EGL::GetBuffTable();
    LoadIDListFile(table.GetBuffCategoryIDManager(), files, categoriesFile, "BuffCategory");
    LoadIDListFileIfExists(table.GetBuffCategoryIDManager(), files, extensionCategoriesFile, "BuffCategory");
    ReadBuffsFile(files, buffsFile, table);
    // The extension stores into the same table, so a buff that it repeats replaces the values from
    // the base file. Animations behave the other way round: there the first item stays.
    if (TypeFileExists(files, extensionBuffsFile)) ReadBuffsFile(files, extensionBuffsFile, table);
}

}  // namespace GGlue
