#pragma once
// The editor's in-game texts: the text section "InGame" of the configured
// language, loaded once for the whole process at start-up.  Lookups by key
// give the empty text while nothing is loaded.

#include <string>

namespace EGL {

// Called with the language name after every load attempt.
using InGameTextsHook = void (*)(const char* language);

// Once per process (later calls do nothing): the text object for the
// language ("tw" for an empty or missing name, and for a name of other
// characters than letters, digits, '_' and '-', which could leave the text
// folder) and its section "InGame"; a section that cannot be opened leaves
// nothing loaded.  Then the hook, when one is set, whatever the outcome.
void LoadInGameTexts(const char* language);
// Whether the section is loaded.
bool AreInGameTextsLoaded();
// The text of the key in the section; the empty text when none.
const std::u16string& GetInGameText(const char* key);
// The language the texts were asked for ("" before the first load).
const char* GetInGameTextsLanguage();
void SetInGameTextsHook(InGameTextsHook hook);
// Releases what was loaded; the next LoadInGameTexts loads again (at the
// end of the program, and between tests).
void ReleaseInGameTexts();

}  // namespace EGL
