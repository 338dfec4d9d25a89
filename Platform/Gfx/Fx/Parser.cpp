/*
 * Builds the EffectData of one effect by recursive descent over the token list. A parameter,
 * sampler, program or technique is parsed into a local object, checked, counted against its limit
 * and appended to the data, where others refer to it by index. Names are resolved as they are
 * read, so parameters must be declared before the samplers and passes that use them, and programs
 * before their passes. Usage is computed once, after the last declaration. Errors leave through
 * Fail with a source location, so the caller gets a whole effect or none.
 */
#include "Platform/Gfx/Fx/Parser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Fx/FxLimits.h"
#include "Platform/Gfx/Fx/Lexer.h"
#include "Platform/Gfx/Fx/Usage.h"
#include "Platform/Gfx/Types.h"

namespace Platform::Gfx::Fx {
namespace {

// A type word of the effect language and its shape as type, rows and columns. float3 is one row of
// three columns.
struct PaTypeName {
    const char* name;
    Shape shape;
};

constexpr PaTypeName kPaTypes[] = {
    {"bool", {ValueType::Bool, 1, 1}},     {"int", {ValueType::Int, 1, 1}},
    {"float", {ValueType::Float, 1, 1}},   {"float2", {ValueType::Float, 1, 2}},
    {"float3", {ValueType::Float, 1, 3}},  {"float4", {ValueType::Float, 1, 4}},
    {"float4x4", {ValueType::Float, 4, 4}}, {"texture", {ValueType::Texture, 1, 1}},
    {"string", {ValueType::String, 1, 1}},
};

// Writes the shape only on a match. Literals also uses it just to ask whether a word is a type
// name.
bool PaFindType(std::string_view name, Shape* shape) {
    for (const PaTypeName& t : kPaTypes) {
        if (name == t.name) {
            *shape = t.shape;
            return true;
        }
    }
    return false;
}

// Parses a number as written in effect files ("1", "-2.5", "1e3", "0.5f",
// "0x1F"); false when the text is no number.
bool PaNumber(std::string_view text, double* value) {
    // Hex comes before the suffix test because F is a digit here: "0x1F" is 31. A value of more
    // than 32 bits fails, and a bare "0x" drops to the decimal path, which stops at the x and
    // refuses it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t v = 0;
        const auto r = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
        if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
        *value = v;
        return true;
    }
    // One suffix letter is dropped, so "0.5f" reads as 0.5.
    if (!text.empty() && (text.back() == 'f' || text.back() == 'F' || text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
    }
    if (text.empty()) return false;
    // from_chars does not depend on the C locale and may stop early, so the end pointer has to be
    // checked. "1.2.3", which the lexer passes on as one number, is refused here.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(*value);
}

// One parse of one effect; the result is moved out, so an object serves a single Run. The token
// list does not change after construction, so Token references held across further Next calls stay
// valid.
class PaRun {
public:
    PaRun(const Preprocessed& source, std::vector<Token> tokens) : m_Source(source), m_Tokens(std::move(tokens)) {}

