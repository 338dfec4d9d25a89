#pragma once
// ERwTools::CDefCoordTransformer: the camera's pixel ray meets the
// horizontal plane at the height; the point is accepted when it lies within
// one unit of the plane, and is given at the plane's height.  A transformer
// slot is the mover's, placer's and painter's: the transformer set (owned
// or not), or a default one made and owned on first use.

#include <memory>

#include "Tools/RwTools/RwToolInterfaces.h"

namespace ERwTools {

class CDefCoordTransformer final : public ICoordTransformer {
public:
    bool ScreenToWorld(Platform::Kit::Camera* camera, float x, float y, Platform::Kit::Vec3& out,
                       float planeHeight) override;
};

class CCoordTransformerSlot {
public:
    CCoordTransformerSlot() = default;
    ~CCoordTransformerSlot() { Set(nullptr, false); }
    CCoordTransformerSlot(const CCoordTransformerSlot&) = delete;
    CCoordTransformerSlot& operator=(const CCoordTransformerSlot&) = delete;

    ICoordTransformer* Get();
    // The previous one is deleted when it was owned.
    void Set(ICoordTransformer* transformer, bool owned);
    bool IsOwned() const { return m_Owned; }

private:
    ICoordTransformer* m_Transformer = nullptr;
    bool m_Owned = false;
};

}  // namespace ERwTools
