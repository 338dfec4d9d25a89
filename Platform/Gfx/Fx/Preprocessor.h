#pragma once
// The effect preprocessor: the first pass over an effect file.  It checks
// the "// tw-effect 1" header, follows #include through the caller's
// IInclude only (never the disk), keeps #define macros (object-like, from
// the file, the caller's list and the debug flag), drops what #ifdef /
// #ifndef / #else / #endif leave out, and expands macros in the remaining
// text, GLSL blocks included.  Every line keeps the file and line it came
// from, for error messages.
//
// Directives apply to the whole file, GLSL blocks too: a block is already
// known to be vertex or fragment code, so TW_VERTEX and TW_FRAGMENT exist
// only for the GLSL compiler, not for these directives.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Gfx/Fx/FxTypes.h"

namespace Platform::Gfx::Fx {

class IInclude;

// An effect that cannot be compiled; what() is "file(line): message".
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceLocation {
    uint32_t file = 0;  // index into Preprocessed::files
    uint32_t line = 0;  // 1-based
};

struct SourceLine {
    SourceLocation at;
    std::string text;
};

struct Preprocessed {
    std::vector<std::string> files;  // [0] the effect's own name, then includes as named
    std::vector<SourceLine> lines;   // active lines, macros expanded, directives removed
    std::vector<std::pair<std::string, std::string>> defines;  // alive at the end, by name

    // "file(line): message"
    std::string Where(SourceLocation at) const;
    [[noreturn]] void Fail(SourceLocation at, const std::string& message) const;
};

struct PreprocessInput {
    std::string_view source;
    std::string name;              // how errors name the effect's own file
    const Macro* macros = nullptr;  // ends with a null Name
    IInclude* include = nullptr;
    uint32_t flags = 0;  // FXCREATE_DEBUG defines TW_DEBUG 1
};

// Throws CompileError.
Preprocessed Preprocess(const PreprocessInput& input);

}  // namespace Platform::Gfx::Fx
