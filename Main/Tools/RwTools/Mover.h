#pragma once
// ERwTools::CRwMover: drags and turns what the host lets it grab.  A left or
// right button down grabs the object under the mouse (the host's MayGrab
// decides on the nearest pick); while grabbed, moves with the left button
// drag it over the ground and moves with the right button turn it by the
// vertical mouse movement; the release ends the move.

#include <cstdint>

#include "Tools/Input/InputDriven.h"
#include "Tools/Runtime/SimpleTool.h"
#include "Tools/RwTools/CoordTransformer.h"
#include "Tools/RwTools/Picker.h"
#include "TwLib/Core/Object.h"

namespace ERwTools {

class CRwMover : public Tw::IObject, public IMover, public EToolsManager::IInputDriven {
public:
    static constexpr uint32_t kClassId = 0xBFDE541A;

    CRwMover() = default;
    ~CRwMover() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void* CastToIdentifier(uint32_t interfaceId) override;

    void MoveBy(float dx, float dy) override;
    void RotateBy(float delta) override;
    void SetCoordTransformer(ICoordTransformer* transformer, bool owned) override {
        m_Transformer.Set(transformer, owned);
    }

    bool HandleInput(const Tw::CInputEvent& event, Tw::IObject* handledBy) override;

    EToolsManager::CSimpleTool& GetSimpleTool() { return m_Tool; }
    bool IsGrabbed() const { return m_Grabbed; }

private:
    IMoverHost* Host() const { return m_Tool.GetTargetPart<IMoverHost>(kMoverHostId); }
    // Projects the point into the grab point; keeps a grab while the
    // ground is hit, else asks the host about the nearest pick.
    bool GrabTest(int32_t x, int32_t y);
    void DragTo(int32_t x, int32_t y);
    void RotateTo(int32_t y);

    CCoordTransformerSlot m_Transformer;
    EToolsManager::CSimpleTool m_Tool{kMoverHostId};
    Platform::Kit::Vec3 m_GrabPoint{0, 0, 0};
    int32_t m_LastY = 0;
    bool m_Grabbed = false;
    bool m_Moved = false;
    CRwPicker m_Picker;
};

}  // namespace ERwTools
