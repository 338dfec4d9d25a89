#pragma once
// ERwTools::CRwPlacer: a preview follows the mouse over the ground, shown
// plain where the host calls the point valid and tinted where not, and
// hidden where the mouse meets no ground; a left click places at the point
// (through the host) while the preview shows.  The class factory keeps one
// placer for the process; CRwPlacer_NoSingelton is the same tool made anew
// on every request.

#include <cstdint>

#include "Tools/Input/InputDriven.h"
#include "Tools/Runtime/SimpleTool.h"
#include "Tools/RwTools/CoordTransformer.h"
#include "TwLib/Core/Object.h"

namespace ERwTools {

class CRwPlacer : public Tw::IObject, public IPlacer, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t kClassId = 0x41ACE4D1;

    CRwPlacer() = default;
    ~CRwPlacer() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void SetRenderable(IRenderable* renderable) override;
    void SetCoordTransformer(ICoordTransformer* transformer, bool owned) override {
        m_Transformer.Set(transformer, owned);
    }
    bool ScreenToWorld(Platform::Kit::Camera* camera, int32_t x, int32_t y, Platform::Kit::Vec3& out) override;

    // Every answer is false: the events go on to the receivers after it.
    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;

    EToolsManager::CSimpleTool& GetSimpleTool() { return m_Tool; }

private:
    IPlacerHost* Host() const { return m_Tool.GetTargetPart<IPlacerHost>(kPlacerHostId); }
    void UpdatePreview();
    void Place(uint32_t modifiers);

    CCoordTransformerSlot m_Transformer;
    EToolsManager::CSimpleTool m_Tool{kPlacerHostId};
    Platform::Kit::Vec3 m_Point{0, 0, 0};
    int32_t m_MouseX = 0;
    int32_t m_MouseY = 0;
    IRenderable* m_Preview = nullptr;
    bool m_Pressed = false;
};

class CRwPlacer_NoSingelton final : public CRwPlacer {
public:
    static constexpr uint32_t kClassId = 0x1775E2D7;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;
};

}  // namespace ERwTools