    EffectData Run(std::string name, uint32_t flags) {
        m_Data.name = std::move(name);
        m_Data.flags = flags;
        m_Data.files = m_Source.files;
        m_Data.defines = m_Source.defines;
        while (Peek().kind != TokenKind::End) TopLevel();
        // Parsing itself adds nothing to the passes' sampler lists, so the limit check below has
        // to follow this call.
        ComputeUsage(&m_Data);
        for (const Technique& technique : m_Data.techniques) {
            for (const Pass& pass : technique.passes) {
                if (pass.samplers.size() > Limits::kSamplerStages) {
                    Fail(pass.at, "pass '" + pass.name + "' uses more than " + std::to_string(Limits::kSamplerStages) +
                                      " samplers");
                }
            }
        }
        return std::move(m_Data);
    }

private:
    // ------------------------------------------------------------ tokens
    const Token& Peek(size_t ahead = 0) const {
        // Looking past the end answers the last token, which Tokenize makes an End, so callers can
        // look ahead without a bounds test.
        const size_t i = m_Pos + ahead;
        return i < m_Tokens.size() ? m_Tokens[i] : m_Tokens.back();
    }
    const Token& Next() {
        const Token& t = Peek();
        // The End token is never passed, so a loop waiting for a closing brace meets it again and
        // fails instead of running on. The list must hold at least one token, or size() - 1 would
        // wrap.
        if (m_Pos < m_Tokens.size() - 1) ++m_Pos;
        return t;
    }
    bool IsPunct(char c, size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Punct && t.punct == c;
    }
    bool IsWord(std::string_view word) const {
        return Peek().kind == TokenKind::Identifier && Peek().text == word;
    }
    // Consumes the token only when it matches. Callers can therefore try optional parts in turn,
    // and Expect can still describe the token that did not fit.
    bool Accept(char c) {
        if (!IsPunct(c)) return false;
        Next();
        return true;
    }
    [[noreturn]] void Fail(SourceLocation at, const std::string& message) const { m_Source.Fail(at, message); }
    static std::string Describe(const Token& t) {
        switch (t.kind) {
            case TokenKind::Identifier: return "'" + t.text + "'";
            case TokenKind::Number: return "'" + t.text + "'";
            case TokenKind::String: return "a string";
            // Starts from a std::string because adding a char to a string literal would move the
            // pointer instead of joining text.
            case TokenKind::Punct: return std::string("'") + t.punct + "'";
            case TokenKind::Glsl: return "a GLSL block";
            case TokenKind::End: return "the end of the effect";
        }
        return "?";
    }
    void Expect(char c, const std::string& where) {
        if (Accept(c)) return;
        std::string message = "expected '";
        message.append(1, c).append("' ").append(where).append(", found ").append(Describe(Peek()));
        Fail(Peek().at, message);
    }
    const Token& ExpectIdentifier(const char* what) {
        if (Peek().kind != TokenKind::Identifier) {
            std::string message = "expected ";
            message.append(what).append(", found ").append(Describe(Peek()));
            Fail(Peek().at, message);
        }
        return Next();
    }
    // The value is tested as a double before the cast, so a large number is refused and not
    // wrapped. For a limit of 4096, "16", "0x10" and "16.0" all give 16, while "0", "2.5" and
    // "4097" fail. "-1" fails too, as its sign is a token of its own.
    uint32_t ExpectCount(const char* what, uint32_t limit) {
        const Token& t = Next();
        double v = 0;
        if (t.kind != TokenKind::Number || !PaNumber(t.text, &v) || v != std::floor(v) || v < 1 || v > limit) {
            Fail(t.at, std::string(what) + " must be a whole number from 1 to " + std::to_string(limit));
        }
        return static_cast<uint32_t>(v);
    }

    // ------------------------------------------------------------ top level
    void TopLevel() {
        const Token& t = Peek();
        if (t.kind != TokenKind::Identifier) Fail(t.at, "unexpected " + Describe(t));
        // A word that is no keyword here is taken as the type of a parameter. After "shared" the
        // keywords are no longer looked at, so "shared technique" fails with unknown type
        // 'technique'.
        if (t.text == "technique") return ParseTechnique();
        if (t.text == "sampler2D" || t.text == "sampler2DShadow") return ParseSampler();
        if (t.text == "glsl_common") {
            Next();
            const Token& code = Next();
            if (code.kind != TokenKind::Glsl) Fail(code.at, "expected a GLSL block {{ ... }} after glsl_common");
            m_Data.common += code.text;
            // A block's code has one newline fewer than it has lines. Adding the missing one keeps
            // common and commonLines in step: a three-line block adds three newlines and three
            // entries, and the next block starts on a line of its own.
            m_Data.common += "\n";
            m_Data.commonLines.insert(m_Data.commonLines.end(), code.lines.begin(), code.lines.end());
            return;
        }
        if (t.text == "glsl_vertex" || t.text == "glsl_fragment") return ParseProgram();
        bool shared = false;
        if (t.text == "shared") {
            shared = true;
            Next();
        }
        ParseParameter(shared);
    }

    // Parameters and samplers share one set of names. Programs and techniques are checked against
    // sets of their own, so a technique may have the name of a parameter.
    void CheckGlobalName(const Token& name) {
        if (!m_GlobalNames.insert(name.text).second) Fail(name.at, "'" + name.text + "' is declared twice");
        if (name.text.compare(0, 3, "tw_") == 0) Fail(name.at, "names beginning with tw_ are reserved");
    }

