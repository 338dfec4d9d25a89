#pragma once
// Tw::IStream: the byte stream of all file input and output (32-bit sizes).

#include <cstdint>

#include "TwLib/Strings/Str.h"

namespace Tw {

enum EReadFlags : uint32_t {
    ReadAllowShort = 1,  // a short read answers what is there instead of throwing
};

enum ESeekOrigin : int32_t {
    SeekStart = 0,
    SeekCurrent = 1,
    SeekEnd = 2,
};

class IStream {
public:
    virtual ~IStream() = default;
    virtual CStr GetName() const = 0;
    // Last-write time in Windows file-time units; 0 when the stream has none.
    virtual uint64_t GetTime() const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual void SetSize(uint32_t size) = 0;
    virtual uint32_t GetPosition() const = 0;
    virtual void SetPosition(uint32_t position) = 0;
    virtual uint32_t Read(void* buffer, uint32_t count, uint32_t flags) = 0;
    virtual uint32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual void Write(const void* buffer, uint32_t count) = 0;
};

}  // namespace Tw
