#pragma once
// The report of an entity's kind, filled: an interactive object's report for
// an entity with an interactive-object behavior; else by access category:
// settlers (1 to 3), buildings (7: castle, storehouse, cathedral,
// marketplace, wall gate or any other building, tested in this order) and
// the base report for everything else.  Null for null.

#include <memory>

#include "EGameLogic/Reports/EntityReport.h"

namespace EGL {

std::unique_ptr<CEntityReport> CreateFilledEntityReport(CEntity* entity);

}  // namespace EGL
