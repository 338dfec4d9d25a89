/*
 * Offers a violation to the calling thread's ExpectViolations scopes from the innermost outwards,
 * then to the process-wide handler, and aborts if neither takes it. The scopes form a linked list
 * through the objects themselves, so they must end on their own thread and in reverse order of
 * creation.
 */
#include "Platform/Common/Violations.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace Platform {
namespace {

std::atomic<ViolationHandler> g_ViolationHandler{nullptr};
// Per thread, so a violation reported on another thread passes these scopes by.
thread_local ExpectViolations* g_ViolationInnermost = nullptr;

}  // namespace

ViolationHandler SetViolationHandler(ViolationHandler handler) { return g_ViolationHandler.exchange(handler); }

bool HasViolationHandler() { return g_ViolationHandler.load() != nullptr; }

void ReportViolation(std::string_view code, std::string text) {
    for (ExpectViolations* scope = g_ViolationInnermost; scope != nullptr; scope = scope->m_Outer) {
        if (WildcardMatch(scope->m_Pattern, code)) {
            scope->m_Seen.push_back(Violation{std::string(code), std::move(text)});
            return;
        }
    }
    const Violation violation{std::string(code), std::move(text)};
    // Loaded once, so the pointer tested is the pointer called even if another thread swaps the
    // handler.
    if (const ViolationHandler handler = g_ViolationHandler.load()) {
        handler(violation);
        return;
    }
    std::fprintf(stderr, "platform violation [%s]: %s\n", violation.code.c_str(), violation.text.c_str());
    std::fflush(stderr);
    std::abort();
}

ExpectViolations::ExpectViolations(std::string_view codePattern)
    : m_Pattern(codePattern), m_Outer(g_ViolationInnermost) {
    g_ViolationInnermost = this;
}

ExpectViolations::~ExpectViolations() { g_ViolationInnermost = m_Outer; }

std::string ExpectViolations::Codes() const {
    std::string codes;
    for (const Violation& v : m_Seen) {
        if (!codes.empty()) codes += ", ";
        codes += v.code;
    }
    return codes;
}

bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative glob with one backtrack point per '*'.
    size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, or a '*' in the text would use up the pattern's
        // star as a plain character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Lets the last star take one character more and tries again behind it: "*c" on "abc"
            // grows the run from nothing to "a" to "ab".
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace Platform
