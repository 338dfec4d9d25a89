#pragma once
// Misuse that a strict driver or system would reject (locking a locked
// buffer, drawing outside a scene, ...).  A test backend reports each
// violation here; the handler decides what happens:
// - test programs link tw_platform_testsupport, whose handler fails the
//   running GoogleTest test with the violation's text;
// - without a handler the text goes to standard error and the program aborts,
//   so a violation can never pass unnoticed.
// A test that provokes a violation on purpose declares it with
// ExpectViolations; matching violations then go to that scope instead.

#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct Violation {
    std::string code;  // dotted identifier, e.g. "lock.relock"
    std::string text;  // what happened, naming the objects involved
};

using ViolationHandler = void (*)(const Violation& violation);

// Installs the handler (null: the aborting default); answers the previous one.
ViolationHandler SetViolationHandler(ViolationHandler handler);

void ReportViolation(std::string_view code, std::string text);
// Whether a handler is installed (a test program): backends whose misuse is
// a fault of their own (a GL error) report it then, and only log otherwise.
bool HasViolationHandler();

// While alive, violations whose code matches `codePattern` ('*' matches any
// run of characters) are collected here instead of reaching the handler.
// The innermost matching scope takes a violation.
class ExpectViolations {
public:
    explicit ExpectViolations(std::string_view codePattern = "*");
    ~ExpectViolations();
    ExpectViolations(const ExpectViolations&) = delete;
    ExpectViolations& operator=(const ExpectViolations&) = delete;

    size_t Count() const { return m_Seen.size(); }
    const std::vector<Violation>& Seen() const { return m_Seen; }
    // Codes seen, in order, joined by ", " (for assertion messages).
    std::string Codes() const;

private:
    friend void ReportViolation(std::string_view, std::string);
    std::string m_Pattern;
    std::vector<Violation> m_Seen;
    ExpectViolations* m_Outer;
};

// Glob match: '*' matches any run of characters, every other character
// itself.
bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace Platform
