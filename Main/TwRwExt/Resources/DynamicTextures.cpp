/*
 * Keeps a list of textures and passes device loss and restore on to them. A texture owns a raster
 * and the kit texture wrapped around it: Create makes both, Lock and Unlock fill them, and Clear
 * or destruction drops them. The manager and its textures point at each other, so whichever goes
 * first has to break the link.
 */
#include "TwRwExt/Resources/DynamicTextures.h"

#include <algorithm>
#include <cstring>

#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"

namespace Kit = Platform::Kit;

namespace TwRw {
namespace {
constexpr uint32_t kManagedTexture = 4;
constexpr uint32_t kDynamicTexture = 12;
}  // namespace

CDynTexRef::~CDynTexRef() {
    Clear();
    if (m_Manager != nullptr) m_Manager->Unlink(this);
}

void CDynTexRef::Release() { delete this; }

void CDynTexRef::DestroyRaster() {
    // A texture can be destroyed between Lock and Unlock, so the open lock is closed while the
    // raster still exists.
    if (m_Locked != nullptr && m_Raster != nullptr) m_Raster->Unlock();
    m_Locked = nullptr;
    // CreateRaster can end with a raster but no kit texture. Only then is the raster destroyed
    // directly; otherwise it would be destroyed twice.
    if (m_Texture != nullptr) {
        Kit::Texture::Destroy(m_Texture);  // destroys its raster
    } else if (m_Raster != nullptr) {
        Kit::Raster::Destroy(m_Raster);
    }
    m_Texture = nullptr;
    m_Raster = nullptr;
}

void CDynTexRef::CreateRaster() {
    m_Raster = Kit::Raster::CreateD3D9(static_cast<int>(m_Width), static_cast<int>(m_Height), m_Format,
                                       m_KeepCopy != 0 ? kManagedTexture : kDynamicTexture);
    if (m_Raster != nullptr) m_Texture = Kit::Texture::Create(m_Raster);
}

void CDynTexRef::Create(uint32_t width, uint32_t height, Platform::Gfx::Format format, bool keepCopy) {
    DestroyRaster();
    if (m_Manager == nullptr) return;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_KeepCopy = keepCopy ? 1 : 0;
    CreateRaster();
    // The old copy may have the wrong size. Lock makes the new one, because the pitch is known
    // only once the raster is locked.
    m_SystemCopy.clear();
    m_SystemCopy.shrink_to_fit();
    m_Pitch = 0;
}

void CDynTexRef::Clear() {
    DestroyRaster();
    m_SystemCopy.clear();
    m_SystemCopy.shrink_to_fit();
    m_Pitch = m_Width = m_Height = 0;
    m_Refill = 1;
    m_KeepCopy = 0;
    m_Format = Platform::Gfx::FMT_UNKNOWN;
}

uint8_t* CDynTexRef::Lock() {
    if (m_Locked != nullptr || m_Raster == nullptr) return nullptr;
    uint8_t* bits = m_Raster->Lock(0, Kit::RASTER_LOCK_WRITE | Kit::RASTER_LOCK_NOFETCH);
    if (bits == nullptr) return nullptr;
    m_Locked = bits;
    m_Pitch = static_cast<uint32_t>(m_Raster->GetStride());
    if (m_KeepCopy == 0) return bits;
    const size_t size = size_t(m_Height) * m_Pitch;
    // Rows are spaced by the raster's pitch, so 64 rows at a pitch of 256 need 16384 bytes. The
    // copy is zeroed only when its size changes; a later lock shows the owner what was written
    // before.
    if (m_SystemCopy.size() != size) m_SystemCopy.assign(size, 0);
    return m_SystemCopy.data();
}

void CDynTexRef::Unlock() {
    if (m_Locked == nullptr) return;
    // The owner wrote to the system copy, so its bytes reach the raster only here, while the
    // raster is still locked.
    if (m_KeepCopy != 0) std::memcpy(m_Locked, m_SystemCopy.data(), m_SystemCopy.size());
    m_Raster->Unlock();
    m_Locked = nullptr;
    m_Refill = 0;
}

void CDynTexRef::OnDeviceLost() {
    if (m_KeepCopy != 0) return;
    DestroyRaster();
    m_Refill = 1;
}

void CDynTexRef::OnDeviceRestored() {
    // A cleared or never created texture has no size and is skipped, and a raster that is still
    // there is kept.
    if (m_KeepCopy != 0 || m_Width == 0 || m_Height == 0 || m_Raster != nullptr) return;
    CreateRaster();
    m_Refill = 1;
}

CDynTexMgr::~CDynTexMgr() {
    // Every texture goes with the manager.
    while (!m_Textures.empty()) {
        CDynTexRef* texture = m_Textures.back();
        m_Textures.pop_back();
        // With no manager set, the texture's destructor does not call Unlink on the list that is
        // being emptied here.
        texture->m_Manager = nullptr;
        delete texture;
    }
}

CDynTexRef* CDynTexMgr::CreateTexture() {
    auto* texture = new CDynTexRef(this);
    m_Textures.push_back(texture);
    return texture;
}

void CDynTexMgr::Unlink(CDynTexRef* texture) {
    m_Textures.erase(std::remove(m_Textures.begin(), m_Textures.end(), texture), m_Textures.end());
}

void CDynTexMgr::OnDeviceLost() {
    for (CDynTexRef* texture : m_Textures) texture->OnDeviceLost();
}

void CDynTexMgr::OnDeviceRestored() {
    for (CDynTexRef* texture : m_Textures) texture->OnDeviceRestored();
}

IDynTexMgr* CreateDynTexMgr() { return new CDynTexMgr(); }

}  // namespace TwRw
