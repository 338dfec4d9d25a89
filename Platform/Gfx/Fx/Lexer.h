#pragma once
// Splits preprocessed effect text into tokens.  A GLSL block "{{ ... }}" is
// one token holding its code as written; it ends at the first "}}" outside
// the code's own braces.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Gfx/Fx/Preprocessor.h"

namespace Platform::Gfx::Fx {

enum class TokenKind : uint8_t { Identifier, Number, String, Punct, Glsl, End };

struct Token {
    TokenKind kind = TokenKind::End;
    char punct = 0;    // TokenKind::Punct
    std::string text;  // identifier, number as written, string value, GLSL code
    SourceLocation at;
    std::vector<SourceLocation> lines;  // GLSL code: where each of its lines comes from
};

// Ends with one TokenKind::End token.  Throws CompileError.
std::vector<Token> Tokenize(const Preprocessed& source);

}  // namespace Platform::Gfx::Fx
