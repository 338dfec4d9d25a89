// The "Logic" functions over the world's size and the landscape grids:
// terrain heights and types, vertex colours, water heights and types over
// rectangles, the blocking grid.  Scripts give hi-res node coordinates 0 to
// Size - 1 (rectangles are normalised and cut to them; single nodes outside
// are ignored) or, where said, world units.

#include <algorithm>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Landscape/GridPosition.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/TerrainHiRes.h"
#include "EGameLogic/Landscape/TerrainLowRes.h"
#include "EGameLogic/Landscape/TerrainVertexColors.h"
#include "EGameLogic/ScriptFunctions/ScriptCall.h"
#include "Script/Bindings/ScriptBinding.h"

namespace EGL {
namespace {

constexpr int32_t kMaxWaterHeight = 10000;
constexpr uint32_t kMaxScriptWaterType = 15;

// A rectangle of hi-res nodes, both corners included.
struct SNodeRect {
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
};

// The rectangle of the four integers from the index on: corners swapped
// into order, x1 and y1 held in 0 .. Size - 1, x2 and y2 in x1 (y1) ..
// Size - 1.  False without a map or without four numbers.
bool ReadNodeRect(CScriptCall& call, int index, const CLandscape& landscape, SNodeRect& rect) {
    for (int i = index; i < index + 4; ++i) {
        if (!call.IsNumber(i)) return call.Fail("argument %d is no node coordinate", i);
    }
    const int32_t sizeX = landscape.GetSizeX();
    const int32_t sizeY = landscape.GetSizeY();
    if (sizeX <= 0 || sizeY <= 0) return call.Fail("there is no terrain");
    int32_t x1 = call.Int(index);
    int32_t y1 = call.Int(index + 1);
    int32_t x2 = call.Int(index + 2);
    int32_t y2 = call.Int(index + 3);
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    rect.X1 = std::clamp(x1, 0, sizeX - 1);
    rect.Y1 = std::clamp(y1, 0, sizeY - 1);
    rect.X2 = std::clamp(x2, rect.X1, sizeX - 1);
    rect.Y2 = std::clamp(y2, rect.Y1, sizeY - 1);
    return true;
}

// Each low-res node under the rectangle's hi-res nodes, row by row (a
// low-res node comes up once per hi-res node it holds).
template <class F>
void ForEachNodeOfRect(const SNodeRect& rect, F&& visit) {
    for (int32_t y = rect.Y1; y <= rect.Y2; ++y) {
        for (int32_t x = rect.X1; x <= rect.X2; ++x) visit(x, y, CTerrainCursorLowRes::FromHiRes(x, y));
    }
}

// A single hi-res node 0 .. Size - 1 from the index on.
bool ReadNode(CScriptCall& call, int index, const CLandscape& landscape, int32_t& x, int32_t& y) {
    x = call.Int(index);
    y = call.Int(index + 1);
    if (!call.IsNumber(index) || !call.IsNumber(index + 1) || !landscape.IsHiResCellInside(x, y)) {
        return call.Fail("(%d, %d) is no node of the terrain", x, y);
    }
    return true;
}

// A type number 0 or above at the index.
bool ReadType(CScriptCall& call, int index, uint32_t& type) {
    const int32_t value = call.Int(index);
    if (!call.IsNumber(index) || value < 0) return call.Fail("argument %d is no type", index);
    type = static_cast<uint32_t>(value);
    return true;
}

int WorldGetSizeScript(lua_State* L) {
    CScriptCall call(L, "WorldGetSize");
    const CLandscape* landscape = GetScriptLandscape();
    const C2DVector size = landscape != nullptr ? landscape->GetWorldSize() : C2DVector();
    return call.PushNumbers({size.X, size.Y});
}

// EntityGetPos(id): x, y and the terrain height at the entity's node.
int EntityGetPosScript(lua_State* L) {
    CScriptCall call(L, "EntityGetPos");
    const CEntity* entity = call.EntityByID(1);
    const CLandscape* landscape = GetScriptLandscape();
    if (entity == nullptr) return call.PushNumbers({0, 0, 0});
    const C2DVector position = entity->GetPosition();
    const int32_t height = landscape != nullptr ? std::max(landscape->GetHiResHeightAt(position), 0) : 0;
    return call.PushNumbers({position.X, position.Y, static_cast<double>(height)});
}

// SetTerrainNodeHeight(x, y, height): not on a node of fixed height.
int SetTerrainNodeHeightScript(lua_State* L) {
    CScriptCall call(L, "SetTerrainNodeHeight");
    CLandscape* landscape = GetScriptLandscape();
    int32_t x = 0;
    int32_t y = 0;
    if (landscape == nullptr || landscape->GetTerrainHiRes() == nullptr || !ReadNode(call, 1, *landscape, x, y)) {
        return 0;
    }
    const int32_t height = call.Int(3);
    if (!call.IsNumber(3) || height < 0 || height > 0xFFFF) {
        call.Fail("the height %d is outside 0 to 65535", height);
        return 0;
    }
    landscape->GetTerrainHiRes()->SetHeight(x, y, static_cast<uint16_t>(height));
    return 0;
}

// SetTerrainNodeType(x, y, type): the low-res node holding the hi-res node.
int SetTerrainNodeTypeScript(lua_State* L) {
    CScriptCall call(L, "SetTerrainNodeType");
    CLandscape* landscape = GetScriptLandscape();
    int32_t x = 0;
    int32_t y = 0;
    uint32_t type = 0;
    if (landscape == nullptr || landscape->GetTerrainLowRes() == nullptr || !ReadNode(call, 1, *landscape, x, y) ||
        !ReadType(call, 3, type)) {
        return 0;
    }
    landscape->GetTerrainLowRes()->SetTerrainType(CTerrainCursorLowRes::FromHiRes(x, y), type);
    return 0;
}

// GetTerrainNodeType(x, y in world units): no result off the low-res grid.
int GetTerrainNodeTypeScript(lua_State* L) {
    CScriptCall call(L, "GetTerrainNodeType");
    const CLandscape* landscape = GetScriptLandscape();
    C2DVector position;
    const CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    if (lowRes == nullptr || !call.FinitePosition(1, 2, position)) return 0;
    const int32_t x = EntityWorldToSquare(position.X) / 4;
    const int32_t y = EntityWorldToSquare(position.Y) / 4;
    if (position.X < 0.0f || position.Y < 0.0f || x >= lowRes->GetSizeX() || y >= lowRes->GetSizeY()) {
        call.Fail("(%.1f, %.1f) lies outside the terrain", position.X, position.Y);
        return 0;
    }
    return call.PushNumber(lowRes->GetTerrainType(x, y));
}

// ExchangeTerrainType(x1, y1, x2, y2, from, to): from 0 paints every node.
int ExchangeTerrainTypeScript(lua_State* L) {
    CScriptCall call(L, "ExchangeTerrainType");
    CLandscape* landscape = GetScriptLandscape();
    CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    SNodeRect rect;
    uint32_t from = 0;
    uint32_t to = 0;
    if (lowRes == nullptr || !ReadNodeRect(call, 1, *landscape, rect) || !ReadType(call, 5, from) ||
        !ReadType(call, 6, to)) {
        return 0;
    }
    ForEachNodeOfRect(rect, [&](int32_t, int32_t, const CTerrainCursorLowRes& cell) {
        if (from == 0 || lowRes->GetTerrainType(cell.X, cell.Y) == from) lowRes->SetTerrainType(cell, to);
    });
    return 0;
}

// SetTerrainVertexColor(x, y, red, green, blue): each channel modulo 256.
int SetTerrainVertexColorScript(lua_State* L) {
    CScriptCall call(L, "SetTerrainVertexColor");
    CLandscape* landscape = GetScriptLandscape();
    CTerrainVertexColors* colors = landscape != nullptr ? landscape->GetVertexColors() : nullptr;
    int32_t x = 0;
    int32_t y = 0;
    if (colors == nullptr || !ReadNode(call, 1, *landscape, x, y)) return 0;
    CTerrainVertexColors::SCell cell{};
    cell.Bytes[0] = static_cast<uint8_t>(call.Int(5));
    cell.Bytes[1] = static_cast<uint8_t>(call.Int(4));
    cell.Bytes[2] = static_cast<uint8_t>(call.Int(3));
    cell.Bytes[3] = 0xFF;
    colors->SetTerrainColorCell(x, y, cell);
    return 0;
}

// UpdateBlocking(x1, y1, x2, y2): the blocking grid rebuilt inside.
int UpdateBlockingScript(lua_State* L) {
    CScriptCall call(L, "UpdateBlocking");
    CLandscape* landscape = GetScriptLandscape();
    SNodeRect rect;
    if (landscape == nullptr || !ReadNodeRect(call, 1, *landscape, rect)) return 0;
    landscape->RebuildBlockingInRect(CGridPosition(rect.X1, rect.Y1), CGridPosition(rect.X2, rect.Y2));
    return 0;
}

// --- water ---------------------------------------------------------------------------------------------------

// The low-res grid, the rectangle and a number at 5.
CTerrainLowRes* WaterRect(CScriptCall& call, SNodeRect& rect) {
    CLandscape* landscape = GetScriptLandscape();
    CTerrainLowRes* lowRes = landscape != nullptr ? landscape->GetTerrainLowRes() : nullptr;
    if (lowRes == nullptr || !ReadNodeRect(call, 1, *landscape, rect)) return nullptr;
    if (!call.IsNumber(5)) {
        call.Fail("argument 5 is no number");
        return nullptr;
    }
    return lowRes;
}

// WaterSetAbsoluteHeight(x1, y1, x2, y2, height): held in 0 .. 10000.
int WaterSetAbsoluteHeightScript(lua_State* L) {
    CScriptCall call(L, "WaterSetAbsoluteHeight");
    SNodeRect rect;
    CTerrainLowRes* lowRes = WaterRect(call, rect);
    if (lowRes == nullptr) return 0;
    const auto height = static_cast<uint32_t>(std::clamp(call.Int(5), 0, kMaxWaterHeight));
    ForEachNodeOfRect(rect, [&](int32_t, int32_t, const CTerrainCursorLowRes& cell) {
        lowRes->SetWaterHeight(cell, height);
    });
    return 0;
}

// WaterSetRelativeHeight(x1, y1, x2, y2, offset): the terrain height of
// each hi-res node plus the offset (-10000 .. 10000), held in 0 .. 10000.
int WaterSetRelativeHeightScript(lua_State* L) {
    CScriptCall call(L, "WaterSetRelativeHeight");
    SNodeRect rect;
    CTerrainLowRes* lowRes = WaterRect(call, rect);
    const CLandscape* landscape = GetScriptLandscape();
    const CTerrainHiRes* hiRes = landscape != nullptr ? landscape->GetTerrainHiRes() : nullptr;
    if (lowRes == nullptr || hiRes == nullptr) return 0;
    const int32_t offset = std::clamp(call.Int(5), -kMaxWaterHeight, kMaxWaterHeight);
    ForEachNodeOfRect(rect, [&](int32_t x, int32_t y, const CTerrainCursorLowRes& cell) {
        const int32_t height = std::clamp(static_cast<int32_t>(hiRes->GetHeight(x, y)) + offset, 0, kMaxWaterHeight);
        lowRes->SetWaterHeight(cell, static_cast<uint32_t>(height));
    });
    return 0;
}

// WaterSetType(x1, y1, x2, y2, type): above 15 counts as 15.
int WaterSetTypeScript(lua_State* L) {
    CScriptCall call(L, "WaterSetType");
    SNodeRect rect;
    CTerrainLowRes* lowRes = WaterRect(call, rect);
    uint32_t type = 0;
    if (lowRes == nullptr || !ReadType(call, 5, type)) return 0;
    type = std::min(type, kMaxScriptWaterType);
    ForEachNodeOfRect(rect, [&](int32_t, int32_t, const CTerrainCursorLowRes& cell) {
        lowRes->SetWaterType(cell, type);
    });
    return 0;
}

// ExchangeWaterType(x1, y1, x2, y2, from, to): from 0 changes every node.
int ExchangeWaterTypeScript(lua_State* L) {
    CScriptCall call(L, "ExchangeWaterType");
    SNodeRect rect;
    CTerrainLowRes* lowRes = WaterRect(call, rect);
    uint32_t from = 0;
    uint32_t to = 0;
    if (lowRes == nullptr || !ReadType(call, 5, from) || !ReadType(call, 6, to)) return 0;
    ForEachNodeOfRect(rect, [&](int32_t, int32_t, const CTerrainCursorLowRes& cell) {
        if (cell.X >= lowRes->GetSizeX() || cell.Y >= lowRes->GetSizeY()) return;
        if (from == 0 || lowRes->GetWaterType(cell.X, cell.Y) == from) lowRes->SetWaterType(cell, to);
    });
    return 0;
}

// WaterIsPositionShallow(x, y in world units): true also off the grid.
int WaterIsPositionShallowScript(lua_State* L) {
    CScriptCall call(L, "WaterIsPositionShallow");
    const CLandscape* landscape = GetScriptLandscape();
    C2DVector position;
    if (!call.FinitePosition(1, 2, position)) return call.PushBool(true);
    return call.PushBool(landscape == nullptr || landscape->IsPassableShallowWaterAt(position));
}

ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "WorldGetSize", WorldGetSizeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicScriptBindingList, "Logic", "EntityGetPos", EntityGetPosScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetTerrainNodeHeight",
                    SetTerrainNodeHeightScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetTerrainNodeType", SetTerrainNodeTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "GetTerrainNodeType", GetTerrainNodeTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ExchangeTerrainType",
                    ExchangeTerrainTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "SetTerrainVertexColor",
                    SetTerrainVertexColorScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "UpdateBlocking", UpdateBlockingScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "WaterSetAbsoluteHeight",
                    WaterSetAbsoluteHeightScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "WaterSetRelativeHeight",
                    WaterSetRelativeHeightScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "WaterSetType", WaterSetTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "ExchangeWaterType", ExchangeWaterTypeScript);
ESCR_SCRIPT_BINDING(EScr::GetLogicGlobalScriptBindingList, "Logic", "WaterIsPositionShallow",
                    WaterIsPositionShallowScript);

}  // namespace
}  // namespace EGL
