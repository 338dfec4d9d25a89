/*
 * Settles the language of the data and loads the options that go with it. ChooseLanguage reads the
 * level's language file, lets a two-letter registry value replace its answer, then opens one
 * language archive and fills CLanguageOptions from it through the shared member table. The paths
 * are relative and follow GetDataLevel, so the data folder must be current and the level set
 * before the call.
 */
#include "TwLib/DataFolders/Language.h"

#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/FileSystem/OSFileSystem.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/System/Registry.h"

namespace Tw {

const char* const kProductDisplayTitle = "Kelmarsh";

namespace {

// Built on the first call and then shared by every CLanguageOptions object.
CMemberTable& LanguageOptionsTable() {
    static CMemberTable table([](CMemberTable::CBuilder& b) {
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLanguageOptions, VideoSubtitles), "VideoSubtitles",
                           SerializationFlagOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLanguageOptions, UseArialUnicode), "UseArialUnicode",
                           SerializationFlagOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLanguageOptions, NoTwaFiles), "NoTwaFiles",
                           SerializationFlagOptional);
    });
    return table;
}

bool LanguageArchiveExists(const char* code) {
    const SFileInfo info = GetOSFileSystem().GetFileInfo(GetLanguageArchivePath(code, GetDataLevel()), 0, nullptr);
    return info.Exists && !info.IsDirectory;
}

}  // namespace

void CLanguageOptions::Serialize(ISerializer* serializer, uint32_t /*version*/) {
    LanguageOptionsTable().Serialize(serializer, this);
}

SLanguageChoice ChooseLanguage() {
    SLanguageChoice choice;
    choice.Title = kProductDisplayTitle;

    CStr text;
    // Starts empty because a default SLanguageCode is "en" and would count as an override below.
    SLanguageCode registryLanguage("");
    if (ReadRegistryString(RegistryScopeLocalMachine, GetEngineRegistryKey().c_str(), "Development", "Language",
                           text) &&
        IsTwoLetterCode(text.c_str())) {
        registryLanguage = SLanguageCode(text.c_str());
    }

    const SLanguageCode fileLanguage = ReadLanguageFile();
    choice.DeveloperMode = fileLanguage == "tw";
    choice.Language = fileLanguage;
    // Developer mode takes the override without looking for its archive, since the options then
    // come from the "tw" archive.
    if (!registryLanguage.IsEmpty() &&
        (choice.DeveloperMode || LanguageArchiveExists(registryLanguage.c_str()))) {
        choice.Language = registryLanguage;
    }

    const CStr archivePath =
        GetLanguageArchivePath(choice.DeveloperMode ? "tw" : choice.Language.c_str(), GetDataLevel());
    std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(archivePath, 0);
    std::unique_ptr<IStream> stream = archive->OpenFile("config\\language.xml", kOpenFlagsDefault);
    if (!stream) throw CFileException(FileErrorNotFound, "config\\language.xml");
    LoadObjectFromStream(&choice.Options, *stream, "root");
    stream.reset();
    archive.reset();

    // An ordinary language archive that sets NoTwaFiles must not switch the game to loose folders.
    if (!choice.DeveloperMode) choice.Options.NoTwaFiles = false;
    return choice;
}

}  // namespace Tw
