/*
 * Splits the effect text into lines and turns them into a flat list of expanded lines, each tagged
 * with its source location. One PpRun object holds all the state: macro table, include stack, size
 * counters and block-comment flag. File walks the lines and hands those starting with # to
 * Directive, which may define a macro, change the condition stack or go through Include back into
 * File. Other active lines go through Expand, which sees the macros as they stand at that moment,
 * so directive order matters. Errors leave by exception through Preprocessed::Fail, which abandons
 * the run.
 */
#include "Platform/Gfx/Fx/Preprocessor.h"

#include <map>

#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Gfx/Fx/FxLimits.h"
#include "Platform/Gfx/Fx/FxText.h"

namespace Platform::Gfx::Fx {
namespace {

// Newline is not in the set because File has already cut the text into lines.
bool PpSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the same characters, so the result lives no longer than the text behind it.
std::string_view PpTrim(std::string_view s) {
    while (!s.empty() && PpSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && PpSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads an identifier at the start of `s`; empty when there is none.
std::string_view PpIdentifier(std::string_view s) {
    if (s.empty() || !Text::IsIdentStart(s[0])) return {};
    size_t n = 1;
    while (n < s.size() && Text::IsIdentChar(s[n])) ++n;
    return s.substr(0, n);
}

// Whether the first line is the format's header "// tw-effect 1".
bool PpHeaderLine(std::string_view line) {
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
        static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF) {
        // Drops the mark from this function's own copy of the view, so that the // test below sees
        // the start of the text.
        line.remove_prefix(3);  // a byte-order mark
    }
    line = PpTrim(line);
    if (line.substr(0, 2) != "//") return false;
    line = PpTrim(line.substr(2));
    if (line.substr(0, 9) != "tw-effect") return false;
    line = line.substr(9);
    // Demands a gap after the word: "// tw-effect 1" leaves " 1" here and passes, while "//
    // tw-effect1" leaves "1" and is refused.
    if (line.empty() || !PpSpace(line[0])) return false;
    // Compares the whole remainder, so "10" or "1 beta" fails as well.
    return PpTrim(line) == "1";
}

// Serves a single run: Run moves the result out at the end, and a thrown error leaves the include
// stack as it was, so make a new object for each effect.
class PpRun {
public:
    explicit PpRun(const PreprocessInput& input) : m_Include(input.include) {
        // Entry 0 must exist before anything can fail, because error messages look up the file
        // name here.
        m_Out.files.push_back(input.name.empty() ? std::string("memory") : input.name);
    }

    Preprocessed Run(const PreprocessInput& input) {
        const SourceLocation top{0, 1};
        if (input.macros != nullptr) {
            // The list has no count; the entry with a null Name ends it. A null Definition defines
            // the macro with an empty value, which still satisfies #ifdef.
            for (const Macro* m = input.macros; m->Name != nullptr; ++m) {
                const std::string_view name = m->Name;
                if (PpIdentifier(name).size() != name.size()) m_Out.Fail(top, "bad macro name \"" + std::string(name) + "\"");
                Define(top, std::string(name), m->Definition != nullptr ? PpTrim(m->Definition) : std::string_view());
            }
        }
        // Comes after the caller's macros, so it replaces a TW_DEBUG given there; a #define in the
        // effect can still replace it in turn.
        if ((input.flags & FXCREATE_DEBUG) != 0) Define(top, "TW_DEBUG", "1");
        File(input.source, 0, nullptr, 0, true);
        // The map iterates in key order, which is what sorts the defines by name.
        for (const auto& [name, value] : m_Macros) m_Out.defines.emplace_back(name, value);
        return std::move(m_Out);
    }

private:
    struct Condition {
        // Whether the code around the #ifdef was active. While it is false, neither branch can
        // become active, whatever taken says.
        bool outerActive;
        bool taken;  // the branch in force
        bool seenElse;
        // Line of the opening directive, kept for the message when #endif never comes.
        uint32_t line;
    };

    // Closes an included file however its processing ends.
    struct IncludeGuard {
        IInclude* include;
        const void* data;
        ~IncludeGuard() { include->Close(data); }
    };

    void Define(SourceLocation at, std::string name, std::string_view value) {
        // The limit counts distinct names, so redefining an existing macro still works when the
        // table is full.
        if (m_Macros.size() >= Limits::kMacroCount && m_Macros.find(name) == m_Macros.end()) {
            m_Out.Fail(at, "too many macros");
        }
        // Copies the value, because the view may point into include data that is closed later. The
        // body is stored unexpanded: after "#define A B" and then "#define B 1", a use of A gives
        // 1.
        m_Macros[std::move(name)] = std::string(value);
    }

    void File(std::string_view text, uint32_t fileIndex, const void* data, uint32_t depth, bool main) {
        // Local to this call, so an included file can neither close nor flip a condition of the
        // file that includes it.
        std::vector<Condition> conditions;
        m_InComment = false;
        uint32_t lineNumber = 0;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++lineNumber;
            const SourceLocation at{fileIndex, lineNumber};
            if (main && lineNumber == 1) {
                if (!PpHeaderLine(line)) m_Out.Fail(at, "the first line must be \"// tw-effect 1\"");
            }
            // Looking at the top entry is enough, since its outerActive already sums up the levels
            // below it.
            const bool active = conditions.empty() || (conditions.back().outerActive && conditions.back().taken);
            const std::string_view trimmed = PpTrim(line);
            // Directives are passed on even in a left-out branch, since nesting must be followed
            // there. Inside a block comment a leading # is plain text.
            if (!m_InComment && !trimmed.empty() && trimmed[0] == '#') {
                Directive(at, trimmed.substr(1), conditions, active, data, depth);
            } else if (active) {
                std::string expanded;
                std::vector<std::string_view> disabled;
                // Passes the member flag by reference so that a block comment opened on this line
                // carries over to the next.
                Expand(at, line, expanded, disabled, 0, m_InComment);
                // Counts output rather than input, plus one per line for its newline, so the limit
                // also covers growth through macros and repeated includes.
                m_Bytes += expanded.size() + 1;
                if (m_Bytes > Limits::kSourceBytes) m_Out.Fail(at, "the effect is too large after preprocessing");
                m_Out.lines.push_back(SourceLine{at, std::move(expanded)});
            } else {
                // The text is dropped, but comment state must stay right, or an #endif inside a
                // block comment would be obeyed.
                SkipComments(line);
            }
            if (end == text.size()) break;
            pos = end + 1;
        }
        if (!conditions.empty()) {
            m_Out.Fail(SourceLocation{fileIndex, conditions.back().line}, "#ifdef or #ifndef without #endif");
        }
        if (m_InComment) m_Out.Fail(SourceLocation{fileIndex, lineNumber}, "comment not closed at the end of the file");
    }

    // Follows block comments through a line that is left out.
    void SkipComments(std::string_view line) {
        size_t i = 0;
        while (i < line.size()) {
            if (m_InComment) {
                const size_t close = line.find("*/", i);
                if (close == std::string_view::npos) return;
                m_InComment = false;
                i = close + 2;
            } else if (line.compare(i, 2, "//") == 0) {
                return;
            } else if (line.compare(i, 2, "/*") == 0) {
                m_InComment = true;
                i += 2;
            } else {
                ++i;
            }
        }
    }

    void Directive(SourceLocation at, std::string_view rest, std::vector<Condition>& conditions, bool active,
                   const void* data, uint32_t depth) {
        rest = PpTrim(rest);
        const std::string_view name = PpIdentifier(rest);
        std::string_view argument = PpTrim(rest.substr(name.size()));
        // Include is exempt because a quoted file name may itself contain //; Include deals with
        // trailing comments after the closing quote.
        if (const size_t comment = argument.find("//"); comment != std::string_view::npos && name != "include") {
            argument = PpTrim(argument.substr(0, comment));
        }
        if (name == "ifdef" || name == "ifndef") {
            const std::string_view macro = PpIdentifier(argument);
            // Checked in active code only; in a left-out branch the entry is pushed regardless, so
            // that its #endif has something to pop.
            if (active && (macro.empty() || macro.size() != argument.size())) {
                m_Out.Fail(at, "#" + std::string(name) + " needs one macro name");
            }
            const bool defined = m_Macros.find(macro) != m_Macros.end();
            // Inside a left-out branch active is false here. An "#ifdef A" with A defined then
            // pushes taken as true, yet its lines stay out because outerActive is false.
            conditions.push_back(Condition{active, name == "ifdef" ? defined : !defined, false, at.line});
            return;
        }
        if (name == "else") {
            if (conditions.empty()) m_Out.Fail(at, "#else without #ifdef or #ifndef");
            if (conditions.back().seenElse) m_Out.Fail(at, "a second #else");
            conditions.back().taken = !conditions.back().taken;
            conditions.back().seenElse = true;
            return;
        }
        if (name == "endif") {
            if (conditions.empty()) m_Out.Fail(at, "#endif without #ifdef or #ifndef");
            conditions.pop_back();
            return;
        }
        // Must follow the conditional directives above, which have to be tracked in left-out code
        // too. From here on, even unknown directives are ignored there.
        if (!active) return;  // other directives in a left-out branch
        if (name == "define") {
            const std::string_view macro = PpIdentifier(argument);
            if (macro.empty()) m_Out.Fail(at, "#define needs a macro name");
            const std::string_view value = argument.substr(macro.size());
            // Only a parenthesis touching the name counts: "#define F(x)" is refused, while
            // "#define F (x)" defines F as "(x)".
            if (!value.empty() && value[0] == '(') m_Out.Fail(at, "macros with arguments are not supported");
            if (!value.empty() && !PpSpace(value[0])) m_Out.Fail(at, "bad macro name in #define");
            Define(at, std::string(macro), PpTrim(value));
            return;
        }
        if (name == "include") {
            Include(at, argument, data, depth);
            return;
        }
        // Reached by GLSL's own directives too, such as #version, since lines of GLSL blocks take
        // the same path.
        m_Out.Fail(at, "unknown directive \"#" + std::string(name.empty() ? rest.substr(0, 1) : name) + "\"");
    }

    void Include(SourceLocation at, std::string_view argument, const void* parentData, uint32_t depth) {
        if (argument.size() < 2) m_Out.Fail(at, "#include needs a file name in quotes");
        const char open = argument[0];
        // A null close marks an argument that starts with neither quote nor angle bracket, and
        // leads to the same error as a missing closing mark.
        const char close = open == '"' ? '"' : open == '<' ? '>' : '\0';
        const size_t end = close != '\0' ? argument.find(close, 1) : std::string_view::npos;
        if (end == std::string_view::npos) m_Out.Fail(at, "#include needs a file name in quotes");
        const std::string_view after = PpTrim(argument.substr(end + 1));
        if (!after.empty() && after.substr(0, 2) != "//") m_Out.Fail(at, "text after the #include file name");
        // For "a.h" in quotes the closing quote is at index 4, so three characters are taken from
        // index 1.
        const std::string name(argument.substr(1, end - 1));
        // The name goes to the handler as a C string, which an embedded null would cut short.
        if (name.empty() || name.find('\0') != std::string::npos) m_Out.Fail(at, "#include needs a file name");
        if (m_Include == nullptr) m_Out.Fail(at, "cannot open include file \"" + name + "\": no include handler");
        // The effect itself is at depth 0, so a file it includes directly counts as level 1.
        if (depth + 1 > Limits::kIncludeDepth) {
            m_Out.Fail(at, "includes nested deeper than " + std::to_string(Limits::kIncludeDepth) + " levels at \"" +
                               name + "\"");
        }
        // Holds just the includes open at present, so including the same file twice in a row is
        // allowed. Names are compared as written in the directives.
        for (const std::string& outer : m_Stack) {
            if (Text::SameNoCase(outer, name)) m_Out.Fail(at, "include cycle: \"" + name + "\" includes itself");
        }
        // Never goes down, unlike the depth: it bounds the total work when files include others
        // repeatedly without nesting deeply.
        if (++m_Opens > Limits::kIncludeOpens) m_Out.Fail(at, "too many #include directives");
        const void* data = nullptr;
        uint32_t bytes = 0;
        const uint32_t kind = open == '<' ? INCLUDE_SYSTEM : INCLUDE_LOCAL;
        if (Failed(m_Include->Open(kind, name.c_str(), parentData, &data, &bytes))) {
            m_Out.Fail(at, "cannot open include file \"" + name + "\"");
        }
        // Set up right after a successful Open, so the checks below and errors inside the nested
        // File still close the data. It must outlive that call, which reads views into the buffer.
        IncludeGuard guard{m_Include, data};
        if (data == nullptr && bytes != 0) m_Out.Fail(at, "cannot read include file \"" + name + "\"");
        if (bytes > Limits::kSourceBytes) m_Out.Fail(at, "include file \"" + name + "\" is too large");
        // Taken before the push, so it is the index of the new entry. A file included twice gets
        // two entries.
        const uint32_t fileIndex = static_cast<uint32_t>(m_Out.files.size());
        m_Out.files.push_back(name);
        m_Stack.push_back(name);
        const bool outerComment = m_InComment;
        File(std::string_view(static_cast<const char*>(data), bytes), fileIndex, data, depth + 1, false);
        // The nested File resets the flag for its own text, so the includer's state is put back.
        m_InComment = outerComment;
        m_Stack.pop_back();
    }

    // Appends the expansion of text to out, calling itself for macro bodies. The names in disabled
    // are those being expanded: with A defined as B and B as A, a use of A goes to B, meets A
    // again and writes it unchanged, so the recursion ends.
    void Expand(SourceLocation at, std::string_view text, std::string& out, std::vector<std::string_view>& disabled,
                uint32_t depth, bool& inComment) {
        size_t i = 0;
        while (i < text.size()) {
            // Tested on every step, at every depth, so macros that double each other's output are
            // stopped while growing; the check at the end covers the last append.
            if (out.size() > Limits::kLineBytes) m_Out.Fail(at, "line too long after macro expansion");
            if (inComment) {
                const size_t close = text.find("*/", i);
                const size_t stop = close == std::string_view::npos ? text.size() : close + 2;
                out.append(text.substr(i, stop - i));
                if (close != std::string_view::npos) inComment = false;
                i = stop;
                continue;
            }
            const char c = text[i];
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                out.append(text.substr(i));
                break;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                inComment = true;
                out.append("/*");
                i += 2;
                continue;
            }
            if (c == '"') {
                // An escape skips two characters, so an escaped quote does not end the string.
                // That can step past the end of the text, which the next line clamps.
                size_t j = i + 1;
                while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
                j = j < text.size() ? j + 1 : text.size();
                out.append(text.substr(i, j - i));
                i = j;
                continue;
            }
            if (Text::IsIdentChar(c)) {
                size_t j = i + 1;
                while (j < text.size() && Text::IsIdentChar(text[j])) ++j;
                const std::string_view word = text.substr(i, j - i);
                i = j;
                // The whole run is one word, so a macro name inside a longer word is left alone,
                // and a run that does not begin like an identifier is never looked up.
                const auto macro = Text::IsIdentStart(c) ? m_Macros.find(word) : m_Macros.end();
                bool blocked = macro == m_Macros.end();
                for (std::string_view d : disabled) blocked = blocked || d == word;
                if (blocked) {
                    out.append(word);
                    continue;
                }
                if (depth + 1 > Limits::kMacroDepth) m_Out.Fail(at, "macros nested too deeply at \"" + std::string(word) + "\"");
                // Uses the map's own key, which stays put during expansion because Expand does not
                // change the table.
                disabled.push_back(macro->first);
                // The body is scanned with a flag of its own, starting outside a comment and
                // leaving the line's comment state untouched.
                bool bodyComment = false;
                Expand(at, macro->second, out, disabled, depth + 1, bodyComment);
                disabled.pop_back();
                continue;
            }
            out.push_back(c);
            ++i;
        }
        if (out.size() > Limits::kLineBytes) m_Out.Fail(at, "line too long after macro expansion");
    }

    Preprocessed m_Out;
    IInclude* m_Include;
    std::map<std::string, std::string, std::less<>> m_Macros;
    std::vector<std::string> m_Stack;
    uint32_t m_Opens = 0;
    size_t m_Bytes = 0;
    bool m_InComment = false;
};

}  // namespace

std::string Preprocessed::Where(SourceLocation at) const {
    // An index out of range falls back to the effect's own name; files must therefore hold at
    // least one entry.
    const std::string& file = at.file < files.size() ? files[at.file] : files.front();
    return file + "(" + std::to_string(at.line) + ")";
}

void Preprocessed::Fail(SourceLocation at, const std::string& message) const {
    throw CompileError(Where(at) + ": " + message);
}

Preprocessed Preprocess(const PreprocessInput& input) {
    PpRun run(input);
    return run.Run(input);
}

}  // namespace Platform::Gfx::Fx
