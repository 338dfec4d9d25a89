#pragma once
// The objects a recording device creates (internal to the backend; tests use
// the interfaces and the device's own accessors).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Device.h"

namespace Platform::Gfx::Recording {

// Bookkeeping shared by every object: owner, serial number, kind, pool, lock
// log.  Objects hold a reference to their device, except the device's own
// back buffer and depth surface ("internal"), which the device owns; when
// the device dies first they are orphaned and keep working on their own
// storage.
class RecordingObject {
public:
    RecordingObject(Device* device, ObjectKind kind, Pool pool, bool internal);
    virtual ~RecordingObject();
    RecordingObject(const RecordingObject&) = delete;
    RecordingObject& operator=(const RecordingObject&) = delete;

    Device* Owner() const { return m_Device; }
    void Orphan() { m_Device = nullptr; }
    uint64_t Serial() const { return m_Serial; }
    ObjectKind Kind() const { return m_Kind; }
    Pool PoolOf() const { return m_Pool; }
    bool IsInternal() const { return m_Internal; }
    std::string Name() const;
    std::vector<LockRecord>& LockLog() { return m_Locks; }

    // The interface pointer handed out for this object.
    virtual IUnknownLike* Interface() = 0;
    virtual uint32_t References() const = 0;

protected:
    Result DeviceOf(IDevice** device);
    void Violate(const char* code, std::string text);
    void TraceCall(std::string_view op, std::string args);
    // Counts `bytes` against the device's default-pool memory until the
    // object dies.
    void AccountDefaultPool(uint64_t bytes);

private:
    Device* m_Device;
    uint64_t m_Serial;
    ObjectKind m_Kind;
    Pool m_Pool;
    bool m_Internal;
    int64_t m_AccountedBytes = 0;
    std::vector<LockRecord> m_Locks;
};

// One level of pixels; the bytes are allocated (zeroed) on first use.  A
// fill of a rectangle with one value (a clear) is kept as that value and
// written out when the bytes are next asked for, so a target cleared frame
// after frame and never read costs nothing.
struct SurfaceStorage {
    Format format = FMT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t rows = 0;
    bool locked = false;
    std::vector<uint8_t> bytes;  // through Bytes() only

    static SurfaceStorage Make(Format format, uint32_t width, uint32_t height);
    uint64_t Size() const { return uint64_t{pitch} * rows; }
    std::vector<uint8_t>& Bytes();
    // Every pixel of columns x0 to x1 - 1 and rows y0 to y1 - 1 (within the
    // level) to hold `pixel` (pixelBytes bytes), as seen from the next
    // Bytes() on.
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* pixel, uint32_t pixelBytes);

private:
    void WritePendingFill();
    int32_t m_FillX0 = 0, m_FillY0 = 0, m_FillX1 = 0, m_FillY1 = 0;
    std::vector<uint8_t> m_FillPixel;  // empty: no fill pending
};

template <class Api>
class RecordingBuffer : public RefCounted<Api>, public RecordingObject {
public:
    RecordingBuffer(Device* device, ObjectKind kind, uint32_t size, uint32_t usage, Pool pool);

    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override;
    Result Unlock() override;
    IUnknownLike* Interface() override { return this; }
    uint32_t References() const override { return this->RefCount(); }

    std::vector<uint8_t>& Bytes();
    uint32_t Size() const { return m_Size; }
    uint32_t Usage() const { return m_Usage; }
    bool IsLocked() const { return m_Locked; }

private:
    uint32_t m_Size;
    uint32_t m_Usage;
    bool m_Locked = false;
    std::vector<uint8_t> m_Bytes;
};

class RecordingVertexBuffer final : public RecordingBuffer<IVertexBuffer> {
public:
    RecordingVertexBuffer(Device* device, uint32_t size, uint32_t usage, uint32_t fvf, Pool pool);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    uint32_t GetType() override { return RTYPE_VERTEXBUFFER; }
    Result GetDesc(VertexBufferDesc* desc) override;

private:
    uint32_t m_Fvf;
};

