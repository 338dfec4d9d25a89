/*
 * Holds one optional rectangle per editor tool and converts the set to and from the settings file,
 * where tools are identified by name. Tool numbers start at 1 and array slots at 0, so lookups
 * check the range and subtract 1; number 0 stands for no tool. Reading collects into a separate
 * array and replaces the stored positions only at the end. The rectangle's own serialization is
 * here as well.
 */
#include "MapEditor/Settings/ToolDialogPositions.h"

#include <cstring>
#include <string>

#include "TwLib/Serialization/Serializer.h"

namespace {

// The place in this list is the tool number minus 1, so "GetDistance" at index 9 is tool 10.
// Reordering would change the numbers, and renaming would stop existing files from matching.
constexpr const char* kToolNames[ToolDialogPositions::kToolCount] = {
    "EntitySelect", "EntityPlacer",   "TerrainType", "TerrainHeight",  "WaterType",  "WaterHeight",
    "Clutter",      "CopyPaste",      "GroupPlacer", "GetDistance",    "PlaceRoads", "CutsceneEditor",
    "WaterVectors", "PlaceWalls",     "PlaceWallGates", "Territory",   "TemplatePainter"};

}  // namespace

void SWindowRect::Serialize(Tw::ISerializer* serializer) {
    // This order is the order of the values in the file, for writing and reading alike.
    serializer->SerializeInt32(Bottom, "Bottom", 0);
    serializer->SerializeInt32(Left, "Left", 0);
    serializer->SerializeInt32(Right, "Right", 0);
    serializer->SerializeInt32(Top, "Top", 0);
}

const char* ToolDialogPositions::GetToolName(uint32_t tool) {
    return tool >= 1 && tool <= kToolCount ? kToolNames[tool - 1] : nullptr;
}

uint32_t ToolDialogPositions::GetToolByName(const char* name) {
    if (name == nullptr) return 0;
    for (uint32_t tool = 1; tool <= kToolCount; ++tool) {
        if (std::strcmp(kToolNames[tool - 1], name) == 0) return tool;
    }
    return 0;
}

bool ToolDialogPositions::HasDialog(uint32_t tool) {
    // 10, 12 and 13 are "GetDistance", "CutsceneEditor" and "WaterVectors" in kToolNames.
    return tool >= 1 && tool <= kToolCount && tool != 10 && tool != 12 && tool != 13;
}

const std::optional<SWindowRect>& ToolDialogPositions::Get(uint32_t tool) const {
    // Get returns a reference, so the empty answer needs an object that outlives the call.
    static const std::optional<SWindowRect> none;
    return tool >= 1 && tool <= kToolCount ? m_Positions[tool - 1] : none;
}

void ToolDialogPositions::Set(uint32_t tool, const std::optional<SWindowRect>& position) {
    if (tool >= 1 && tool <= kToolCount) m_Positions[tool - 1] = position;
}

bool ToolDialogPositions::Serialize(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) {
        serializer->BeginOfCollection("ToolDialogPositions", kToolCount, 0);
        for (uint32_t i = 0; i < kToolCount; ++i) {
            serializer->BeginOfBlock("ToolDialog", 1, 1, 0);
            Tw::CStr name(kToolNames[i]);
            serializer->SerializeStr(name, "ToolID", 0);
            // Set also accepts a position for a tool without a dialog; this test keeps it out of
            // the file.
            if (m_Positions[i].has_value() && HasDialog(i + 1)) {
                serializer->BeginOfBlock("Position", 1, 1, 0);
                m_Positions[i]->Serialize(serializer);
                serializer->EndOfBlock();
            }
            serializer->EndOfBlock();
        }
        serializer->EndOfCollection();
        return true;
    }
    const uint32_t count = serializer->BeginOfCollection("ToolDialogPositions", 0, 0);
    // Filled separately, so an exception or a wrong count leaves the current positions as they
    // were.
    std::array<std::optional<SWindowRect>, kToolCount> read;
    for (uint32_t i = 0; i < count; ++i) {
        serializer->BeginOfBlock("ToolDialog", 1, 1, 0);
        Tw::CStr name;
        serializer->SerializeStr(name, "ToolID", Tw::SerializationFlagOptional);
        const uint32_t tool = GetToolByName(name.c_str());
        // False for 0 as well, so an unknown name cannot reach read[tool - 1].
        if (HasDialog(tool)) {
            if (serializer->BeginOfBlock("Position", 1, 1, Tw::SerializationFlagOptional) != 0) {
                SWindowRect position;
                position.Serialize(serializer);
                read[tool - 1] = position;
            }
            // Called even when the optional block was absent: each BeginOfBlock here is paired
            // with an EndOfBlock.
            serializer->EndOfBlock();
        }
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
    // Only the number of entries is checked, not that the names differ. If a tool appears twice
    // with positions, the later one stands, and a tool not named ends up without a position.
    if (count != kToolCount) return false;
    m_Positions = read;
    return true;
}
