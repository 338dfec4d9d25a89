#include "MapEditor/Settings/ToolDialogPositions.h"

#include <string>
#include <vector>

#include "TwLib/Serialization/Serializer.h"

namespace {

constexpr const char* kToolNames[ToolDialogPositions::kToolCount] = {
    "EntitySelect", "EntityPlacer",   "TerrainType", "TerrainHeight",  "WaterType",  "WaterHeight",
    "Clutter",      "CopyPaste",      "GroupPlacer", "GetDistance",    "PlaceRoads", "CutsceneEditor",
    "WaterVectors", "PlaceWalls",     "PlaceWallGates", "Territory",   "TemplatePainter"};

}  // namespace

void SWindowRect::Serialize(Tw::ISerializer* serializer) {
    serializer->SerializeInt32(Bottom, "Bottom", 0);
    serializer->SerializeInt32(Left, "Left", 0);
    serializer->SerializeInt32(Right, "Right", 0);
    serializer->SerializeInt32(Top, "Top", 0);
}

const char* ToolDialogPositions::GetToolName(uint32_t tool) {
    return tool >= 1 && tool <= kToolCount ? kToolNames[tool - 1] : nullptr;
}

const std::optional<SWindowRect>& ToolDialogPositions::Get(uint32_t tool) const {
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
            if (m_Positions[i].has_value()) {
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
    std::vector<std::optional<SWindowRect>> read;
    for (uint32_t i = 0; i < count; ++i) {
        serializer->BeginOfBlock("ToolDialog", 1, 1, 0);
        Tw::CStr name;
        serializer->SerializeStr(name, "ToolID", Tw::SerializationFlagOptional);
        std::optional<SWindowRect> position;
        if (serializer->BeginOfBlock("Position", 1, 1, Tw::SerializationFlagOptional) != 0) {
            position.emplace();
            position->Serialize(serializer);
        }
        serializer->EndOfBlock();
        serializer->EndOfBlock();
        read.push_back(position);
    }
    serializer->EndOfCollection();
    if (read.size() != kToolCount) return false;
    for (uint32_t i = 0; i < kToolCount; ++i) m_Positions[i] = read[i];
    return true;
}