    int32_t FindParameter(const std::string& name) const {
        const auto it = m_ParameterIndex.find(name);
        return it == m_ParameterIndex.end() ? -1 : it->second;
    }

    void Count(uint32_t* counter, uint32_t add, uint32_t limit, SourceLocation at, const char* what) {
        // Comparing with what is left avoids a sum that could overflow, and the subtraction cannot
        // wrap because a counter never passes its limit. With 65000 of 65536 array elements used,
        // 600 more fail since only 536 are left.
        if (add > limit - *counter) Fail(at, std::string("too many ") + what + " (at most " + std::to_string(limit) + ")");
        *counter += add;
    }

    // ------------------------------------------------------------ values
    // One literal of a numeric initialiser, as a word of `type`.
    uint32_t Literal(ValueType type) {
        bool negative = false;
        // The lexer delivers a sign as a separate token. Just one is taken, so "--1" fails at the
        // second, and "-true" is refused below.
        if (IsPunct('-') || IsPunct('+')) negative = Next().punct == '-';
        const Token& t = Next();
        double v = 0;
        if (t.kind == TokenKind::Identifier && (t.text == "true" || t.text == "false") && !negative) {
            v = t.text == "true" ? 1 : 0;
        } else if (t.kind != TokenKind::Number || !PaNumber(t.text, &v)) {
            Fail(t.at, "expected a number, found " + Describe(t));
        }
        if (negative) v = -v;
        switch (type) {
            case ValueType::Float: return FloatBits(static_cast<float>(v));
            case ValueType::Bool: return v != 0 ? 1u : 0u;
            default:
                // The range spans signed and unsigned 32-bit values, and the step through int64_t
                // keeps the conversion of negative ones defined: -1 and 4294967295 both become
                // 0xFFFFFFFF. A fraction is cut off, so 2.7 gives 2.
                if (v < -2147483648.0 || v > 4294967295.0) Fail(t.at, "number out of range");
                return static_cast<uint32_t>(static_cast<int64_t>(v));
        }
    }

    // Numbers of an initialiser: one literal, "{ ... }" (braces may nest) or
    // "floatN( ... )"; at most `count` + 1 are read.
    void Literals(ValueType type, uint32_t count, std::vector<uint32_t>* words, int depth = 0) {
        // Bounds the recursion, whose depth the effect text decides. The outermost call has depth
        // 0 and depth 8 is still accepted.
        if (depth > 8) Fail(Peek().at, "initialiser nested too deeply");
        char close = 0;
        Shape ignored;
        if (Accept('{')) {
            close = '}';
        } else if (Peek().kind == TokenKind::Identifier && PaFindType(Peek().text, &ignored) && IsPunct('(', 1)) {
            // The type name only opens a group and is not compared with the parameter's type.
            // "float4 p = {float3(1, 2, 3), 4};" yields four words, each converted to `type`.
            Next();
            Next();
            close = ')';
        }
        if (close == 0) {
            words->push_back(Literal(type));
            return;
        }
        // Empty braces add no values; the count check in Initialiser then refuses them.
        if (!IsPunct(close)) {
            for (;;) {
                // Tested before each value, so at most one value too many is stored. For a float2,
                // "{1, 2, 3}" is read whole and Initialiser reports 3 values where 2 are expected;
                // a fourth value would stop here.
                if (words->size() > count) Fail(Peek().at, "too many values in the initialiser");
                if (IsPunct('{') || (Peek().kind == TokenKind::Identifier && IsPunct('(', 1))) {
                    Literals(type, count, words, depth + 1);
                } else {
                    words->push_back(Literal(type));
                }
                if (!Accept(',')) break;
                if (IsPunct(close)) break;  // a trailing comma
            }
        }
        Expect(close, "at the end of the initialiser");
    }

    // The initialiser after '=' of a parameter or annotation.
    void Initialiser(const Shape& shape, uint32_t elements, SourceLocation at, std::vector<uint32_t>* words,
                     std::string* text) {
        if (shape.type == ValueType::Texture) Fail(at, "a texture takes no initialiser");
        if (shape.type == ValueType::String) {
            const Token& t = Next();
            if (t.kind != TokenKind::String) Fail(t.at, "expected a string, found " + Describe(t));
            *text = t.text;
            return;
        }
        // `elements` is 0 for a parameter that is not an array, which still holds one value:
        // float3 needs 3 words and float3[2] needs 6. Nothing is filled in, so a lone number for a
        // float4 fails with 1 value against 4.
        const uint32_t count = shape.Components() * (elements == 0 ? 1 : elements);
        // ParseParameter hands in a vector already filled with zeros, which would otherwise be
        // counted as values.
        words->clear();
        Literals(shape.type, count, words);
        if (words->size() != count) {
            Fail(at, "the initialiser has " + std::to_string(words->size()) + " values, " + std::to_string(count) +
                         " expected");
        }
    }

