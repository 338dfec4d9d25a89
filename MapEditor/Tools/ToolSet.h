#pragma once
// The editor's seventeen tools, made by their ID (1 to 17, the tool table's
// order); null for any other number.

#include <cstdint>
#include <memory>

#include "MapEditor/Tools/Tool.h"

std::unique_ptr<ITool> CreateEditorTool(uint32_t id);
