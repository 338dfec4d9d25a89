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

    // The dialog's position of tool 1 to 17; none when the tool has no
    // dialog (or the number is out of range).
    const std::optional<SWindowRect>& Get(uint32_t tool) const;
    void Set(uint32_t tool, const std::optional<SWindowRect>& position);

    // Writing: the 17 tools in order.  Reading: every entry is read, but the
    // positions are taken only when the collection holds exactly 17 entries
    // (answers whether they were); an entry's tool is its place in the list.
    bool Serialize(Tw::ISerializer* serializer);

private:
    std::array<std::optional<SWindowRect>, kToolCount> m_Positions;
};