    // Reads an optional "< type name = value; ... >" list; without '<' the result is empty. Names
    // must differ within one list, while the count runs over the whole effect. A list that is
    // never closed fails when the End token turns up in place of a type.
    std::vector<Annotation> Annotations() {
        std::vector<Annotation> list;
        if (!Accept('<')) return list;
        std::unordered_set<std::string> names;
        while (!Accept('>')) {
            const Token& typeToken = ExpectIdentifier("an annotation type");
            Annotation a;
            if (!PaFindType(typeToken.text, &a.shape) || a.shape.type == ValueType::Texture) {
                Fail(typeToken.at, "unknown annotation type '" + typeToken.text + "'");
            }
            const Token& name = ExpectIdentifier("an annotation name");
            if (!names.insert(name.text).second) Fail(name.at, "annotation '" + name.text + "' is declared twice");
            Count(&m_Annotations, 1, Limits::kAnnotations, name.at, "annotations");
            a.name = name.text;
            Expect('=', "after the annotation name");
            Initialiser(a.shape, 0, name.at, &a.words, &a.text);
            Expect(';', "after the annotation");
            list.push_back(std::move(a));
        }
        return list;
    }

    // ------------------------------------------------------------ parameters
    void ParseParameter(bool shared) {
        // The order of the parts is fixed: type, name, array size, semantic and register,
        // annotations, initialiser. The size has to be known before the register checks, which use
        // Count(), and before the value is sized.
        const Token& typeToken = ExpectIdentifier("a type");
        Parameter p;
        if (!PaFindType(typeToken.text, &p.shape)) Fail(typeToken.at, "unknown type '" + typeToken.text + "'");
        const Token& name = ExpectIdentifier("a parameter name");
        CheckGlobalName(name);
        p.name = name.text;
        p.at = name.at;
        p.shared = shared;
        if (Accept('[')) {
            p.elements = ExpectCount("the array size", Limits::kArrayElements);
            Expect(']', "after the array size");
            if (!p.shape.Numeric()) Fail(name.at, "arrays of " + ShapeName(p.shape) + " are not supported");
        }
        // A semantic and a register may come in either order, each at most once, as in ": Tint :
        // register(c4)".
        while (Accept(':')) {
            const Token& word = ExpectIdentifier("a semantic or register");
            if (word.text != "register") {
                if (!p.semantic.empty()) Fail(word.at, "a second semantic");
                p.semantic = word.text;
                continue;
            }
            Expect('(', "after register");
            const Token& reg = ExpectIdentifier("a register such as c12 or pc0");
            const std::string& r = reg.text;
            // Length of the prefix to skip: 1 for "c12", 2 for "pc0", 0 for anything else. The
            // rest must be digits up to the end, so "c" and "c1x" are unknown registers.
            const size_t digits = r.compare(0, 2, "pc") == 0 ? 2 : r.compare(0, 1, "c") == 0 ? 1 : 0;
            uint32_t index = 0;
            const auto parsed = std::from_chars(r.data() + digits, r.data() + r.size(), index);
            if (digits == 0 || parsed.ec != std::errc() || parsed.ptr != r.data() + r.size()) {
                Fail(reg.at, "unknown register '" + r + "'");
            }
            Expect(')', "after the register");
            // Only float4 is accepted, so each element takes one register and Count() can stand
            // for the number of registers below.
            if (!(p.shape == Shape{ValueType::Float, 1, 4})) {
                Fail(reg.at, "register-bound parameter '" + p.name + "' must be a float4 or a float4 array, not " +
                                 ShapeName(p.shape));
            }
            if (p.registerFile != RegisterFile::None) Fail(reg.at, "a second register");
            // The index is tested alone first, so the sum cannot wrap for a huge index. From index
            // 250, a Count() of 6 ends at register 255 and fits; 7 does not.
            if (index >= Limits::kRegisters || index + p.Count() > Limits::kRegisters) {
                Fail(reg.at, "registers of '" + p.name + "' run past register " + std::to_string(Limits::kRegisters - 1));
            }
            p.registerFile = digits == 2 ? RegisterFile::Pixel : RegisterFile::Vertex;
            p.registerIndex = index;
            // Two ranges overlap when each starts before the other ends. If c4 has a Count() of 3
            // it covers c4 to c6, so c6 clashes and c7 does not. The two register files are
            // separate, so c0 and pc0 can both be used.
            for (const Parameter& other : m_Data.parameters) {
                if (other.registerFile == p.registerFile && index < other.registerIndex + other.Count() &&
                    other.registerIndex < index + p.Count()) {
                    Fail(reg.at, "registers of '" + p.name + "' overlap those of '" + other.name + "'");
                }
            }
        }
        p.annotations = Annotations();
        // Without an initialiser the words stay zero.
        p.initial.assign(p.Words(), 0);
        if (Accept('=')) Initialiser(p.shape, p.elements, name.at, &p.initial, &p.initialText);
        Expect(';', "after the parameter");
        Count(&m_ParameterCount, 1, Limits::kParameters, name.at, "parameters");
        Count(&m_ElementCount, p.elements, Limits::kAllArrayElements, name.at, "array elements");
        // The current size is the index the parameter is about to get, and p.name has to be read
        // before p is moved. CheckGlobalName has refused duplicates, so the emplace does insert.
        m_ParameterIndex.emplace(p.name, static_cast<int32_t>(m_Data.parameters.size()));
        m_Data.parameters.push_back(std::move(p));
    }

