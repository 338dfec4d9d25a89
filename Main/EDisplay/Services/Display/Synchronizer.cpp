/*
 * Throttles the processor with a Direct3D event query: each call waits for the marker of the call
 * before, draws one triangle and issues the marker again. The vertex buffer is made once in the
 * constructor and is the condition for being enabled at all. The query comes and goes with the
 * device, through the lost and restored signals, and Synchronize does nothing while it is missing.
 */
#include "EDisplay/Services/Display/Synchronizer.h"

#include <algorithm>
#include <cstring>

#include "Platform/Common/Clock.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "TwLib/Log/LogWriter.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Gfx = Platform::Gfx;

namespace {

const TwRw::CStaticEffectID g_EffectID_Synchronizer("Synchronizer");

// Three vertices of eight floats: position, normal, texture coordinates. At 32 bytes each they
// match the shared declaration and the stride given to SetStreamSource.
constexpr float kTriangle[3][8] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {0.0625f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f},
    {0.125f, 0.0625f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f},
};

}  // namespace

// The offsets follow from the sizes: 12 bytes of position, 12 of normal and 8 of texture
// coordinates make 32. The caller receives the new reference, or null without a device or on
// failure.
Gfx::IVertexDeclaration* CreateSharedVertexDeclaration() {
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device == nullptr) return nullptr;
    const Gfx::VertexElement elements[] = {
        {0, 0, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_POSITION, 0},
        {0, 12, Gfx::DECLTYPE_FLOAT3, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_NORMAL, 0},
        {0, 24, Gfx::DECLTYPE_FLOAT2, Gfx::DECLMETHOD_DEFAULT, Gfx::DECLUSAGE_TEXCOORD, 0},
        Gfx::DeclEnd(),
    };
    Gfx::IVertexDeclaration* declaration = nullptr;
    if (Platform::Failed(device->CreateVertexDeclaration(elements, &declaration))) return nullptr;
    return declaration;
}

// The signals are connected before the first early return, so the destructor can disconnect them
// whichever way construction ended. Any failure on the way leaves m_Buffer empty and m_Enabled at
// 0.
CSynchronizer::CSynchronizer(TwRw::IEffects* effects, Gfx::IVertexDeclaration* declaration, Tw::CSignal0* deviceLost,
                             Tw::CSignal0* deviceRestored)
    : m_Effects(effects), m_Declaration(declaration), m_DeviceLost(deviceLost), m_DeviceRestored(deviceRestored) {
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CSynchronizer::OnDeviceLost);
    if (m_DeviceRestored != nullptr) Tw::Connect(*m_DeviceRestored, this, &CSynchronizer::OnDeviceRestored);
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (m_Declaration == nullptr || device == nullptr) return;
    Gfx::IVertexBuffer* buffer = nullptr;
    // Managed memory survives a device reset in Direct3D 9, which is why the device handlers deal
    // with the query alone.
    if (Platform::Failed(device->CreateVertexBuffer(sizeof kTriangle, 0, 0, Gfx::POOL_MANAGED, &buffer))) return;
    m_Buffer = Platform::ComPtr<Gfx::IVertexBuffer>::Adopt(buffer);
    void* data = nullptr;
    if (Platform::Failed(m_Buffer->Lock(0, 0, &data, 0)) || data == nullptr) {
        m_Buffer.Reset();
        return;
    }
    std::memcpy(data, kTriangle, sizeof kTriangle);
    m_Buffer->Unlock();
    SetSynchronizerEnabled(1);
}

CSynchronizer::~CSynchronizer() {
    m_Query.Reset();
    m_Buffer.Reset();
    // Without this a later device signal would call into a destroyed object.
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_DeviceRestored, this);
}

// Does nothing if a query exists, so it may be called repeatedly. After a failure the next attempt
// comes when the synchronizer is enabled again or the device is restored.
void CSynchronizer::CreateQuery() {
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device == nullptr || m_Query.Get() != nullptr) return;
    Gfx::IQuery* query = nullptr;
    if (Platform::Succeeded(device->CreateQuery(Gfx::QUERYTYPE_EVENT, &query))) m_Query = Platform::ComPtr<Gfx::IQuery>::Adopt(query);
}

void CSynchronizer::SetSynchronizerEnabled(int32_t flag) {
    // With m_Enabled at 1, a flag of -1 gives 1 - 1 = 0; a flag of 5 is clamped to 1. Disabling
    // keeps the query for later use.
    const int32_t value = flag == -1 ? 1 - m_Enabled : flag;
    // Without its triangle the synchronizer cannot run.
    m_Enabled = m_Buffer.Get() != nullptr ? std::clamp(value, 0, 1) : 0;
    if (m_Enabled != 0) CreateQuery();
}

// The query belongs to the device state that is being lost, so it is released here and made anew
// on restore.
void CSynchronizer::OnDeviceLost() { m_Query.Reset(); }

void CSynchronizer::OnDeviceRestored() {
    if (m_Enabled != 0) CreateQuery();
}

void CSynchronizer::Synchronize() {
    if (m_Enabled == 0 || m_Query.Get() == nullptr || m_Buffer.Get() == nullptr || m_Effects == nullptr) return;
    TwRw::CEffect* effect = m_Effects->ResolveEffect(g_EffectID_Synchronizer.GetID());
    if (effect == nullptr || !effect->IsDrawable()) return;
    // Wait for last frame's marker, but not for ever.
    Platform::Clock& clock = Platform::Clock::Get();
    const uint32_t start = clock.TimeGetTime();
    uint32_t polls = 0;
    // Only S_FALSE means "not reached yet"; success and errors both end the loop. The flush flag
    // sends pending commands to the card, without which the marker might sit in the command
    // buffer.
    while (m_Query->GetData(nullptr, 0, Gfx::GETDATA_FLUSH) == Platform::S_FALSE) {
        if (++polls >= kSynchronizerMaxPolls || clock.TimeGetTime() - start >= kSynchronizerMaxWaitMs) {
            ++m_Timeouts;
            Tw::LogPrintf("Synchronizer: the graphics card did not reach the last frame's marker; not waiting longer\n");
            break;
        }
    }
    if (!effect->BeginFirstPass()) return;
    Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    if (device != nullptr) {
        device->SetVertexDeclaration(m_Declaration);
        device->SetStreamSource(0, m_Buffer.Get(), 0, 32);
        effect->CommitChanges();
        device->DrawPrimitive(Gfx::PT_TRIANGLELIST, 0, 1);
    }
    // Issued after the draw, so the marker is reached only once the triangle's commands have been
    // processed. After a timeout this still runs and the next call waits for the new marker.
    m_Query->Issue(Gfx::ISSUE_END);
    effect->End();
}

}  // namespace ED
