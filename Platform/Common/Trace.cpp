/*
 * Stores calls as numbered records in a deque and tests wildcard patterns against them. The
 * matchers and Count share TracePatternMatches, and a failing matcher quotes records by their call
 * number. That number counts from the start of the trace, so in a ring it differs from the
 * position in the deque.
 */
#include "Platform/Common/Trace.h"

#include <vector>

#include "Platform/Common/Violations.h"

namespace Platform {
namespace {

std::string TraceQuote(const TraceRecord& record) {
    std::string quoted(1, '#');
    quoted.append(std::to_string(record.index)).append(1, ' ').append(record.ToString());
    return quoted;
}

}  // namespace

std::string TraceRecord::ToString() const {
    std::string s;
    s.reserve(op.size() + args.size() + 2);
    s.append(op).append("(").append(args).append(")");
    return s;
}

void Trace::SetMode(Mode mode, size_t ringCapacity) {
    m_Mode = mode;
    // At least 1, because Add pops the oldest record before it pushes: a capacity of 0 would pop
    // an empty deque.
    m_RingCapacity = ringCapacity == 0 ? 1 : ringCapacity;
    if (m_Mode == Mode::Off) m_Records.clear();
    while (m_Mode == Mode::Ring && m_Records.size() > m_RingCapacity) m_Records.pop_front();
}

void Trace::Add(std::string_view group, std::string_view op, std::string args) {
    // Numbered before the mode is tested, so calls made while the trace is off still count and
    // leave a gap in the indexes.
    const uint64_t index = m_Next++;
    if (m_Mode == Mode::Off) return;
    if (m_Mode == Mode::Ring && m_Records.size() >= m_RingCapacity) m_Records.pop_front();
    m_Records.push_back(TraceRecord{index, group, op, std::move(args)});
}

void Trace::Clear() { m_Records.clear(); }

std::string Trace::Dump() const {
    std::string out;
    for (const TraceRecord& r : m_Records) out += TraceQuote(r) + "\n";
    return out;
}

bool TracePatternMatches(std::string_view pattern, const TraceRecord& record) {
    if (pattern.find('(') == std::string_view::npos) return WildcardMatch(pattern, record.op);
    return WildcardMatch(pattern, record.ToString());
}

TraceMatch ExpectSequence(const Trace& trace, std::initializer_list<std::string_view> patterns) {
    const std::vector<std::string_view> p(patterns);
    if (p.empty()) return TraceMatch{true, {}};
    // The start with the longest partial match explains a failure best.
    size_t bestStart = 0, bestLength = 0;
    bool anyStart = false;
    for (size_t start = 0; start < trace.Size(); ++start) {
        size_t n = 0;
        while (n < p.size() && start + n < trace.Size() && TracePatternMatches(p[n], trace[start + n])) ++n;
        if (n == p.size()) return TraceMatch{true, {}};
        // Only a longer match replaces the best one, so the earliest of equal starts is reported.
        if (n > 0 && (!anyStart || n > bestLength)) {
            anyStart = true;
            bestStart = start;
            bestLength = n;
        }
    }
    TraceMatch m;
    if (!anyStart) {
        m.message = "pattern 1 \"" + std::string(p[0]) + "\" matches no record (" + std::to_string(trace.Size()) +
                    " records)";
        return m;
    }
    // At least one and not all patterns matched here, so p[bestLength] and trace[at - 1] both
    // exist. With start 1 and one match, at is 2 and pattern 2 is named.
    const size_t at = bestStart + bestLength;
    m.message = "pattern " + std::to_string(bestLength + 1) + " \"" + std::string(p[bestLength]) + "\" ";
    if (at < trace.Size()) {
        m.message += "does not match " + TraceQuote(trace[at]);
    } else {
        m.message += "is past the end of the trace";
    }
    m.message += " (after " + TraceQuote(trace[at - 1]) + ")";
    return m;
}

TraceMatch ExpectSubsequence(const Trace& trace, std::initializer_list<std::string_view> patterns) {
    // Each pattern takes the earliest record it can, which leaves the most records for the
    // patterns after it.
    size_t next = 0;
    size_t k = 0;
    for (std::string_view pattern : patterns) {
        ++k;
        const size_t from = next;
        while (next < trace.Size() && !TracePatternMatches(pattern, trace[next])) ++next;
        if (next == trace.Size()) {
            // Back to where this search began, so that next - 1 is the record the previous pattern
            // took.
            next = from;
            TraceMatch m;
            m.message = "pattern " + std::to_string(k) + " \"" + std::string(pattern) + "\" not found";
            if (k > 1) m.message += " after " + TraceQuote(trace[next - 1]) + ", which matched pattern " + std::to_string(k - 1);
            return m;
        }
        // One record must not serve two patterns.
        ++next;
    }
    return TraceMatch{true, {}};
}

size_t Count(const Trace& trace, std::string_view pattern) {
    size_t n = 0;
    for (const TraceRecord& r : trace) n += TracePatternMatches(pattern, r) ? 1 : 0;
    return n;
}

}  // namespace Platform