    // ------------------------------------------------------------ states
    // A parameter named by "<Name>", checked to suit a state.
    uint32_t ParameterReference(const std::string& stateName, bool texture) {
        // The caller has already consumed the '<'. The answer is an index into m_Data.parameters,
        // which stays right because parameters are only ever appended.
        const Token& name = ExpectIdentifier("a parameter name");
        Expect('>', "after the parameter name");
        const int32_t index = FindParameter(name.text);
        if (index < 0) Fail(name.at, "unknown parameter '" + name.text + "'");
        const Parameter& p = m_Data.parameters[index];
        if (texture && p.shape.type != ValueType::Texture) {
            Fail(name.at, "state '" + stateName + "' needs a texture parameter, '" + p.name + "' is " + ShapeName(p.shape));
        }
        // A state takes a single word, so vectors, matrices and arrays are refused along with
        // strings and textures.
        if (!texture && (!p.shape.Numeric() || p.shape.Components() != 1 || p.elements != 0)) {
            Fail(name.at, "state '" + stateName + "' needs a bool, int or float parameter, '" + p.name + "' is " +
                              ShapeName(p.shape));
        }
        return static_cast<uint32_t>(index);
    }

    // Tries the forms in turn: <Name> for a value taken from a parameter, then true or false, then
    // a number, and last the names of the value set. A texture state accepts the first form only.
    StateValue StateValueOf(const std::string& stateName, ValueSet values, bool texture) {
        StateValue v;
        if (Accept('<')) {
            v.isParameter = true;
            v.parameter = ParameterReference(stateName, texture);
            return v;
        }
        if (texture) Fail(Peek().at, "state '" + stateName + "' needs a texture parameter as <Name>");
        const Token& t = Peek();
        if (t.kind == TokenKind::Identifier && (t.text == "true" || t.text == "false")) {
            Next();
            v.literal = t.text == "true" ? 1 : 0;
            return v;
        }
        if (t.kind == TokenKind::Number || IsPunct('-') || IsPunct('+')) {
            const SourceLocation at = t.at;
            const uint32_t word = Literal(ValueType::Float);
            const float f = BitsFloat(word);
            // Literal answered the bits of a float. A float state stores them unchanged; the
            // others need the number itself, so 2 is stored as 2 and not as 0x40000000, and -1 as
            // 0xFFFFFFFF.
            if (values == ValueSet::Float) {
                v.literal = word;
            } else {
                if (f != std::floor(f)) Fail(at, "state '" + stateName + "' needs a whole number");
                const double whole = f;
                if (whole < -2147483648.0 || whole > 4294967295.0) {
                    Fail(at, "state '" + stateName + "' needs a whole number from -2147483648 to 4294967295");
                }
                v.literal = static_cast<uint32_t>(static_cast<int64_t>(whole));
            }
            return v;
        }
        for (;;) {
            const Token& word = ExpectIdentifier("a value");
            uint32_t e = 0;
            if (!FindEnumerator(values, word.text, &e)) {
                Fail(word.at, "unknown value '" + word.text + "' for state '" + stateName + "'");
            }
            v.literal |= e;
            // Only flag sets combine names with '|'. For other sets the loop ends after one name,
            // and a '|' behind it fails at the ';' the caller expects.
            if (!IsFlagSet(values) || !Accept('|')) break;
        }
        return v;
    }

