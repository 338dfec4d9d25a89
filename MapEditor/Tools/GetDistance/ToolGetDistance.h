#pragma once
// CTool_GetDistance: tool 10 ("GetDistance"), which measures the distance
// between two points.  Not built yet: it handles no input (the view's mouse
// and keys go on to the camera), draws nothing.

#include "MapEditor/Tools/Tool.h"

class CTool_GetDistance final : public ITool {
public:
    CTool_GetDistance();
};
