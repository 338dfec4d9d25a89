/*
 * Manages a reference-counted material that holds one counted reference for each texture in its
 * four slots. Textures enter through SetEffectTexture, which swaps the references, and the
 * destructor gives up those still held.
 */
#include "Platform/Kit/Scene/Material.h"

#include "Platform/Kit/Raster/Texture.h"

namespace Platform::Kit {

Material* Material::Create() { return new Material; }

Material::~Material() {
    for (Texture* t : m_Textures) Texture::Destroy(t);
}

bool Material::Destroy(Material* material) {
    if (material == nullptr) return false;
    // The count starts at one, so a material with one AddRef is deleted by the second Destroy.
    if (--material->m_RefCount == 0) delete material;
    return true;
}

Material* Material::AddRef() {
    ++m_RefCount;
    return this;
}

Material* Material::Clone() const {
    Material* m = Create();
    // Goes through the setter so the clone takes references of its own, which its destructor later
    // releases.
    for (int i = 0; i < 4; ++i) m->SetEffectTexture(i, m_Textures[i]);
    m->m_Colour = m_Colour;
    m->m_Effect = m_Effect;
    m->m_Base = m_Base;
    m->m_Dual = m_Dual;
    m->m_HasBase = m_HasBase;
    m->m_HasDual = m_HasDual;
    m->m_UVSlots = m_UVSlots;
    return m;
}

Material* Material::SetTexture(Texture* texture) { return SetEffectTexture(0, texture); }

Texture* Material::GetTexture(int index) const { return index >= 0 && index < 4 ? m_Textures[index] : nullptr; }

Material* Material::SetEffectTexture(int index, Texture* texture) {
    if (index < 0 || index >= 4) return nullptr;
    // Counting up before releasing keeps the texture alive when the slot already holds it.
    if (texture != nullptr) texture->AddRef();
    Texture::Destroy(m_Textures[index]);
    m_Textures[index] = texture;
    return this;
}

Material* Material::SetColor(const RGBA& colour) {
    m_Colour = colour;
    return this;
}

void Material::SetUVTransformMatrices(const Matrix* base, const Matrix* dual) {
    m_HasBase = base != nullptr;
    m_HasDual = dual != nullptr;
    // A null argument only clears the flag above; the old matrix stays stored, but the getter then
    // reports null.
    if (base != nullptr) m_Base = *base;
    if (dual != nullptr) m_Dual = *dual;
}

void Material::GetUVTransformMatrices(const Matrix** base, const Matrix** dual) const {
    if (base != nullptr) *base = m_HasBase ? &m_Base : nullptr;
    if (dual != nullptr) *dual = m_HasDual ? &m_Dual : nullptr;
}

}  // namespace Platform::Kit