    // ------------------------------------------------------------ samplers
    void ParseSampler() {
        // The texture is kept apart from the other states, as a parameter index that can be given
        // once. Other states are appended in written order, repeated ones included.
        Sampler s;
        s.shadow = Next().text == "sampler2DShadow";
        const Token& name = ExpectIdentifier("a sampler name");
        CheckGlobalName(name);
        s.name = name.text;
        Expect('{', "after the sampler name");
        while (!Accept('}')) {
            const Token& state = ExpectIdentifier("a sampler state");
            Expect('=', "after the sampler state");
            if (state.text == "Texture" || state.text == "texture") {
                if (s.texture >= 0) Fail(state.at, "a second texture for sampler '" + s.name + "'");
                Expect('<', "before the texture parameter");
                s.texture = static_cast<int32_t>(ParameterReference(state.text, true));
            } else {
                StateInfo info{};
                if (!FindSamplerState(state.text, &info)) Fail(state.at, "unknown sampler state '" + state.text + "'");
                s.states.push_back(SamplerState{info.number, info.values, StateValueOf(state.text, info.values, false)});
            }
            Expect(';', "after the sampler state");
        }
        Accept(';');
        Count(&m_SamplerCount, 1, Limits::kSamplers, name.at, "samplers");
        m_Data.samplers.push_back(std::move(s));
    }

    // ------------------------------------------------------------ programs
    int32_t FindProgram(const std::string& name, bool vertex) const {
        // Each stage has a map of its own, so a vertex and a fragment program may share a name.
        const auto& index = vertex ? m_VertexPrograms : m_FragmentPrograms;
        const auto it = index.find(name);
        return it == index.end() ? -1 : it->second;
    }

    void ParseProgram() {
        const bool vertex = Next().text == "glsl_vertex";
        const Token& name = ExpectIdentifier("a program name");
        if (FindProgram(name.text, vertex) >= 0) Fail(name.at, "program '" + name.text + "' is declared twice");
        const Token& code = Next();
        if (code.kind != TokenKind::Glsl) Fail(code.at, "expected a GLSL block {{ ... }} for program '" + name.text + "'");
        // Each stage has one function its code must call, tw_Output or tw_Fragment. Testing this
        // before the program is stored means that a pass cannot name a program that lacks the
        // call.
        if (vertex && !CallsFunction(code.text, "tw_Output")) {
            Fail(code.at, "vertex program '" + name.text + "' does not end through tw_Output");
        }
        if (!vertex && !CallsFunction(code.text, "tw_Fragment")) {
            Fail(code.at, "fragment program '" + name.text + "' does not end through tw_Fragment");
        }
        Count(&m_ProgramCount, 1, Limits::kPrograms, name.at, "programs");
        (vertex ? m_VertexPrograms : m_FragmentPrograms).emplace(name.text, static_cast<int32_t>(m_Data.programs.size()));
        // The map entry above took size() as the program's index, so this push has to come after
        // it.
        m_Data.programs.push_back(Program{name.text, vertex, code.text, code.at, code.lines});
    }

