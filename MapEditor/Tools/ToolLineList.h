#pragma once
// CToolLineList: coloured lines in world coordinates that a tool draws
// into the 3D view while a camera draws (its own atomic, made on demand).

#include <cstdint>
#include <vector>

#include "Tools/Renderables/ImRenderable.h"

struct SToolLine {
    float X0, Y0, Z0, X1, Y1, Z1;
    uint32_t Colour;  // 0xAARRGGBB
};

class CToolLineList : public ERwTools::CImRenderable {
public:
    // False when there is nothing to draw or no camera draws.
    bool DrawLines(const std::vector<SToolLine>& lines);
};
