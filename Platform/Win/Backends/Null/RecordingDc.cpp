/*
 * Keeps a bounded log of drawing calls and answers queries by window or DC with copies, which stay
 * valid when the log is later trimmed or cleared.
 */
#include "Platform/Win/Backends/Null/RecordingDc.h"

namespace Platform::Win {

void CRecordingDc::Add(const SDcCall& call) {
    // With the limit at 131072, the next call first drops the oldest 65536, leaving 65537 once it
    // is added.
    if (m_Calls.size() >= kLimit) {
        const size_t drop = kLimit / 2;
        m_Calls.erase(m_Calls.begin(), m_Calls.begin() + static_cast<std::ptrdiff_t>(drop));
        m_Dropped += drop;
    }
    m_Calls.push_back(call);
    // The bits belong to the caller; the record keeps their checksum.
    m_Calls.back().dib.bits = nullptr;
}

void CRecordingDc::Clear() {
    m_Calls.clear();
    m_Dropped = 0;
}

std::vector<SDcCall> CRecordingDc::CallsOf(HWND window) const {
    std::vector<SDcCall> calls;
    for (const SDcCall& call : m_Calls) {
        if (call.window == window) calls.push_back(call);
    }
    return calls;
}

std::vector<SDcCall> CRecordingDc::CallsOfDc(HDC dc) const {
    std::vector<SDcCall> calls;
    for (const SDcCall& call : m_Calls) {
        // A null DC matches nothing, even calls recorded with a null DC.
        if (call.dc == dc && dc != nullptr) calls.push_back(call);
    }
    return calls;
}

CRecordingDc& RecordedDrawing() {
    static CRecordingDc recording;
    return recording;
}

}  // namespace Platform::Win