    // ------------------------------------------------------------ techniques
    uint32_t Version() {
        // Major and minor are read as two whole numbers, not as one decimal, so 2.10 has minor 10.
        // Each must be below 16, and major goes above the low eight bits: 2.0 gives 0x200, 3 gives
        // 0x300, 2.10 gives 0x20A. "2." fails for want of digits after the dot.
        const Token& t = Next();
        const std::string& s = t.text;
        const size_t dot = s.find('.');
        uint32_t major = 0, minor = 0;
        bool ok = t.kind == TokenKind::Number;
        if (ok) {
            const char* end = s.data() + (dot == std::string::npos ? s.size() : dot);
            const auto r = std::from_chars(s.data(), end, major);
            ok = r.ec == std::errc() && r.ptr == end && major < 16;
        }
        if (ok && dot != std::string::npos) {
            const auto r = std::from_chars(s.data() + dot + 1, s.data() + s.size(), minor);
            ok = r.ec == std::errc() && r.ptr == s.data() + s.size() && minor < 16;
        }
        if (!ok) Fail(t.at, "expected a shader version such as 2.0, found " + Describe(t));
        return (major << 8) | minor;
    }

    // Reads one item of "requires( ... )". Formats add up over several items, while a second vs or
    // ps replaces the first.
    void Requirement(Requirements* r) {
        const Token& word = ExpectIdentifier("a requirement");
        if (word.text == "vs" || word.text == "ps") {
            Expect('>', "after " + word.text);
            Expect('=', "in >=");
            (word.text == "vs" ? r->vertexShader : r->pixelShader) = Version();
        } else if (word.text == "format") {
            // A number token is accepted beside a word because a four-character code may begin
            // with a digit.
            const Token& f = Next();
            Format format = FMT_UNKNOWN;
            if ((f.kind != TokenKind::Identifier && f.kind != TokenKind::Number) ||
                (!ParseFormatName(f.text, &format) && f.text.size() != 4)) {
                Fail(f.at, "expected a format name or four-character code, found " + Describe(f));
            }
            if (format == FMT_UNKNOWN) format = static_cast<Format>(FourCC(f.text[0], f.text[1], f.text[2], f.text[3]));
            r->formats.push_back(format);
        } else if (word.text == "instancing") {
            r->instancing = true;
        } else {
            Fail(word.at, "unknown requirement '" + word.text + "'");
        }
    }

    // Pass names have to differ within one technique only, so their set is local, while passes are
    // counted over the whole effect. The ';' after the closing brace is optional.
    void ParseTechnique() {
        Next();
        const Token& name = ExpectIdentifier("a technique name");
        if (!m_TechniqueNames.insert(name.text).second) Fail(name.at, "technique '" + name.text + "' is declared twice");
        Count(&m_TechniqueCount, 1, Limits::kTechniques, name.at, "techniques");
        Technique t;
        t.name = name.text;
        t.annotations = Annotations();
        if (IsWord("requires")) {
            Next();
            Expect('(', "after requires");
            // At least one requirement is read, so "requires()" fails at the closing parenthesis.
            do {
                Requirement(&t.requirements);
            } while (Accept(','));
            Expect(')', "after the requirements");
        }
        Expect('{', "to open the technique");
        std::unordered_set<std::string> passNames;
        while (!Accept('}')) {
            const Token& word = ExpectIdentifier("'pass'");
            if (word.text != "pass") Fail(word.at, "expected 'pass', found " + Describe(word));
            Count(&m_PassCount, 1, Limits::kPasses, word.at, "passes");
            t.passes.push_back(ParsePass(&passNames));
        }
        Accept(';');
        m_Data.techniques.push_back(std::move(t));
    }

