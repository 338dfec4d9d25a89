#pragma once
// GGUI::COnScreenIconProps: one on-screen icon, a named cut-out of an icon
// texture (a rectangle in texture coordinates, a size and a grid position).
// Its number in the on-screen icon ID manager is its index in the icon
// manager's table.

#include <cstdint>

#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace GGUI {

class COnScreenIconProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x5E42EF45u;

    Tw::CStr m_IconName;     // "IconName"
    Tw::CStr m_TextureName;  // "TextureName"
    float m_U = 0.0f;        // left texture coordinate
    float m_V = 0.0f;        // top texture coordinate
    float m_U2 = 1.0f;       // right texture coordinate
    float m_V2 = 1.0f;       // bottom texture coordinate
    uint32_t m_Size = 0;
    uint32_t m_Row = 0;  // row of the icon in its texture's grid
    uint32_t m_Col = 0;  // column of the icon in its texture's grid

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Every member is optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

}  // namespace GGUI
