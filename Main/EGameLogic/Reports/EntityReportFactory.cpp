/*
 * Picks the report class that fits an entity, fills it and passes ownership to the caller. The
 * first matching test wins, so an interactive-object behavior outranks the access category, and
 * the building classes are tried before the plain building.
 */
#include "EGameLogic/Reports/EntityReportFactory.h"

#include "EGameLogic/Buildings/Castle.h"
#include "EGameLogic/Buildings/Cathedral.h"
#include "EGameLogic/Buildings/Marketplace.h"
#include "EGameLogic/Buildings/StoreHouse.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Reports/BuildingReports.h"
#include "EGameLogic/Reports/InteractiveObjectReport.h"
#include "EGameLogic/Reports/SettlerReport.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "EGameLogic/Walls/WallGate.h"

namespace EGL {

namespace {

constexpr uint32_t kReportBuildingAccessCategory = 7;

// Either interface is enough. An entity with only the first still gets the interactive report,
// whose values then keep their defaults.
bool HasInteractiveObjectBehavior(CEntity& entity) {
    return GUISupport::FindBehaviorPart<const IInteractiveObjectState>(&entity) != nullptr ||
           GUISupport::FindBehaviorPart<const IInteractiveObjectReportSource>(&entity) != nullptr;
}

// The general building test has to stay below the specific ones, or a castle that passes it would
// lose its castle fields. An entity of the building category that passes no cast gets the base
// report.
std::unique_ptr<CEntityReport> NewBuildingReport(CEntity& entity) {
    if (CastToCastle(&entity) != nullptr) return std::make_unique<CEntityReportCastle>();
    if (CastEntityToStoreHouse(&entity) != nullptr) return std::make_unique<CEntityReportStoreHouse>();
    if (CastToCathedral(&entity) != nullptr) return std::make_unique<CEntityReportCathedral>();
    if (CastEntityToMarketplace(&entity) != nullptr) return std::make_unique<CEntityReportMarketplace>();
    if (dynamic_cast<CWallGate*>(&entity) != nullptr) return std::make_unique<CEntityReportWallGate>();
    if (entity.CastToBuilding() != nullptr) return std::make_unique<CEntityReportBuilding>();
    return std::make_unique<CEntityReport>();
}

std::unique_ptr<CEntityReport> NewReportOfKind(CEntity& entity) {
    if (HasInteractiveObjectBehavior(entity)) return std::make_unique<CEntityReportInteractiveObject>();
    const uint32_t category = entity.GetAccessCategory();
    if (category >= 1 && category <= 3) return std::make_unique<CEntityReportSettler>();
    if (category == kReportBuildingAccessCategory) return NewBuildingReport(entity);
    return std::make_unique<CEntityReport>();
}

}  // namespace

std::unique_ptr<CEntityReport> CreateFilledEntityReport(CEntity* entity) {
    if (entity == nullptr) return nullptr;
    std::unique_ptr<CEntityReport> report = NewReportOfKind(*entity);
    // Filling waits until the object is complete, so the virtual calls inside Fill reach the
    // overrides of the chosen kind.
    report->Fill(entity);
    return report;
}

}  // namespace EGL
