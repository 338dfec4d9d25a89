/*
 * Finds the text properties attached to an atomic and turns their words into flag bits and blend
 * factors. GetUserProperty joins the array search and the key search; its result may be null,
 * which both parsers accept.
 */
#include "TwRwExt/Models/UserProperties.h"

#include <strings.h>

#include <cstring>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/UserData.h"

namespace Kit = Platform::Kit;

namespace TwRw {

// The geometry's array wins; the frame is asked only when the geometry is absent or has none.
Kit::UserDataArray* FindUserPropertyArray(Kit::Atomic* atomic) {
    if (atomic == nullptr) return nullptr;
    if (Kit::Geometry* geometry = atomic->GetGeometry())
        if (Kit::UserDataArray* array = geometry->UserData().Find(kUserPropertiesArrayName)) return array;
    if (Kit::Frame* frame = atomic->GetFrame()) return frame->UserData().Find(kUserPropertiesArrayName);
    return nullptr;
}

const char* GetUserPropertyValue(const Kit::UserDataArray* array, const char* key) {
    if (array == nullptr || key == nullptr || array->format != Kit::UserDataFormat::String) return nullptr;
    const size_t keyLength = std::strlen(key);
    for (const std::string& entry : array->strings) {
        // Entries may hold zero bytes; the text ends at the first.
        const char* text = entry.c_str();
        // This is only a prefix test. For the key "effect", the entry "effect2=Rock" passes here
        // but stops at the "2" with no "=" seen, so the search goes on.
        if (std::strlen(text) < keyLength || strncasecmp(text, key, keyLength) != 0) continue;
        const char* p = text + keyLength;
        bool equals = false;
        while (*p == ' ' || *p == '\t' || *p == '=') {
            if (*p == '=') equals = true;
            ++p;
        }
        // The value runs to the end of the text, trailing blanks included; "srcblend = zero"
        // yields "zero".
        if (equals) return p;
    }
    return nullptr;
}

const char* GetUserProperty(Kit::Atomic* atomic, const char* key) {
    return GetUserPropertyValue(FindUserPropertyArray(atomic), key);
}

uint8_t ParseAlphaMode(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    if (strcasecmp(text, "onepass") == 0) return kAlphaModeOnePass;
    for (const char* word : {"twopass", "building", "ornamental", "default"})
        if (strcasecmp(text, word) == 0) return kAlphaModeTwoPass;
    return 0;
}

// The whole word must match, in any case; null, empty or unknown text gives the default.
uint8_t ParseBlendMode(const char* text, uint8_t defaultValue) {
    if (text == nullptr) return defaultValue;
    static const struct {
        const char* word;
        uint8_t value;
    } kWords[] = {{"zero", 1},     {"one", 2},       {"srcalpha", 5},
                  {"invsrcalpha", 6}, {"destalpha", 7}, {"invdestalpha", 8}};
    for (const auto& w : kWords)
        if (strcasecmp(text, w.word) == 0) return w.value;
    return defaultValue;
}

}  // namespace TwRw
