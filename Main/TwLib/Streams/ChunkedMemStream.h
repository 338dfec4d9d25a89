#pragma once
// Tw::CChunkedMemStream: an in-memory stream kept in chunks of exactly 1 MiB,
// so that a large save never needs one large block.  Chunks are only freed
// by the destructor.

#include <vector>

#include "TwLib/Streams/Stream.h"

namespace Tw {

class CChunkedMemStream : public IStream {
public:
    static constexpr uint32_t kChunkSize = 0x100000;

    explicit CChunkedMemStream(const char* name = "");
    CChunkedMemStream(const CChunkedMemStream&) = delete;
    CChunkedMemStream& operator=(const CChunkedMemStream&) = delete;
    ~CChunkedMemStream() override;

    CStr GetName() const override { return m_Name; }
    uint64_t GetTime() const override { return 0; }
    uint32_t GetSize() const override;
    void SetSize(uint32_t size) override;
    uint32_t GetPosition() const override { return m_Position; }
    // No bound: a writer may place the position beyond the size.
    void SetPosition(uint32_t position) override { m_Position = position; }
    uint32_t Read(void* buffer, uint32_t count, uint32_t flags) override;
    uint32_t Seek(int32_t offset, int32_t origin) override;
    void Write(const void* buffer, uint32_t count) override;

    uint32_t GetChunkCount() const { return static_cast<uint32_t>(m_Chunks.size()); }

private:
    void EnsureChunks(uint64_t size);
    void ZeroRange(uint32_t from, uint32_t to);

    std::vector<uint8_t*> m_Chunks;
    uint32_t m_ChunksInUse = 0;
    uint32_t m_BytesInLast = 0;
    uint32_t m_Position = 0;
    CStr m_Name;
};

}  // namespace Tw
