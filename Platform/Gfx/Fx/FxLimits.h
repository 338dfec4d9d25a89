#pragma once
// Bounds on what an effect file may ask for.  Effect files come from the
// game data and from map makers' folders, so each bound turns a file that
// would take unbounded time or memory into a clear compile error.

#include <cstddef>
#include <cstdint>

namespace Platform::Gfx::Fx::Limits {

inline constexpr uint32_t kIncludeDepth = 32;        // nested #include levels
inline constexpr uint32_t kIncludeOpens = 1024;      // #include directives followed in one effect
inline constexpr uint32_t kMacroDepth = 32;          // nested macro expansions
inline constexpr size_t kMacroCount = 4096;          // #define names alive at once
inline constexpr size_t kLineBytes = 64 * 1024;      // one line after macro expansion
inline constexpr size_t kSourceBytes = 8u << 20;     // all text after preprocessing
inline constexpr size_t kTokens = 1u << 20;          // tokens of the preprocessed text
inline constexpr uint32_t kArrayElements = 4096;     // elements of one array parameter
inline constexpr uint32_t kAllArrayElements = 65536; // elements of all array parameters together
inline constexpr uint32_t kParameters = 4096;
inline constexpr uint32_t kSamplers = 256;
inline constexpr uint32_t kPrograms = 1024;
inline constexpr uint32_t kTechniques = 1024;
inline constexpr uint32_t kPasses = 4096;            // of all techniques together
inline constexpr uint32_t kAnnotations = 65536;      // of all objects together
inline constexpr uint32_t kRegisters = 256;          // constant registers c0 .. c255, pc0 .. pc255
inline constexpr uint32_t kSamplerStages = 16;       // samplers one pass binds

}  // namespace Platform::Gfx::Fx::Limits
