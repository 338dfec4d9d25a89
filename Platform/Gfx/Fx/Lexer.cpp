/*
 * Turns preprocessed lines into a flat token list in one forward pass. The main loop picks a token
 * kind from the character at the current column, and the readers for strings and GLSL blocks
 * answer the column to go on from. The current line is a member shared with the GLSL reader,
 * because a block can end many lines below its start. Block comments can span lines too, so that
 * state is carried from one line to the next. Bad input stops the run through the source's Fail; a
 * finished list closes with an End token.
 */
#include "Platform/Gfx/Fx/Lexer.h"

#include <string_view>

#include "Platform/Gfx/Fx/FxLimits.h"
#include "Platform/Gfx/Fx/FxText.h"

namespace Platform::Gfx::Fx {
namespace {

constexpr std::string_view kLexPunctuation = ";:,=<>[](){}-+|";

// Good for one Run, since the token list is moved out at the end. The source is held by reference
// and must outlive the object.
class LexRun {
public:
    explicit LexRun(const Preprocessed& source) : m_Source(source) {}

    std::vector<Token> Run() {
        const auto& lines = m_Source.lines;
        for (m_Line = 0; m_Line < lines.size(); ++m_Line) {
            size_t i = 0;
            while (i < lines[m_Line].text.size()) {
                // A GLSL block moves on to later lines: look the line up each time.
                const std::string& text = lines[m_Line].text;
                const SourceLocation at = lines[m_Line].at;
                const char c = text[i];
                // Tested first, so that quotes, // and {{ inside a block comment are not read as
                // tokens.
                if (m_InComment) {
                    const size_t close = text.find("*/", i);
                    if (close == std::string::npos) break;
                    m_InComment = false;
                    i = close + 2;
                } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                    ++i;
                } else if (text.compare(i, 2, "//") == 0) {
                    break;
                } else if (text.compare(i, 2, "/*") == 0) {
                    m_InComment = true;
                    i += 2;
                } else if (text.compare(i, 2, "{{") == 0) {
                    // Two adjacent braces start a GLSL block wherever they stand, so nested braces
                    // in an initialiser need a space between them: "{ {1, 2}, {3, 4} }".
                    i = Glsl(i + 2);
                } else if (Text::IsIdentStart(c)) {
                    size_t j = i + 1;
                    while (j < text.size() && Text::IsIdentChar(text[j])) ++j;
                    Push(TokenKind::Identifier, 0, text.substr(i, j - i), at);
                    i = j;
                } else if (Text::IsDigit(c) || (c == '.' && i + 1 < text.size() && Text::IsDigit(text[i + 1]))) {
                    size_t j = i + 1;
                    // A sign joins the number only after an exponent letter: "1e-3" is one token,
                    // "1-3" is three. In hex text E is a digit, so "0x1E-3" is three tokens as
                    // well.
                    const bool hex = c == '0' && j < text.size() && (text[j] == 'x' || text[j] == 'X');
                    while (j < text.size()) {
                        const char d = text[j];
                        if (Text::IsIdentChar(d) || d == '.') {
                            ++j;
                        } else if ((d == '+' || d == '-') && !hex && (text[j - 1] == 'e' || text[j - 1] == 'E')) {
                            ++j;
                        } else {
                            break;
                        }
                    }
                    Push(TokenKind::Number, 0, text.substr(i, j - i), at);
                    i = j;
                } else if (c == '"') {
                    i = String(text, i + 1, at);
                } else if (kLexPunctuation.find(c) != std::string_view::npos) {
                    // Each punctuation token is one character, so ">=" reaches the parser as '>'
                    // followed by '='.
                    Push(TokenKind::Punct, c, {}, at);
                    ++i;
                } else {
                    const unsigned code = static_cast<unsigned char>(c);
                    std::string shown = code >= 0x20 && code < 0x7F ? std::string(1, c) : "\\x" + Hex(code);
                    m_Source.Fail(at, "unexpected character '" + shown + "'");
                }
            }
        }
        SourceLocation end{};
        // The End token borrows the last line's location, so an error about missing text points at
        // the end of the source. Empty source leaves the default location.
        if (!lines.empty()) end = lines.back().at;
        if (m_InComment) m_Source.Fail(end, "comment not closed at the end of the effect");
        Push(TokenKind::End, 0, {}, end);
        return std::move(m_Tokens);
    }

private:
    static std::string Hex(unsigned value) {
        const char* digits = "0123456789ABCDEF";
        return std::string{digits[(value >> 4) & 0xF], digits[value & 0xF]};
    }