    // Reads a pass from its name to its closing brace. Programs are stored as indices and the
    // other states as a list in written order.
    Pass ParsePass(std::unordered_set<std::string>* names) {
        const Token& name = ExpectIdentifier("a pass name");
        if (!names->insert(name.text).second) Fail(name.at, "pass '" + name.text + "' is declared twice");
        Pass pass;
        pass.name = name.text;
        pass.at = name.at;
        pass.annotations = Annotations();
        Expect('{', "to open the pass");
        while (!Accept('}')) {
            const Token& state = ExpectIdentifier("a state");
            if (state.text == "VertexShader" || state.text == "PixelShader") {
                // Handled ahead of the state lookup and searched only in the map of this stage, so
                // a name known just as a fragment program is unknown to VertexShader.
                const bool vertex = state.text == "VertexShader";
                Expect('=', "after " + state.text);
                const Token& program = ExpectIdentifier("a program name");
                const int32_t index = FindProgram(program.text, vertex);
                if (index < 0) {
                    Fail(program.at, std::string("unknown ") + (vertex ? "vertex" : "fragment") + " program '" +
                                         program.text + "'");
                }
                (vertex ? pass.vertexProgram : pass.pixelProgram) = index;
                Expect(';', "after the program");
                continue;
            }
            StateInfo info{};
            if (!FindPassState(state.text, &info)) Fail(state.at, "unknown state '" + state.text + "'");
            uint32_t index = 0;
            // Stage and texture states must say which unit they set, so the index is required for
            // them and refused for the rest.
            const bool indexed = info.kind == StateKind::Stage || info.kind == StateKind::Texture;
            if (Accept('[')) {
                if (!indexed) Fail(state.at, "state '" + state.text + "' takes no index");
                const Token& n = Next();
                double v = 0;
                // The limit follows the kind of state. Unlike ExpectCount, zero is allowed and the
                // limit itself is not: with 16, the indices run from 0 to 15.
                const uint32_t limit = info.kind == StateKind::Stage ? kStageCount : Limits::kSamplerStages;
                if (n.kind != TokenKind::Number || !PaNumber(n.text, &v) || v != std::floor(v) || v < 0 || v >= limit) {
                    Fail(n.at, "index of '" + state.text + "' must be a whole number below " + std::to_string(limit));
                }
                index = static_cast<uint32_t>(v);
                Expect(']', "after the index");
            } else if (indexed) {
                Fail(state.at, "state '" + state.text + "' needs an index, e.g. " + state.text + "[0]");
            }
            Expect('=', "after the state");
            const StateValue value = StateValueOf(state.text, info.values, info.kind == StateKind::Texture);
            pass.states.push_back(PassState{info.kind, index, info.number, info.values, value});
            Expect(';', "after the state");
        }
        // Waits for the closing brace because the two program lines may come in either order. A
        // pass that names neither uses fixed function.
        if ((pass.vertexProgram >= 0) != (pass.pixelProgram >= 0)) {
            Fail(name.at, "pass '" + pass.name + "' names " + (pass.vertexProgram >= 0 ? "a vertex" : "a fragment") +
                              " program but no " + (pass.vertexProgram >= 0 ? "fragment" : "vertex") +
                              " program; name both or neither");
        }
        return pass;
    }

    const Preprocessed& m_Source;
    std::vector<Token> m_Tokens;
    size_t m_Pos = 0;
    EffectData m_Data;
    std::unordered_set<std::string> m_GlobalNames;  // parameters and samplers
    // This map and the two below hold positions in the vectors of m_Data, so nothing there may be
    // removed or reordered while parsing.
    std::unordered_map<std::string, int32_t> m_ParameterIndex;
    std::unordered_map<std::string, int32_t> m_VertexPrograms;
    std::unordered_map<std::string, int32_t> m_FragmentPrograms;
    std::unordered_set<std::string> m_TechniqueNames;
    // Running totals for Count over the whole effect. m_Annotations adds up those of parameters,
    // techniques and passes.
    uint32_t m_ParameterCount = 0, m_ElementCount = 0, m_SamplerCount = 0, m_ProgramCount = 0;
    uint32_t m_TechniqueCount = 0, m_PassCount = 0, m_Annotations = 0;
};

}  // namespace

// Gives back the type word for messages. Testing for four rows is enough, as float4x4 is the only
// such type in kPaTypes; the other names come from the columns, so 3 gives "float3".
std::string ShapeName(const Shape& shape) {
    switch (shape.type) {
        case ValueType::Bool: return "bool";
        case ValueType::Int: return "int";
        case ValueType::String: return "string";
        case ValueType::Texture: return "texture";
        case ValueType::Float:
            if (shape.rows == 4) return "float4x4";
            return shape.columns == 1 ? "float" : "float" + std::to_string(shape.columns);
    }
    return "?";
}

// Scans in declaration order and answers -1 when nothing matches. The parser refuses duplicate
// names, so at most one parameter of a parsed effect can match.
int32_t EffectData::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameterName) return static_cast<int32_t>(i);
    }
    return -1;
}

// The whole text is tokenised before parsing starts, so a bad character near the end is reported
// ahead of a grammar error near the top.
EffectData ParseEffect(const Preprocessed& source, std::string name, uint32_t flags) {
    PaRun run(source, Tokenize(source));
    return run.Run(std::move(name), flags);
}

}  // namespace Platform::Gfx::Fx
