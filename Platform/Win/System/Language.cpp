/*
 * Derives the language from the environment's locale variables, read again at each call.
 */
#include "Platform/Win/System/Language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {

LANGID GetUserDefaultLangID() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* locale = getenv(variable);
        if (locale == nullptr || locale[0] == 0) continue;
        // The character after "de" must end the language part: "de" and "de_DE.UTF-8" count as
        // German, "den_XX" does not.
        const bool german = strncmp(locale, "de", 2) == 0 &&
                            (locale[2] == 0 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.' ||
                             locale[2] == '@');
        return german ? LANG_ID_GERMAN : LANG_ID_ENGLISH_US;
    }
    // Reached when none of the variables holds a text.
    return LANG_ID_ENGLISH_US;
}

LANGID GetUserDefaultUILanguage() { return GetUserDefaultLangID(); }

}  // namespace Platform::Win
