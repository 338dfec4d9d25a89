#pragma once
// The program's resources by number, in the resource language: German
// tables for a language whose primary language is German (0x0407), English
// ones otherwise; language-neutral tables serve every language.  Until the
// program sets a language, the user's default language decides.

#include <string>

#include "Platform/Win/Resources/ResourceTables.h"
#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

// 0 returns to the user's default language.
void SetResourceLanguage(LANGID language);
LANGID GetResourceLanguage();

// Copies the string-table text with the number into the buffer, at most
// max - 1 characters and a terminator; answers the characters copied, 0
// for an unknown number.
int LoadString(UINT id, char16_t* buffer, int max);

}  // namespace Platform::Win

namespace Platform::Win::Resources {

const SString* FindString(uint32_t id);
const SMenu* FindMenu(uint32_t id);
const SAcceleratorTable* FindAcceleratorTable(uint32_t id);
const SDialog* FindDialog(uint32_t id);
const SToolbar* FindToolbar(uint32_t id);
const SImage* FindImage(uint32_t id, EImageKind kind);

// The folder under which the images' files lie (the data root).  Until the
// program sets it (an empty one unsets it), TW_DATA_ROOT's value.
void SetImageRoot(std::string root);
// The image's file under that folder; empty without a root.
std::string ImagePath(const SImage& image);

}  // namespace Platform::Win::Resources
