#pragma once
// An ordered record of calls, kept by test backends so tests can ask which
// calls were made and in what order.
//
// A record prints as "Op(args)", e.g. "SetRenderState(ZWRITEENABLE,0)".
// Patterns used by the matchers and Count:
// - without '(' a pattern matches the operation name alone ("BeginScene",
//   "Draw*");
// - with '(' it matches the whole printed record ("SetTexture(0,*)").
// '*' matches any run of characters.
//
// The trace can be switched off or kept as a ring of the most recent
// records, so long runs and benchmarks stay within memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Platform {

struct TraceRecord {
    uint64_t index;          // 0-based number of the call since the trace began
    std::string_view group;  // static text, e.g. "gfx"
    std::string_view op;     // static text, e.g. "SetRenderState"
    std::string args;        // printed arguments, comma-separated

    std::string ToString() const;
};

class Trace {
public:
    enum class Mode { Off, Full, Ring };

    // Ring keeps the last `ringCapacity` records.
    void SetMode(Mode mode, size_t ringCapacity = 4096);
    Mode GetMode() const { return m_Mode; }
    // False when records are thrown away: callers may skip formatting.
    bool Enabled() const { return m_Mode != Mode::Off; }

    // `group` and `op` must be static texts.
    void Add(std::string_view group, std::string_view op, std::string args);
    void Clear();

    // The records kept (all of them, or the ring's).
    size_t Size() const { return m_Records.size(); }
    const TraceRecord& operator[](size_t i) const { return m_Records[i]; }
    auto begin() const { return m_Records.begin(); }
    auto end() const { return m_Records.end(); }
    // Calls recorded since the trace began, kept or not.
    uint64_t TotalCount() const { return m_Next; }
    // One printed record a line.
    std::string Dump() const;

private:
    Mode m_Mode = Mode::Full;
    size_t m_RingCapacity = 4096;
    uint64_t m_Next = 0;
    std::deque<TraceRecord> m_Records;
};

// Outcome of a matcher: converts to true on success; otherwise `message`
// names the first pattern that could not be matched and the record found in
// its place.
struct TraceMatch {
    bool matched = false;
    std::string message;
    explicit operator bool() const { return matched; }
};

bool TracePatternMatches(std::string_view pattern, const TraceRecord& record);

// The patterns match consecutive records, starting anywhere in the trace.
TraceMatch ExpectSequence(const Trace& trace, std::initializer_list<std::string_view> patterns);
// The patterns match records in order, with any records between them.
TraceMatch ExpectSubsequence(const Trace& trace, std::initializer_list<std::string_view> patterns);
// Records matching the pattern.
size_t Count(const Trace& trace, std::string_view pattern);

}  // namespace Platform
