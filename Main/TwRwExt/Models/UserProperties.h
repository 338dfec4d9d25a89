#pragma once
// The user properties the modelling tool exports on atomics ("effect=Rock",
// "alphablendmode = twopass", ...) and the words of the alpha and blend
// properties.

#include <cstdint>

namespace Platform::Kit {
class Atomic;
struct UserDataArray;
}  // namespace Platform::Kit

namespace TwRw {

// The name of the user-data array that holds the properties.
inline constexpr const char* kUserPropertiesArrayName = "3dsmax User Properties";

// Alpha-mode bits of an atomic's object flags.
inline constexpr uint8_t kAlphaModeOnePass = 0x40;
inline constexpr uint8_t kAlphaModeTwoPass = 0x80;

Platform::Kit::UserDataArray* FindUserPropertyArray(Platform::Kit::Atomic* atomic);
// The value of the first entry whose key is `key` (any case) followed by
// blanks and at least one "="; null when none matches or the array holds
// no strings.  The pointer lives as long as the entry.
const char* GetUserPropertyValue(const Platform::Kit::UserDataArray* array, const char* key);
const char* GetUserProperty(Platform::Kit::Atomic* atomic, const char* key);

// 0, kAlphaModeOnePass or kAlphaModeTwoPass.
uint8_t ParseAlphaMode(const char* text);
// The blend factor a word names, else `defaultValue`.
uint8_t ParseBlendMode(const char* text, uint8_t defaultValue);

}  // namespace TwRw
