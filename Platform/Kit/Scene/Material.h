#pragma once
// Materials: colour, base texture, material-effect textures and UV
// transforms, and the names of the UV animations in its slots.  Reference
// counted: Destroy drops one reference.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {

class Texture;

enum class MatFXType : uint32_t { None = 0, UVTransform = 1, DualTexture = 2, UVTransformDual = 3 };

// UV-animation slots of a material.
inline constexpr int kMaxUVAnimSlots = 8;
struct UVAnim;
struct UVAnimSlot {
    std::string name;    // the UV animation's name in the dictionary
    uint32_t target;     // 0 the base transform, 1 the dual one
    // Resolved from the current dictionary when the clump is read (null:
    // none of that name); the slot's own time.
    std::shared_ptr<const UVAnim> anim = nullptr;
    float time = 0.0f;
};

class Material {
public:
    static Material* Create();
    static bool Destroy(Material* material);
    Material* AddRef();
    int RefCount() const { return m_RefCount; }
    // A new material with the same values (textures counted up).
    Material* Clone() const;

    // Counts the texture up (and the old one down).
    Material* SetTexture(Texture* texture);
    Texture* GetTexture() const { return m_Textures[0]; }
    // 0 the base texture, 1 .. 3 the material-effect textures.
    Texture* GetTexture(int index) const;
    Material* SetEffectTexture(int index, Texture* texture);
    Material* SetColor(const RGBA& colour);
    const RGBA& GetColor() const { return m_Colour; }

    MatFXType GetEffectType() const { return m_Effect; }
    void SetEffectType(MatFXType type) { m_Effect = type; }
    // Either may be null (that transform is removed).
    void SetUVTransformMatrices(const Matrix* base, const Matrix* dual);
    void GetUVTransformMatrices(const Matrix** base, const Matrix** dual) const;

    bool UVAnimExists() const { return !m_UVSlots.empty(); }
    std::vector<UVAnimSlot>& UVAnimSlots() { return m_UVSlots; }
    const std::vector<UVAnimSlot>& UVAnimSlots() const { return m_UVSlots; }

private:
    Material() = default;
    ~Material();

    Texture* m_Textures[4] = {nullptr, nullptr, nullptr, nullptr};
    RGBA m_Colour{255, 255, 255, 255};
    MatFXType m_Effect = MatFXType::None;
    Matrix m_Base{}, m_Dual{};
    bool m_HasBase = false, m_HasDual = false;
    std::vector<UVAnimSlot> m_UVSlots;
    int m_RefCount = 1;
};

}  // namespace Platform::Kit
