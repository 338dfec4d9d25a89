/*
 * Loads one text section for the whole process and answers key lookups from it. A single holder
 * carries the state: LoadInGameTexts makes it on its first call, the lookups read it, and
 * ReleaseInGameTexts drops it so that a later load starts afresh. The holder stays even when
 * loading fails, so its existence means "tried" while a non-null Section means "loaded". No
 * locking guards the holder or the hook.
 */
#include "EGameLogic/Services/InGameTexts.h"

#include <cstring>
#include <memory>

#include "TwLib/Log/LogWriter.h"
#include "TwLib/Text/TextSet.h"

namespace EGL {
namespace {

constexpr const char* kInGameSection = "InGame";
constexpr const char* kInGameDefaultLanguage = "tw";

struct SInGameTextsReleaser {
    template <class T>
    void operator()(T* object) const {
        object->Release();
    }
};

// Made at the first load: the text object and its opened section, both
// empty when the load failed.
struct SInGameTextHolder {
    std::unique_ptr<Tw::IText, SInGameTextsReleaser> Text;
    // Declared after Text so that it is destroyed first: members go in reverse order, and the
    // section came from the text object.
    std::unique_ptr<Tw::ITextSet, SInGameTextsReleaser> Section;
    std::string Language;
};

std::unique_ptr<SInGameTextHolder> g_InGameTexts;
InGameTextsHook g_InGameTextsHook = nullptr;

// Compares against ASCII ranges, so the outcome does not depend on the locale; "en_US" passes,
// "../en" fails at its first dot. An empty name would pass, which is why the caller puts in the
// default beforehand.
bool IsPlainInGameLanguageName(const char* name) {
    for (const char* c = name; *c != '\0'; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

void LoadInGameTexts(const char* language) {
    // Also returns after a failed attempt; only ReleaseInGameTexts makes another try possible.
    if (g_InGameTexts != nullptr) return;
    g_InGameTexts = std::make_unique<SInGameTextHolder>();
    const char* name = language != nullptr && language[0] != '\0' ? language : kInGameDefaultLanguage;
    if (!IsPlainInGameLanguageName(name)) {
        Tw::LogPrintf("The language \"%s\" is no plain name; the in-game texts of \"%s\" are used.\n", name,
                      kInGameDefaultLanguage);
        name = kInGameDefaultLanguage;
    }
    g_InGameTexts->Language = name;
    g_InGameTexts->Text.reset(Tw::CreateTextManager());
    if (g_InGameTexts->Text != nullptr) {
        g_InGameTexts->Text->SetLanguage(name);
        g_InGameTexts->Section.reset(g_InGameTexts->Text->LoadTextSet(kInGameSection));
        // Drops the text object too, so a failed load keeps nothing but the language name.
        if (g_InGameTexts->Section == nullptr) g_InGameTexts->Text.reset();
    }
    // The hook gets the argument as passed, not the name chosen above: for a null language it
    // receives "" while GetInGameTextsLanguage answers "tw".
    if (g_InGameTextsHook != nullptr) g_InGameTextsHook(language != nullptr ? language : "");
}

bool AreInGameTextsLoaded() { return g_InGameTexts != nullptr && g_InGameTexts->Section != nullptr; }

const std::u16string& GetInGameText(const char* key) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::u16string s_Empty;
    if (!AreInGameTextsLoaded() || key == nullptr) return s_Empty;
    return g_InGameTexts->Section->GetTextByName(key);
}

const char* GetInGameTextsLanguage() { return g_InGameTexts != nullptr ? g_InGameTexts->Language.c_str() : ""; }

void SetInGameTextsHook(InGameTextsHook hook) { g_InGameTextsHook = hook; }

void ReleaseInGameTexts() { g_InGameTexts.reset(); }

}  // namespace EGL
