#pragma once
// Choosing the language of the data: the level's language file, a
// development override in the registry, and the options of the language
// archive's "config\\language.xml".

#include "TwLib/Core/Object.h"
#include "TwLib/DataFolders/DataFolders.h"

namespace Tw {

// The product's display title (the name of the user's folder below the
// documents folder).
extern const char* const kProductDisplayTitle;

// The options of a language, block "root" of "config\\language.xml".
class CLanguageOptions : public IObject {
public:
    static constexpr uint32_t kClassId = 0x1A46C3D2;

    bool VideoSubtitles = false;   // videos show subtitles
    bool UseArialUnicode = false;  // the user interface uses a Unicode font
    bool NoTwaFiles = false;       // loose folders instead of archives (developer mode only)

    uint32_t GetClassIdentifier() const override { return kClassId; }
    uint32_t GetSerializationVersion() const override { return 1; }
    void Serialize(ISerializer* serializer, uint32_t version) override;
};

struct SLanguageChoice {
    SLanguageCode Language;
    CStr Title;
    CLanguageOptions Options;
    bool DeveloperMode = false;
};

// The language (from the language file, or the registry's development
// override), the display title and the options of the language's archive.
// The errors of the language file and of the archive go to the caller.
SLanguageChoice ChooseLanguage();

}  // namespace Tw
