/*
 * Looks up map data for the cameras anew on each call, through the display's globals or the
 * document's game logic. Map extent and terrain height prefer the display's landscape and fall
 * back to the logic's terrain, while both picks need the display's landscape and fail without it.
 * Coordinates that are not finite are turned away before they reach a landscape.
 */
#include "MapEditor/Document/DocumentCameraSource.h"

#include <cmath>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "MapEditor/Document/MapEditorDocument.h"

namespace Editor {

namespace {

namespace Kit = Platform::Kit;

// The display's landscape while it shows a map.
const ED::CLandscape *DisplayLandscape() {
  ED::CGlobalsLogicEx *globals = ED::GetGlobalsLogic();
  if (globals == nullptr)
    return nullptr;
  // The cast yields null both for an empty slot and for landscape parts of another type, so
  // callers have a single null case to handle.
  const auto *parts = dynamic_cast<const ED::CDisplayLandscape *>(
      globals->LandscapeParts.get());
  return parts != nullptr ? &parts->GetQueries() : nullptr;
}

// One NaN or infinity is enough to reject the whole set.
bool AllFinite(std::initializer_list<float> values) {
  for (float value : values) {
    if (!std::isfinite(value))
      return false;
  }
  return true;
}

// Each link of the chain from world to terrain may be null, and any gap gives null.
EGL::CLandscape *LogicTerrain(MapEditorDocument &document) {
  EGL::CGameLogic *logic = document.GetWorld().GetGameLogic();
  EGL::ILogicLandscape *landscape =
      logic != nullptr ? logic->GetLandscape() : nullptr;
  return landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
}

} // namespace

bool CDocumentCameraSource::GetDisplayEntity(uint32_t id, float &x, float &y,
                                             float &z, float &angle,
                                             float &height) {
  ED::CGlobalsLogicEx *globals = ED::GetGlobalsLogic();
  if (globals == nullptr || globals->VisibleEntities == nullptr)
    return false;
  const auto *entity = dynamic_cast<const ED::CEntity *>(
      globals->VisibleEntities->GetDisplayEntity(id));
  // A display entity whose logic entity is no longer valid counts as not found, and the outputs
  // stay untouched. The camera callbacks then try GetLogicPlacement for the same id.
  if (entity == nullptr || !entity->IsLogicEntityValid())
    return false;
  entity->GetPositionAndAngle(x, y, z, angle);
  height = entity->GetModelHeight();
  return true;
}

bool CDocumentCameraSource::GetLogicPlacement(uint32_t id, float &x, float &y,
                                              float &angle) {
  EGL::CGameLogic *logic = m_Document.GetWorld().GetGameLogic();
  EGL::IGUIInterface *gui =
      logic != nullptr ? logic->GetGUIInterface() : nullptr;
  return gui != nullptr && gui->GetEntityPlacement(id, x, y, angle);
}

void CDocumentCameraSource::GetMapExtent(float &width, float &height) {
  // The extent stays zero when neither landscape is available or the logic's terrain has no size
  // yet.
  width = height = 0.0f;
  if (const ED::CLandscape *landscape = DisplayLandscape()) {
    width = landscape->GetWorldWidth();
    height = landscape->GetWorldHeight();
  } else if (EGL::CLandscape *terrain = LogicTerrain(m_Document);
             terrain != nullptr && terrain->GetSizeX() > 0) {
    const EGL::C2DVector size = terrain->GetWorldSize();
    width = size.X;
    height = size.Y;
  }
}

float CDocumentCameraSource::GetTerrainHeight(float x, float y) {
  // This has to come before the clamp below: fmax and fmin drop a NaN in favour of the other
  // operand, so it would turn into an ordinary map position.
  if (!AllFinite({x, y}))
    return 0.0f;
  if (const ED::CLandscape *landscape = DisplayLandscape())
    return landscape->GetHeight(x, y);
  EGL::CLandscape *terrain = LogicTerrain(m_Document);
  // A terrain object can exist before it has a size; there is no height to read from it then.
  if (terrain == nullptr || terrain->GetSizeX() <= 0)
    return 0.0f;
  // Outside the map the nearest edge answers, as the display's does.
  const EGL::C2DVector size = terrain->GetWorldSize();
  // Each coordinate is held between 0 and the map size: on a map 480 wide, x = -5 reads at 0 and x
  // = 500 reads at 480.
  const EGL::C2DVector position(std::fmin(std::fmax(x, 0.0f), size.X),
                                std::fmin(std::fmax(y, 0.0f), size.Y));
  return static_cast<float>(terrain->GetHeightAtPosition(position));
}

bool CDocumentCameraSource::PickGround(float screenX, float screenY, float &x,
                                       float &y, float &z) {
  const ED::CLandscape *landscape = DisplayLandscape();
  Kit::Camera *camera = GetDisplayRenderCamera();
  // A screen point only becomes a ray through a camera, so this pick also needs the display's
  // render camera.
  if (landscape == nullptr || camera == nullptr ||
      !AllFinite({screenX, screenY}))
    return false;
  Kit::Vec3 point{};
  const bool hit = landscape->PickAtScreenPoint(camera, screenX, screenY, point,
                                                ED::kRayTerrainHeight);
  // The point is copied out on a miss as well, so only the return value tells whether the ground
  // was hit.
  x = point.x, y = point.y, z = point.z;
  return hit;
}

bool CDocumentCameraSource::PickRay(float fromX, float fromY, float fromZ,
                                    float toX, float toY, float toZ, float &x,
                                    float &y, float &z) {
  const ED::CLandscape *landscape = DisplayLandscape();
  if (landscape == nullptr || !AllFinite({fromX, fromY, fromZ, toX, toY, toZ}))
    return false;
  Kit::Vec3 point{};
  if (!landscape->IntersectRay(
          GetDisplayRenderCamera(), Kit::Vec3{fromX, fromY, fromZ},
          Kit::Vec3{toX, toY, toZ}, point, ED::kRayTerrainHeight)) {
    // Unlike PickGround, a miss leaves the caller's x, y and z as they were.
    return false;
  }
  x = point.x, y = point.y, z = point.z;
  return true;
}

} // namespace Editor
