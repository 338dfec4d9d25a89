#pragma once
// ToolDialogPositions: where the dialogs of the 17 editor tools stood, as
// the tool manager keeps them in the settings file (collection
// "ToolDialogPositions" of "ToolDialog" blocks, each with "ToolID" and, for
// a tool with a dialog, a block "Position").

#include <array>
#include <cstdint>
#include <optional>

#include "MapEditor/Settings/WindowRect.h"

namespace Tw {
class ISerializer;
}

class ToolDialogPositions {
public:
    static constexpr uint32_t kToolCount = 17;

    // The tool's name in the file (tools 1 to 17), null for other numbers.
    static const char* GetToolName(uint32_t tool);
    // The tool of a name in the file, 0 for an unknown name.
    static uint32_t GetToolByName(const char* name);
    // Whether the tool has a dialog (all but the distance tool, the cutscene
    // editor and the water vectors tool); only those keep a position.
    static bool HasDialog(uint32_t tool);

    // The dialog's position of tool 1 to 17; none when the tool has no
    // dialog (or the number is out of range).
    const std::optional<SWindowRect>& Get(uint32_t tool) const;
    void Set(uint32_t tool, const std::optional<SWindowRect>& position);

    // Writing: the 17 tools in order, a position only for a tool with a
    // dialog.  Reading: every entry is read, but the positions are taken
    // only when the collection holds exactly 17 entries (answers whether
    // they were); an entry names its tool, and one whose name is unknown or
    // whose tool has no dialog carries no position.
    bool Serialize(Tw::ISerializer* serializer);

private:
    std::array<std::optional<SWindowRect>, kToolCount> m_Positions;
};
