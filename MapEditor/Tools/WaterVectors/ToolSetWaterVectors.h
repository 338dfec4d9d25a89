#pragma once
// CTool_SetWaterVectors: tool 13 ("WaterVectors"), which aligns the water's
// flow directions.  Not built yet: it handles no input (the view's mouse and
// keys go on to the camera), draws nothing.

#include "MapEditor/Tools/Tool.h"

class CTool_SetWaterVectors final : public ITool {
public:
    CTool_SetWaterVectors();
};
