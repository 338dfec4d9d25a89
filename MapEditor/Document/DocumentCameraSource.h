#pragma once
// CDocumentCameraSource: what the camera callbacks read of the open map.
// Entities come from the display (the display entity of the id) or from
// the document's logic; the landscape and the picks from the display's
// landscape, or from the logic's terrain while no display landscape is
// attached.  Nothing is cached: every answer looks up the document's
// current logic, so New and Open never leave a stale map behind.

#include "MapEditor/Document/CameraCallbacks.h"

namespace Editor {

class MapEditorDocument;

class CDocumentCameraSource final : public IEntityCameraSource {
public:
  explicit CDocumentCameraSource(MapEditorDocument &document)
      : m_Document(document) {}

  bool GetDisplayEntity(uint32_t id, float &x, float &y, float &z, float &angle,
                        float &height) override;
  bool GetLogicPlacement(uint32_t id, float &x, float &y,
                         float &angle) override;
  // The logic offers no eye-height or turning query for an entity yet:
  // every entity has the normal eye and is not turned.
  bool HasLowEye(uint32_t) override { return false; }
  bool IsTurnedFirst(uint32_t) override { return false; }
  bool IsTurnedSecond(uint32_t) override { return false; }
  void GetMapExtent(float &width, float &height) override;
  float GetTerrainHeight(float x, float y) override;
  bool PickGround(float screenX, float screenY, float &x, float &y,
                  float &z) override;
  bool PickRay(float fromX, float fromY, float fromZ, float toX, float toY,
               float toZ, float &x, float &y, float &z) override;

private:
  MapEditorDocument &m_Document;
};

} // namespace Editor
