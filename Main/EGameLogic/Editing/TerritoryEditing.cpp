/*
 * Passes the editor's territory operations on to the territory manager, which holds the records,
 * the number grid and the animal lists. Two helpers decide whether a call gets through: one only
 * needs a manager, the other also demands an ID that may be changed. Getters use the first and
 * supply a fallback value when no manager exists; setters of a territory's own values use the
 * second. Prices take a second source, the logic properties, which turn a price class into an
 * amount.
 */
#include "EGameLogic/Editing/TerritoryEditing.h"

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace EGL {

namespace {

CTerritoryManager* Territories() {
    CGameLogic* logic = GetGameLogic();
    return logic != nullptr ? logic->GetTerritories() : nullptr;
}

// The setters of a territory's own values take IDs 1 to 255 only.
CTerritoryManager* TerritoriesToChange(uint32_t id) {
    // Rejecting 0 here keeps the neutral land's own values from being edited. A null result covers
    // both a refused ID and an absent manager, so callers need just one test.
    return id != 0 && id < kTerritoryIDCount ? Territories() : nullptr;
}

}  // namespace

CTerritoryEditing::CTerritoryEditing() {
    // This runs when the facade is constructed, so the setting reaches only the manager that
    // exists at that moment.
    if (CTerritoryManager* territories = Territories()) territories->SetRebuildBeforeWriting(true);
}

void CTerritoryEditing::RecomputeTerritories() {
    if (CTerritoryManager* territories = Territories()) territories->Rebuild();
}

uint32_t CTerritoryEditing::GetTerritoryCount() {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetNumberOfTerritories() : 0;
}

uint32_t CTerritoryEditing::GetFirstTerritoryID() {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetFirstTerritoryID() : kNoTerritory;
}

uint32_t CTerritoryEditing::GetNextTerritoryID(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetNextTerritoryID(id) : kNoTerritory;
}

uint32_t CTerritoryEditing::CreateTerritory(int32_t player, const char* name, uint32_t argb) {
    CTerritoryManager* territories = Territories();
    // All refusals share one answer, kNoTerritory, given before the manager is asked to create
    // anything. Callers must compare with that value and not with 0, which is the neutral land.
    if (territories == nullptr || territories->GetNumberOfTerritories() >= kTerritoryIDCount || player > 8) {
        return kNoTerritory;
    }
    return territories->CreateTerritory(player, Tw::CStr(name != nullptr ? name : ""), argb);
}

void CTerritoryEditing::DeleteTerritory(uint32_t id) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->DeleteTerritory(id);
}

void CTerritoryEditing::SetTerritoryPlayerID(uint32_t id, int32_t player) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->SetTerritoryPlayerID(id, player);
}

int32_t CTerritoryEditing::GetTerritoryPlayerID(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetTerritoryPlayerID(id) : 0;
}

void CTerritoryEditing::SetTerritoryName(uint32_t id, const char* name) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) {
        // A null name is turned into an empty string before it reaches the manager, the same as in
        // CreateTerritory.
        territories->SetTerritoryName(id, Tw::CStr(name != nullptr ? name : ""));
    }
}

const STerritoryRecord& CTerritoryEditing::GetTerritory(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    // The result is a reference, so the case without a manager needs a real object to refer to;
    // the default record serves for that.
    return territories != nullptr ? territories->GetTerritory(id) : GetDefaultTerritoryRecord();
}

void CTerritoryEditing::SetTerritoryColor(uint32_t id, uint32_t argb) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->SetTerritoryColor(id, argb);
}

int32_t CTerritoryEditing::GetTerritoryColor(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    // The cast keeps the colour's bits but makes the number signed: 0xFF0000FF comes back as
    // -16776961. Cast it to uint32_t again before taking the channels apart.
    return territories != nullptr ? static_cast<int32_t>(territories->GetTerritoryColor(id)) : -1;
}

