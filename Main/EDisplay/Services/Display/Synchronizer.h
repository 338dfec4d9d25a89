#pragma once
// ED::CSynchronizer keeps the processor at most one frame ahead of the
// graphics card: each frame it waits for the marker it placed the frame
// before, draws one tiny triangle with the effect "Synchronizer" and places
// a new marker (an event query).  The wait is bounded, so a marker that
// never arrives cannot hang the editor.

#include <cstdint>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwLib/Events/Signal.h"

namespace TwRw {
class IEffects;
}

namespace ED {

// The display's shared vertex declaration: position, normal, one pair of
// texture coordinates; 32 bytes in stream 0.
Platform::Gfx::IVertexDeclaration* CreateSharedVertexDeclaration();

// The most polls of the marker per frame, and the longest wait.
inline constexpr uint32_t kSynchronizerMaxPolls = 100000;
inline constexpr uint32_t kSynchronizerMaxWaitMs = 1000;

class ISynchronizer {
public:
    virtual ~ISynchronizer() = default;
    virtual void Release() { delete this; }
    virtual void Synchronize() = 0;
    // -1 toggles; the result is clamped to 0 .. 1.
    virtual void SetSynchronizerEnabled(int32_t flag) = 0;
};

class CSynchronizer final : public ISynchronizer {
public:
    // The declaration is the display's (borrowed; null leaves the
    // synchronizer disabled); the signals are the engine's device signals
    // (null: none).
    CSynchronizer(TwRw::IEffects* effects, Platform::Gfx::IVertexDeclaration* declaration,
                  Tw::CSignal0* deviceLost, Tw::CSignal0* deviceRestored);
    ~CSynchronizer() override;
    CSynchronizer(const CSynchronizer&) = delete;
    CSynchronizer& operator=(const CSynchronizer&) = delete;

    void Synchronize() override;
    void SetSynchronizerEnabled(int32_t flag) override;

    bool IsEnabled() const { return m_Enabled != 0; }
    bool HasQuery() const { return m_Query.Get() != nullptr; }
    // Frames whose wait gave up.
    uint32_t GetTimeouts() const { return m_Timeouts; }

    void OnDeviceLost();
    void OnDeviceRestored();

private:
    void CreateQuery();

    TwRw::IEffects* m_Effects;
    int32_t m_Enabled = 0;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Buffer;
    Platform::ComPtr<Platform::Gfx::IQuery> m_Query;
    Platform::Gfx::IVertexDeclaration* m_Declaration;
    Tw::CSignal0* m_DeviceLost;
    Tw::CSignal0* m_DeviceRestored;
    uint32_t m_Timeouts = 0;
};

}  // namespace ED
