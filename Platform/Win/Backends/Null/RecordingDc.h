#pragma once
// What the headless backend drew: every drawing call with the DC's state,
// in order.  The log is bounded: past its limit the oldest half goes (the
// count of dropped calls says so), so a long headless run stays small.

#include <cstddef>
#include <deque>
#include <vector>

#include "Platform/Win/Ui/Gdi/DcCall.h"

namespace Platform::Win {

class CRecordingDc {
public:
    static constexpr size_t kLimit = 1 << 17;

    void Add(const SDcCall& call);
    void Clear();
    const std::deque<SDcCall>& Calls() const { return m_Calls; }
    size_t Dropped() const { return m_Dropped; }
    // The calls that drew into the window (its own DCs and the memory DCs
    // made for them), in order.
    std::vector<SDcCall> CallsOf(HWND window) const;
    std::vector<SDcCall> CallsOfDc(HDC dc) const;

private:
    std::deque<SDcCall> m_Calls;
    size_t m_Dropped = 0;
};

// The headless backend's recording.
CRecordingDc& RecordedDrawing();

}  // namespace Platform::Win
