/*
 * Turns a tool's lines into one indexed line list, two vertices and two indices to a line, and
 * draws it through the base renderable.
 */
#include "MapEditor/Tools/ToolLineList.h"

#include "MapEditor/Tools/ToolRenderStates.h"
#include "Platform/Kit/Scene/Camera.h"

namespace Kit = Platform::Kit;

bool CToolLineList::DrawLines(const std::vector<SToolLine>& lines) {
    // Its atomic is made only once a camera draws.
    if (lines.empty() || Kit::Camera::GetCurrentCamera() == nullptr) return false;
    if (IsVisible() == ERwTools::RenderableHidden) SetVisible(ERwTools::RenderableShown);
    // The base renders first, and its failure ends the draw before the arrays are touched.
    if (!CImRenderable::Render()) return false;
    AllocateArrays(static_cast<uint32_t>(lines.size() * 2), static_cast<uint32_t>(lines.size() * 2));
    Kit::Im3DVertex* vertices = Vertices();
    uint16_t* indices = Indices();
    for (size_t i = 0; i < lines.size(); ++i) {
        const SToolLine& line = lines[i];
        vertices[2 * i] = Kit::Im3DVertex{};
        vertices[2 * i].pos = {line.X0, line.Y0, line.Z0};
        vertices[2 * i].argb = line.Colour;
        vertices[2 * i + 1] = Kit::Im3DVertex{};
        vertices[2 * i + 1].pos = {line.X1, line.Y1, line.Z1};
        vertices[2 * i + 1].argb = line.Colour;
        indices[2 * i] = static_cast<uint16_t>(2 * i);
        indices[2 * i + 1] = static_cast<uint16_t>(2 * i + 1);
    }
    // The vertices are already in world coordinates, so the object itself stands at the origin.
    SetPosition(0.0f, 0.0f, 0.0f);
    // Colours may be translucent, and the lines write no depth, so they do not hide what is drawn
    // later.
    const CToolRenderStates states{
        {Kit::RS::VertexAlphaEnable, 1}, {Kit::RS::ZWriteEnable, 0}, {Kit::RS::TextureRaster, 0}};
    return DrawArrays(Kit::PRIM_LINELIST);
}
