#include "GGlue/Loading/TypeFileReadAhead.h"

#include <sched.h>

#include <system_error>
#include <utility>

#include "TwLib/Serialization/SerializerFactory.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace GGlue {
namespace {

// Somewhat longer than one small file takes to read: a wait this short is
// spent polling (a thread put to sleep wakes late), a longer one asleep.
constexpr uint32_t kPollsBeforeSleep = 2000;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

bool CTypeFileReadAhead::CanRunSideBySide() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    return CPU_COUNT(&set) > 1;
}

CTypeFileReadAhead::CTypeFileReadAhead(Tw::IFileSystem& fileSystem, std::vector<Tw::CStr> paths, uint64_t maxSize,
                                       bool useThread)
    : m_Files(fileSystem), m_Paths(std::move(paths)), m_MaxSize(maxSize) {
    if (!useThread || m_Paths.size() < 2 || !CanRunSideBySide()) return;
    try {
        m_Thread = std::thread(&CTypeFileReadAhead::Run, this);
    } catch (const std::system_error&) {
        // No thread: the caller reads every file.
    }
}

CTypeFileReadAhead::~CTypeFileReadAhead() {
    if (!m_Thread.joinable()) return;
    m_Stop.store(true, std::memory_order_release);
    // Wakes the thread if it waits for room.
    m_Taken.fetch_add(1, std::memory_order_acq_rel);
    m_Taken.notify_all();
    m_Thread.join();
}

int64_t CTypeFileReadAhead::Claim() {
    uint32_t next = m_NextClaim.load(std::memory_order_acquire);
    for (;;) {
        if (next >= m_Paths.size()) return -1;
        if (next >= m_Taken.load(std::memory_order_acquire) + kReadAhead) return -1;
        if (m_NextClaim.compare_exchange_weak(next, next + 1, std::memory_order_acq_rel)) return next;
    }
}

void CTypeFileReadAhead::Read(uint32_t index) {
    SSlot& slot = m_Slots[index % kReadAhead];
    try {
        Tw::ReadWholeFileForReader(m_Files, m_Paths[index], false, m_MaxSize, slot.Bytes);
    } catch (...) {
        slot.Error = std::current_exception();
    }
    slot.Ready.store(true, std::memory_order_release);
    slot.Ready.notify_one();
}

void CTypeFileReadAhead::Run() {
    while (!m_Stop.load(std::memory_order_acquire)) {
        const int64_t index = Claim();
        if (index >= 0) {
            Read(static_cast<uint32_t>(index));
            m_ReadByThread.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        const uint32_t claimed = m_NextClaim.load(std::memory_order_acquire);
        if (claimed >= m_Paths.size()) return;
        // Every buffer is full: sleep until the caller has taken enough to
        // free half of them (or stops us).  The wake count is published
        // before the count taken is read again, and the caller stores its
        // count before reading the wake count, so one of the two sees the
        // other's store (both sequentially consistent).
        const uint32_t wakeAt = claimed - kReadAhead + kWakeWhenFree;
        m_WakeAt.store(wakeAt, std::memory_order_seq_cst);
        for (uint32_t now = m_Taken.load(std::memory_order_seq_cst);
             now < wakeAt && !m_Stop.load(std::memory_order_acquire); now = m_Taken.load(std::memory_order_seq_cst)) {
            m_Taken.wait(now, std::memory_order_acquire);
        }
        m_WakeAt.store(UINT32_MAX, std::memory_order_relaxed);
    }
}

std::unique_ptr<Tw::ISerializationReader> CTypeFileReadAhead::TakeNext() {
    const uint32_t index = m_Taken.load(std::memory_order_relaxed);
    if (index >= m_Paths.size()) return nullptr;
    SSlot& slot = m_Slots[index % kReadAhead];
    uint32_t polls = 0;
    while (!slot.Ready.load(std::memory_order_acquire)) {
        // The thread has not come to the file wanted (it has yet to start,
        // or there is none): read it here.  A file the thread is reading is
        // waited for: reading one further on meanwhile would only queue both
        // at the file system's lock, which the thread's read holds.
        uint32_t unclaimed = index;
        if (m_NextClaim.compare_exchange_strong(unclaimed, index + 1, std::memory_order_acq_rel)) {
            Read(index);
            break;
        }
        if (++polls < kPollsBeforeSleep) {
            Relax();
        } else {
            slot.Ready.wait(false, std::memory_order_acquire);
        }
    }
    std::unique_ptr<Tw::ISerializationReader> reader;
    std::exception_ptr error = std::exchange(slot.Error, nullptr);
    if (!error) {
        try {
            reader.reset(Tw::CreateSerializationReaderOfBytes(slot.Bytes, false));
        } catch (...) {
            error = std::current_exception();
        }
    }
    // The slot is free for the file kReadAhead further on.
    slot.Ready.store(false, std::memory_order_relaxed);
    m_Taken.store(index + 1, std::memory_order_seq_cst);
    if (index + 1 >= m_WakeAt.load(std::memory_order_seq_cst)) m_Taken.notify_one();
    if (error) std::rethrow_exception(error);
    return reader;
}

}  // namespace GGlue
