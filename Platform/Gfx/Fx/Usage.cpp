/*
 * Works out which parameters and samplers each pass needs by reading the identifiers in its GLSL.
 * One scanner splits code into identifiers while skipping comments and numbers, and both
 * CollectIdentifiers and CallsFunction are thin visitors over it. ComputeUsage scans each piece of
 * code once, then combines the results per pass with what samplers and states refer to, and per
 * technique over its passes. It must run after parsing has filled in the programs, samplers and
 * states, since it reads them by index.
 */
#include "Platform/Gfx/Fx/Usage.h"

#include <unordered_map>
#include <vector>

#include "Platform/Gfx/Fx/FxText.h"

namespace Platform::Gfx::Fx {
namespace {

// Calls `word(name, end)` for each identifier; stops when it answers false.
template <class Visit>
void UsForEachIdentifier(std::string_view code, Visit visit) {
    size_t i = 0;
    while (i < code.size()) {
        // On the last character compare sees only one character, so the test is simply false and
        // nothing is read past the end.
        if (code.compare(i, 2, "//") == 0) {
            const size_t end = code.find('\n', i);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (code.compare(i, 2, "/*") == 0) {
            const size_t end = code.find("*/", i + 2);
            // A block comment that is never closed swallows the rest of the code.
            i = end == std::string_view::npos ? code.size() : end + 2;
        } else if (Text::IsIdentStart(code[i])) {
            // The whole word is taken at once, so "Tint" is not found inside "TintScale". Numbers
            // are skipped whole further down for a like reason: the "f" of "1.0f" must not count
            // as a name.
            size_t j = i + 1;
            while (j < code.size() && Text::IsIdentChar(code[j])) ++j;
            if (!visit(code.substr(i, j - i), j)) return;
            i = j;
        } else if (Text::IsIdentChar(code[i])) {
            while (i < code.size() && (Text::IsIdentChar(code[i]) || code[i] == '.')) ++i;  // a number
        } else {
            ++i;
        }
    }
}

}  // namespace

void CollectIdentifiers(std::string_view code, std::unordered_set<std::string>* names) {
    UsForEachIdentifier(code, [&](std::string_view word, size_t) {
        names->emplace(word);
        return true;
    });
}

bool CallsFunction(std::string_view code, std::string_view function) {
    bool found = false;
    UsForEachIdentifier(code, [&](std::string_view word, size_t end) {
        if (word != function) return true;
        while (end < code.size() && (code[end] == ' ' || code[end] == '\t' || code[end] == '\n' || code[end] == '\r')) ++end;
        // A mention without a parenthesis does not end the search; a later one may still be a
        // call. Text in comments is not visited at all, so "// tw_Fragment(x)" does not count.
        found = end < code.size() && code[end] == '(';
        return !found;
    });
    return found;
}

// Fills one flag per parameter for each pass and technique, indexed like data->parameters. A
// parameter that appears only in a comment of the GLSL stays unused.
void ComputeUsage(EffectData* data) {
    const size_t parameterCount = data->parameters.size();
    std::unordered_map<std::string_view, uint32_t> parameterIndex;
    // The keys are views into the names held by data, so the parameters must not be moved or
    // renamed while the map is in use. On a duplicate name the first index wins.
    for (uint32_t p = 0; p < parameterCount; ++p) parameterIndex.emplace(data->parameters[p].name, p);
    std::unordered_map<std::string_view, uint32_t> samplerIndex;
    for (uint32_t s = 0; s < data->samplers.size(); ++s) samplerIndex.emplace(data->samplers[s].name, s);

    // What each piece of code names, once: parameters and samplers.
    struct Named {
        std::vector<uint32_t> parameters;
        std::vector<bool> samplers;
    };
    const auto scan = [&](std::string_view code) {
        Named named;
        named.samplers.assign(data->samplers.size(), false);
        std::unordered_set<std::string> names;
        CollectIdentifiers(code, &names);
        for (const std::string& name : names) {
            if (const auto p = parameterIndex.find(name); p != parameterIndex.end()) named.parameters.push_back(p->second);
            if (const auto s = samplerIndex.find(name); s != samplerIndex.end()) named.samplers[s->second] = true;
        }
        return named;
    };
    // The common code is part of each program's text, so what it names counts for each pass that
    // has programs, even if the pass never calls it.
    const Named common = scan(data->common);
    std::vector<Named> programs;
    programs.reserve(data->programs.size());
    for (const Program& program : data->programs) programs.push_back(scan(program.code));

    for (Technique& technique : data->techniques) {
        technique.uses.assign(parameterCount, false);
        for (Pass& pass : technique.passes) {
            pass.uses.assign(parameterCount, false);
            pass.samplers.clear();
            if (pass.vertexProgram >= 0) {
                // Both indices are used once the vertex one is set, so a pass must have both
                // programs or neither. A fixed-function pass skips this block, and its uses come
                // from its states alone.
                const Named* parts[] = {&common, &programs[pass.vertexProgram], &programs[pass.pixelProgram]};
                for (const Named* part : parts) {
                    for (uint32_t p : part->parameters) pass.uses[p] = true;
                }
                // Going through the samplers by index keeps pass.samplers ascending and free of
                // duplicates, whichever part names them.
                for (uint32_t s = 0; s < data->samplers.size(); ++s) {
                    bool named = false;
                    for (const Named* part : parts) named = named || part->samplers[s];
                    if (!named) continue;
                    pass.samplers.push_back(s);
                    const Sampler& sampler = data->samplers[s];
                    // The GLSL names only the sampler, so its texture parameter has to be marked
                    // through it; a negative index means no texture is bound.
                    if (sampler.texture >= 0) pass.uses[sampler.texture] = true;
                    for (const SamplerState& state : sampler.states) {
                        if (state.value.isParameter) pass.uses[state.value.parameter] = true;
                    }
                }
            }
            // Runs for fixed-function passes too: AlphaRef = <CutOff> makes the pass use CutOff
            // without any GLSL.
            for (const PassState& state : pass.states) {
                if (state.value.isParameter) pass.uses[state.value.parameter] = true;
            }
            for (size_t p = 0; p < parameterCount; ++p) {
                if (pass.uses[p]) technique.uses[p] = true;
            }
        }
    }
}

}  // namespace Platform::Gfx::Fx
