/*
 * Compiled resource folders add their sets to one process-wide list, and the Find functions search
 * it through FindResource, which tries the sets of the current language first and the neutral ones
 * second. LoadString builds on FindString. The language is read afresh at each lookup, so a change
 * takes effect with the next call. The pointers handed out lead straight into the registered
 * tables. Image files are located separately, from a root folder that the program or the
 * environment supplies.
 */
#include "Platform/Win/Resources/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "Platform/Win/System/Language.h"
#include "Platform/Win/Ui/Messages.h"

namespace Platform::Win {
namespace {

// Built on first use, because sets register from static initialisers in other files, possibly
// before this file's own statics exist.
std::vector<const Resources::SResourceSet*>& ResourceSets() {
    static std::vector<const Resources::SResourceSet*> sets;
    return sets;
}

LANGID g_ResourceLanguage = 0;

// The sets to search: the resource language's first, then the neutral ones.
template <class TEntry, class TSelect, class TMatch>
const TEntry* FindResource(TSelect select, TMatch match) {
    const uint16_t primary = PRIMARYLANGID(GetResourceLanguage());
    // Only the primary language counts: 0x0807 has primary 0x07 and gets the 0x0407 tables, while
    // 0x040C gets the English ones.
    const uint16_t wanted = primary == LANG_GERMAN ? LANG_ID_GERMAN : LANG_ID_ENGLISH_US;
    for (int pass = 0; pass < 2; ++pass) {
        // Within a pass the first registered match wins, so a number used twice in one language
        // hides the later entry.
        for (const Resources::SResourceSet* set : ResourceSets()) {
            const bool take = pass == 0 ? set->language == wanted : set->language == 0;
            if (!take) continue;
            for (const TEntry& entry : select(*set)) {
                if (match(entry)) return &entry;
            }
        }
    }
    return nullptr;
}

}  // namespace

void SetResourceLanguage(LANGID language) { g_ResourceLanguage = language; }

LANGID GetResourceLanguage() { return g_ResourceLanguage != 0 ? g_ResourceLanguage : GetUserDefaultLangID(); }

int LoadString(UINT id, char16_t* buffer, int max) {
    if (buffer == nullptr || max <= 0) return 0;
    buffer[0] = 0;
    const Resources::SString* entry = Resources::FindString(id);
    if (entry == nullptr) return 0;
    // One place is kept for the terminator, which copy does not write: max 7 yields 6 characters
    // of a longer text.
    const size_t n = std::min(entry->text.size(), static_cast<size_t>(max - 1));
    entry->text.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

}  // namespace Platform::Win

namespace Platform::Win::Resources {

bool RegisterResourceSet(const SResourceSet* set) {
    ResourceSets().push_back(set);
    return true;
}

const SString* FindString(uint32_t id) {
    return FindResource<SString>([](const SResourceSet& s) { return s.strings; },
                                 [id](const SString& e) { return e.id == id; });
}

const SMenu* FindMenu(uint32_t id) {
    return FindResource<SMenu>([](const SResourceSet& s) { return s.menus; },
                               [id](const SMenu& e) { return e.id == id; });
}

const SAcceleratorTable* FindAcceleratorTable(uint32_t id) {
    return FindResource<SAcceleratorTable>([](const SResourceSet& s) { return s.accelerators; },
                                           [id](const SAcceleratorTable& e) { return e.id == id; });
}

const SDialog* FindDialog(uint32_t id) {
    return FindResource<SDialog>([](const SResourceSet& s) { return s.dialogs; },
                                 [id](const SDialog& e) { return e.id == id; });
}

const SToolbar* FindToolbar(uint32_t id) {
    return FindResource<SToolbar>([](const SResourceSet& s) { return s.toolbars; },
                                  [id](const SToolbar& e) { return e.id == id; });
}

// The kind is part of the key, so a bitmap and a cursor may share a number.
const SImage* FindImage(uint32_t id, EImageKind kind) {
    return FindResource<SImage>([](const SResourceSet& s) { return s.images; },
                                [id, kind](const SImage& e) { return e.id == id && e.kind == kind; });
}

}  // namespace Platform::Win::Resources

namespace Platform::Win::Resources {
namespace {

std::optional<std::string>& ImageRoot() {
    static std::optional<std::string> root;
    return root;
}

}  // namespace

void SetImageRoot(std::string root) {
    if (root.empty()) {
        ImageRoot().reset();
    } else {
        ImageRoot() = std::move(root);
    }
}

std::string ImagePath(const SImage& image) {
    std::string root;
    if (ImageRoot()) {
        // A root set by the program wins; the environment is consulted, on each call, only while
        // none is set.
        root = *ImageRoot();
    } else if (const char* fromEnvironment = std::getenv("TW_DATA_ROOT")) {
        root = fromEnvironment;
    }
    // Must come before back(), which is undefined on an empty string.
    if (root.empty()) return {};
    if (root.back() != '/') root += '/';
    return root + std::string(kImageFolder) + std::string(image.file);
}

}  // namespace Platform::Win::Resources
