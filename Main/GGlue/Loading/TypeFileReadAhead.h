#pragma once
// GGlue::CTypeFileReadAhead: the files of a list read into memory a few
// files ahead of the caller, who takes their readers (as OpenTypeFileReader
// makes them) in the list's order.  Loading the entity types is a long run
// of small files, each read into its props once parsed: a thread of its own
// opens and reads (or inflates) the files while the caller parses them and
// reads the props.  The caller reads a file itself only when the thread has
// not come to it yet (at the start, before the thread runs); a file the
// thread is reading it waits for.  The parsing stays with the caller: the
// document it makes is read there at once, while the processor's cache
// holds it.
//
// A file that could not be read (missing, too large, malformed) is kept as
// its exception and thrown when that file is taken: the errors come in the
// list's order, as a plain loop over the files meets them.  At most
// kReadAhead files wait in memory, in buffers used again.  The file system
// must be safe to use from two threads (Tw::CFileSystemMgr is).  The thread
// reads within the caller's file look-up burst: the object must not outlive
// it.  Without a second processor to run on, the caller reads every file
// itself.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
}  // namespace Tw

namespace GGlue {

class CTypeFileReadAhead {
public:
    static constexpr uint32_t kReadAhead = 32;
    // A thread that found every buffer full sleeps until this many are free
    // again: woken once for a run of files, not for each file taken.
    static constexpr uint32_t kWakeWhenFree = kReadAhead / 2;

    // useThread false reads every file in TakeNext (no thread is started).
    CTypeFileReadAhead(Tw::IFileSystem& fileSystem, std::vector<Tw::CStr> paths, uint64_t maxSize,
                       bool useThread = true);
    CTypeFileReadAhead(const CTypeFileReadAhead&) = delete;
    CTypeFileReadAhead& operator=(const CTypeFileReadAhead&) = delete;
    // Stops the thread (a file it is reading is finished first) and drops
    // the readers not taken.
    ~CTypeFileReadAhead();

    // The reader of the next file of the list, or the exception opening it
    // threw; null after the last file.
    std::unique_ptr<Tw::ISerializationReader> TakeNext();

    bool HasThread() const { return m_Thread.joinable(); }
    // Files the thread read (the rest the caller read).
    uint32_t GetReadByThread() const { return m_ReadByThread.load(std::memory_order_relaxed); }

    // True when the process may run on more than one processor.
    static bool CanRunSideBySide();

private:
    // The file index % kReadAhead waits in: its bytes, or what reading them threw.
    struct SSlot {
        Tw::CMemoryStream Bytes;
        std::exception_ptr Error;
        std::atomic<bool> Ready{false};
    };

    // Claims the next file to read, when there is one and no more than
    // kReadAhead files would then wait; answers its index or -1.
    int64_t Claim();
    void Read(uint32_t index);
    void Run();

    Tw::IFileSystem& m_Files;
    std::vector<Tw::CStr> m_Paths;
    uint64_t m_MaxSize;
    SSlot m_Slots[kReadAhead];
    std::atomic<uint32_t> m_NextClaim{0};
    std::atomic<uint32_t> m_Taken{0};  // the files taken; also woken to stop
    // While the thread sleeps for room: the count of files taken that wakes it.
    std::atomic<uint32_t> m_WakeAt{UINT32_MAX};
    std::atomic<bool> m_Stop{false};
    std::atomic<uint32_t> m_ReadByThread{0};
    std::thread m_Thread;
};

}  // namespace GGlue
