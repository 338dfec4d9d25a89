#pragma once
// The fixed lists of type names the quest parameters and the start
// resources offer: the eleven goods and the 38 building types, static type
// identifiers created at start-up (their numbers resolve with the logic's
// ID managers).

#include <string>
#include <vector>

namespace Editor {

// "G_Gold" to "G_Honeycomb", in their order.
const std::vector<std::u16string>& StartGoodNames();
// "B_Bakery" to "B_SheepPasture", in their order.
const std::vector<std::u16string>& QuestBuildingNames();

}  // namespace Editor
