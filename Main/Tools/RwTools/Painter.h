#pragma once
// ERwTools::CRwPainter: paints on the ground while a button is held.  A
// move or a button down over valid ground shows the cursor there and, with
// the left or right button, hands the ground point to the host; elsewhere
// the cursor is hidden.

#include <cstdint>

#include "Tools/Input/InputDriven.h"
#include "Tools/Runtime/SimpleTool.h"
#include "Tools/RwTools/CoordTransformer.h"
#include "TwLib/Core/Object.h"

namespace ERwTools {

class CRwPainter : public Tw::IObject, public IPainter, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t kClassId = 0x1D04748E;

    CRwPainter() = default;
    ~CRwPainter() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    bool PaintAt(float x, float y, uint32_t keyData) override;
    void SetCursorRenderable(IRenderable* renderable) override { m_Cursor = renderable; }
    void SetCoordTransformer(ICoordTransformer* transformer, bool owned) override {
        m_Transformer.Set(transformer, owned);
    }

    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;

    virtual ICoordTransformer* GetCoordTransformer() { return m_Transformer.Get(); }
    // The host's answer to the stroke, false when none reached it.
    virtual bool OnMouseMove(int32_t x, int32_t y, uint32_t keyData);
    virtual bool OnButtonDown(int32_t x, int32_t y, uint32_t keyData);

    EToolsManager::CSimpleTool& GetSimpleTool() { return m_Tool; }

private:
    IPainterHost* Host() const { return m_Tool.GetTargetPart<IPainterHost>(kPainterHostId); }
    // The cursor shown at the ground point under the mouse when the host
    // calls it valid (the point given), else hidden.
    bool ValidGroundPoint(IPainterHost& host, int32_t x, int32_t y, Platform::Kit::Vec3& point);

    EToolsManager::CSimpleTool m_Tool{kPainterHostId};
    IRenderable* m_Cursor = nullptr;
    CCoordTransformerSlot m_Transformer;
};

}  // namespace ERwTools
