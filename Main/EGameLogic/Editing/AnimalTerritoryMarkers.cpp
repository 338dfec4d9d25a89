/*
 * Converts animal territories to marker entities and back. Creation reads the territory manager's
 * lists and makes one entity per circle; storing clears the lists through the editing interface
 * and refills them from the markers found in the world. Both directions look the marker types up
 * by name and share one scale unit, so a radius survives the trip apart from rounding.
 */
#include "EGameLogic/Editing/AnimalTerritoryMarkers.h"

#include <vector>

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Search/EntityIterator.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "TwLib/IDManager/IDManager.h"

namespace EGL {

namespace {

constexpr const char* kHerbivoreMarker = "XT_Herbivore";
constexpr const char* kCarnivoreMarker = "XT_Carnivore";

// Answers 0 when the type manager is absent; callers take 0 to mean that this kind has no marker
// type.
uint32_t MarkerType(const char* name) {
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(kEntityTypesIDManagerKey);
    return types != nullptr ? types->GetIDByName(name) : 0;
}

void CreateMarkers(CGameLogic& logic, uint32_t type, const std::vector<SAnimalTerritory>& territories) {
    if (type == 0) return;
    for (const SAnimalTerritory& territory : territories) {
        CEntityCreator creator;
        creator.EntityType = type;
        creator.Position = territory.Center;
        // A radius of 2500 gives the scale 2.5, which storing multiplies by the same unit again.
        creator.Scale = territory.Radius / kAnimalTerritoryScaleUnit;
        logic.CreateEntity(creator, true);
    }
}

}  // namespace

void CreateAnimalTerritoryMarkers(CGameLogic& logic) {
    CTerritoryManager* territories = logic.GetTerritories();
    if (territories == nullptr) return;
    // Copies: a marker made may not change the lists, but nothing here
    // relies on that.
    const std::vector<SAnimalTerritory> herbivores = territories->GetHerbivoreTerritories();
    const std::vector<SAnimalTerritory> carnivores = territories->GetCarnivoreTerritories();
    CreateMarkers(logic, MarkerType(kHerbivoreMarker), herbivores);
    CreateMarkers(logic, MarkerType(kCarnivoreMarker), carnivores);
}

void StoreAnimalTerritoriesFromMarkers(CGameLogic& logic) {
    const uint32_t herbivore = MarkerType(kHerbivoreMarker);
    const uint32_t carnivore = MarkerType(kCarnivoreMarker);
    ITerritoryEditing* editing = logic.GetEditingInterfaces()->GetTerritoryEditing();
    // Cleared before the search because the list is rebuilt from the markers alone. A kind without
    // a marker type keeps its list, as no marker could refill it.
    if (herbivore != 0) editing->ClearHerbivoreTerritories();
    if (carnivore != 0) editing->ClearCarnivoreTerritories();

    // The mask only narrows the search; the type comparisons below decide which list a marker
    // belongs to.
    const CEntityAccessCategoryPredicate markers(kAnimalTerritoryAccessMask);
    CEntityIterator iterator(&markers);
    while (iterator.Next()) {
        const CEntity* entity = iterator.GetCurrentEntity();
        // Deleted markers wait for the end of a turn to go.
        if (entity == nullptr || entity->IsRemoved() || entity->EntityType == 0) continue;
        SAnimalTerritory territory;
        territory.Center = entity->GetPosition();
        territory.Radius = entity->Scale * kAnimalTerritoryScaleUnit;
        // Entities of type 0 were skipped above, so an undefined kind, whose id is also 0, matches
        // nothing here.
        if (entity->EntityType == herbivore) {
            editing->AddHerbivoreTerritory(territory);
        } else if (entity->EntityType == carnivore) {
            editing->AddCarnivoreTerritory(territory);
        }
    }
}

}  // namespace EGL
