#pragma once
// The user's language: 0x0407 (German) when the locale's language is
// German, else 0x0409 (English).  The locale comes from LC_ALL, then
// LC_MESSAGES, then LANG, the first that is set and not empty.

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();

}  // namespace Platform::Win