    void Push(TokenKind kind, char punct, std::string text, SourceLocation at) {
        if (m_Tokens.size() >= Limits::kTokens) m_Source.Fail(at, "too many tokens");
        m_Tokens.push_back(Token{kind, punct, std::move(text), at, {}});
    }

    size_t String(const std::string& text, size_t i, SourceLocation at) {
        std::string value;
        while (i < text.size() && text[i] != '"') {
            // A backslash yields the character after it, with n and t translated, so \" puts a
            // quote in the value without closing the string.
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char e = text[i + 1];
                value.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
                i += 2;
            } else {
                value.push_back(text[i++]);
            }
        }
        if (i >= text.size()) m_Source.Fail(at, "string not closed on its line");
        Push(TokenKind::String, 0, std::move(value), at);
        return i + 1;
    }

    // Reads GLSL code from column `i` of the current line up to the closing
    // "}}"; answers the column after it (on the line where it ends).
    size_t Glsl(size_t i) {
        const SourceLocation start = m_Source.lines[m_Line].at;
        std::string code;
        std::vector<SourceLocation> lines;
        // Braces opened by the code itself. "}}" closes the block only at depth 0: in "{ if (a) {
        // b(); }} }}" the first pair takes the depth from 2 to 0 and the second ends the block.
        int depth = 0;
        bool comment = false;
        for (; m_Line < m_Source.lines.size(); ++m_Line, i = 0) {
            const std::string& text = m_Source.lines[m_Line].text;
            size_t from = i;
            while (i < text.size()) {
                // Comments stay in the copied text but are stepped over here, so braces inside
                // them neither change the depth nor close the block.
                if (comment) {
                    const size_t close = text.find("*/", i);
                    if (close == std::string::npos) {
                        i = text.size();
                        break;
                    }
                    comment = false;
                    i = close + 2;
                    continue;
                }
                if (text.compare(i, 2, "//") == 0) {
                    i = text.size();
                    break;
                }
                if (text.compare(i, 2, "/*") == 0) {
                    comment = true;
                    i += 2;
                    continue;
                }
                const char c = text[i];
                if (c == '{') {
                    ++depth;
                } else if (c == '}') {
                    if (depth == 0 && text.compare(i, 2, "}}") == 0) {
                        code.append(text, from, i - from);
                        // The closing line gets an entry although it adds no newline, so `lines`
                        // has one entry more than the code has newlines.
                        lines.push_back(m_Source.lines[m_Line].at);
                        Push(TokenKind::Glsl, 0, std::move(code), start);
                        m_Tokens.back().lines = std::move(lines);
                        return i + 2;
                    }
                    if (depth == 0) m_Source.Fail(m_Source.lines[m_Line].at, "'}' without '{' in GLSL code");
                    --depth;
                }
                ++i;
            }
            code.append(text, from, std::string::npos);
            code.push_back('\n');
            lines.push_back(m_Source.lines[m_Line].at);
        }
        m_Source.Fail(start, "GLSL block not closed with }}");
    }

    const Preprocessed& m_Source;
    std::vector<Token> m_Tokens;
    size_t m_Line = 0;
    bool m_InComment = false;
};

}  // namespace

std::vector<Token> Tokenize(const Preprocessed& source) {
    LexRun run(source);
    return run.Run();
}

}  // namespace Platform::Gfx::Fx