class RecordingIndexBuffer final : public RecordingBuffer<IIndexBuffer> {
public:
    RecordingIndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    uint32_t GetType() override { return RTYPE_INDEXBUFFER; }
    Result GetDesc(IndexBufferDesc* desc) override;
    Format IndexFormat() const { return m_Format; }

private:
    Format m_Format;
};

class RecordingTexture final : public RefCounted<ITexture>, public RecordingObject {
public:
    RecordingTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                     Pool pool);

    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return RTYPE_TEXTURE; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(m_Levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
    Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result GetSurfaceLevel(uint32_t level, ISurface** surface) override;
    IUnknownLike* Interface() override { return static_cast<ITexture*>(this); }
    uint32_t References() const override { return RefCount(); }

    SurfaceStorage& Level(uint32_t level) { return m_Levels[level]; }
    uint32_t Usage() const { return m_Usage; }
    bool AnyLevelLocked() const;

private:
    uint32_t m_Usage;
    std::vector<SurfaceStorage> m_Levels;
};

class RecordingSurface final : public RefCounted<ISurface>, public RecordingObject {
public:
    // A standalone surface (depth-stencil, back buffer).
    RecordingSurface(Device* device, uint32_t width, uint32_t height, Format format, uint32_t usage, Pool pool,
                     uint32_t multiSample, bool internal);
    // A level of a texture; keeps the texture alive.
    RecordingSurface(Device* device, RecordingTexture* container, uint32_t level);
    ~RecordingSurface() override;

    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return RTYPE_SURFACE; }
    Result GetDesc(SurfaceDesc* desc) override;
    Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
    Result UnlockRect() override;
    IUnknownLike* Interface() override { return static_cast<ISurface*>(this); }
    uint32_t References() const override { return RefCount(); }

    SurfaceStorage& Storage();
    uint32_t Usage() const;
    RecordingTexture* Container() const { return m_Container; }
    uint32_t ContainerLevel() const { return m_Level; }

private:
    RecordingTexture* m_Container = nullptr;
    uint32_t m_Level = 0;
    SurfaceStorage m_Own;
    uint32_t m_Usage = 0;
    uint32_t m_MultiSample = 0;
};

class RecordingDeclaration final : public RefCounted<IVertexDeclaration>, public RecordingObject {
public:
    RecordingDeclaration(Device* device, std::vector<VertexElement> elements);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    Result GetDeclaration(VertexElement* elements, uint32_t* count) override;
    IUnknownLike* Interface() override { return this; }
    uint32_t References() const override { return RefCount(); }
    const std::shared_ptr<const std::vector<VertexElement>>& Elements() const { return m_Elements; }

private:
    std::shared_ptr<const std::vector<VertexElement>> m_Elements;
};

template <class Api>
class RecordingShader final : public RefCounted<Api>, public RecordingObject {
public:
    RecordingShader(Device* device, ObjectKind kind, const ShaderSource& source);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    std::string_view GetLabel() override { return m_Label; }
    IUnknownLike* Interface() override { return this; }
    uint32_t References() const override { return this->RefCount(); }
    const std::string& Label() const { return m_Label; }
    const std::string& Source() const { return m_Source; }

private:
    std::string m_Label;
    std::string m_Source;
};

using RecordingVertexShader = RecordingShader<IVertexShader>;
using RecordingPixelShader = RecordingShader<IPixelShader>;

class RecordingQuery final : public RefCounted<IQuery>, public RecordingObject {
public:
    RecordingQuery(Device* device, uint32_t type);
    Result QueryInterface(const InterfaceId& id, void** object) override;
    Result GetDevice(IDevice** device) override { return DeviceOf(device); }
    uint32_t GetType() override { return m_Type; }
    uint32_t GetDataSize() override;
    Result Issue(uint32_t flags) override;
    Result GetData(void* data, uint32_t size, uint32_t flags) override;
    IUnknownLike* Interface() override { return this; }
    uint32_t References() const override { return RefCount(); }

private:
    uint32_t m_Type;
    uint32_t m_PendingPolls = 0;
};

}  // namespace Platform::Gfx::Recording
