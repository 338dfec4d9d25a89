#pragma once
// ERwTools::CRwPicker: finds the objects under a screen position.  A pick
// follows the camera's pixel ray through every atomic that belongs to a
// display object: an atomic is hit where the ray enters its bounding sphere,
// or, when the sphere is larger than 250 units, where it meets its nearest
// triangle (none: no hit).  As a receiver it turns a left click into the
// host's OnPicked with the nearest hit (null for a click on nothing); a
// drag of more than 2 pixels cancels the click.

#include <cstdint>
#include <optional>
#include <vector>

#include "Tools/Input/InputDriven.h"
#include "Tools/Runtime/SimpleTool.h"
#include "Tools/RwTools/RwToolInterfaces.h"
#include "TwLib/Core/Object.h"

namespace ERwTools {

// Atomics with a larger bounding radius are tested triangle by triangle.
inline constexpr float kLargeAtomicRadius = 250.0f;

class CRwPicker : public Tw::IObject, public IPicker, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t kClassId = 0x42BABECF;

    CRwPicker() = default;
    ~CRwPicker() override = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    uint32_t PickInClumps(PickResults& results, const std::vector<Platform::Kit::Clump*>& clumps,
                          Platform::Kit::Camera* camera, int32_t x, int32_t y, IPickFilter* filter) override;
    uint32_t PickInWorld(PickResults& results, Platform::Kit::Camera* camera, int32_t x, int32_t y,
                         IPickFilter* filter) override;
    uint32_t PickAtHost(PickResults& results, int32_t x, int32_t y, IPickFilter* filter) override;
    void SetPickValue(uint32_t value) override { m_PickValue = value; }

    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;

    EToolsManager::CSimpleTool& GetSimpleTool() { return m_Tool; }
    bool HasPressedHit() const { return m_Pressed.has_value(); }

private:
    IPickerHost* Host() const { return m_Tool.GetTargetPart<IPickerHost>(kPickerHostId); }

    EToolsManager::CSimpleTool m_Tool{kPickerHostId};
    // The hit under the left button since it went down (a copy: the pick
    // arrays are reused by every pick).
    std::optional<SPickRecord> m_Pressed;
    int32_t m_PressX = 0;
    int32_t m_PressY = 0;
    bool m_Dragged = false;
    uint32_t m_PickValue = 2;
};

}  // namespace ERwTools