void CTerritoryEditing::SetTerritoryAtGridPosition(uint32_t id, int32_t column, int32_t row) {
    CTerritoryManager* territories = Territories();
    // Unlike the setters of a territory's own values, this one accepts ID 0, so that grid
    // positions can be given back to the neutral land. IDs from kTerritoryIDCount up are refused,
    // which keeps the no-territory number from being written through here.
    if (territories != nullptr && id < kTerritoryIDCount) territories->SetTerritoryIDAt(id, column, row);
}

uint32_t CTerritoryEditing::GetTerritoryAtGridPosition(int32_t column, int32_t row) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetTerritoryIDAt(column, row) : kNoTerritory;
}

uint32_t CTerritoryEditing::GetChangeCounter() {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetChangeCounter() : 0;
}

bool CTerritoryEditing::IsTerritoryTerrainBlocking(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr && territories->IsTerrainBlocking(id);
}

void CTerritoryEditing::SetTerritoryTerrainBlocking(uint32_t id, bool blocking) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->SetTerrainBlocking(id, blocking);
}

bool CTerritoryEditing::IsTerritoryClaimable(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr && territories->IsTerritoryClaimable(id);
}

void CTerritoryEditing::SetTerritoryClaimable(uint32_t id, bool claimable) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->SetTerritoryClaimable(id, claimable);
}

uint32_t CTerritoryEditing::GetTerritorySize(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    return territories != nullptr ? territories->GetTerritorySize(id) : 0;
}

// Works in two steps, ID to price class and class to amount. A territory of class 3 gives the same
// result as GetPriceValue(3), so changing the amounts in the logic properties changes the price of
// every territory of that class.
uint32_t CTerritoryEditing::GetTerritoryPriceValue(uint32_t id) { return GetPriceValue(GetTerritoryPrice(id)); }

uint32_t CTerritoryEditing::GetPriceValue(int32_t priceClass) {
    CGameLogic* logic = GetGameLogic();
    const CLogicProperties* rules = logic != nullptr ? logic->GetLogicProperties() : nullptr;
    // The amount depends on the logic properties alone, so a class can be priced even when there
    // is no territory manager.
    return rules != nullptr ? GetTerritoryPriceOfCategory(*rules, priceClass) : 0;
}

int32_t CTerritoryEditing::GetTerritoryPrice(uint32_t id) {
    const CTerritoryManager* territories = Territories();
    // The fallback is class 1, not 0, because 0 is itself a valid price class.
    return territories != nullptr ? territories->GetTerritoryPriceCategory(id) : 1;
}

void CTerritoryEditing::SetTerritoryPrice(uint32_t id, int32_t priceClass) {
    if (CTerritoryManager* territories = TerritoriesToChange(id)) territories->SetTerritoryPriceCategory(id, priceClass);
}

void CTerritoryEditing::ClearHerbivoreTerritories() {
    // The manager's list is emptied in place. To replace the list, clear it first and then add the
    // entries one by one; adding alone extends what is there.
    if (CTerritoryManager* territories = Territories()) territories->GetHerbivoreTerritories().clear();
}

void CTerritoryEditing::AddHerbivoreTerritory(const SAnimalTerritory& entry) {
    // Entries are appended in call order with no check for duplicates, so adding the same one
    // twice stores it twice.
    if (CTerritoryManager* territories = Territories()) territories->GetHerbivoreTerritories().push_back(entry);
}

void CTerritoryEditing::ClearCarnivoreTerritories() {
    if (CTerritoryManager* territories = Territories()) territories->GetCarnivoreTerritories().clear();
}

void CTerritoryEditing::AddCarnivoreTerritory(const SAnimalTerritory& entry) {
    // Carnivores have a list separate from the herbivores', and clearing or filling one leaves the
    // other as it was.
    if (CTerritoryManager* territories = Territories()) territories->GetCarnivoreTerritories().push_back(entry);
}

}  // namespace EGL
