/*
 * Lays textured rectangles over the landscape and draws them cell by cell. Creating or moving a
 * decal runs through PlaceDecal, which finds the covered squares and texture coordinates, and
 * Distribute, which cuts them into up to four parts, one for each landscape cell touched. Each
 * part hangs in a linked list for its cell and kind, and drawing walks these lists. BeginKind has
 * to succeed before DrawCellParts and is closed by EndKind; RenderDoodads does all of this itself
 * and joins many parts into one draw call. The caller owns the decals, while the manager keeps
 * plain pointers to them, and each side clears its link when it goes first.
 */
#include "EDisplay/Services/Overlays/TerrainDecals.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Landscape/LandscapeRegionBase.h"
#include "EDisplay/Services/Overlays/OverlayBuffers.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Resources/DynamicIB16.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_DecalSelection("DecalSelection");
const TwRw::CStaticEffectID g_EffectID_DecalDoodad("DecalDoodad");
const TwRw::CStaticEffectID g_EffectID_DecalBuildAid("DecalBuildAid");

constexpr float kDecalSquareSize = 100.0f;
constexpr double kDecalDegreesPerRadian = 57.29577791868205;
constexpr uint32_t kDecalVertexFormat = Gfx::FVF_XYZ | Gfx::FVF_TEX1;

// A world coordinate's square, the value first held where every later
// step stays within range.
int32_t DecalSquare(float value) {
    // Rounds down, so -50 lies in square -1, not 0.
    return static_cast<int32_t>(std::floor(std::clamp(value, -1.0e7f, 1.0e7f) / kDecalSquareSize));
}

// Plain integer division rounds towards zero and would put squares left of the map into cell 0.
// With divisor 10, -1 and -10 give -1, and -11 gives -2.
int32_t DecalFloorDiv(int32_t value, int32_t divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

void DecalLerp(const float a[2], const float b[2], float t, float out[2]) {
    out[0] = a[0] + (b[0] - a[0]) * t;
    out[1] = a[1] + (b[1] - a[1]) * t;
}

}  // namespace

// --- decals -------------------------------------------------------------------------

CTerrainDecalBase::CTerrainDecalBase(CTerrainDecals* owner, uint32_t kind, Kit::Texture* texture, uint32_t player,
                                     float alpha)
    : m_Owner(owner), m_Kind(kind), m_Texture(texture), m_Player(player), m_Alpha(alpha) {}

// Unlinks the parts while m_Parts still exists; otherwise the cell lists would point to freed
// memory. The owner is null once the manager has gone.
CTerrainDecalBase::~CTerrainDecalBase() {
    if (m_Owner != nullptr) m_Owner->Forget(*this);
}

size_t CTerrainDecalBase::GetPartCount() const {
    return static_cast<size_t>(std::count_if(m_Parts.begin(), m_Parts.end(), [](const auto& p) { return p != nullptr; }));
}

// Places the decal again with the size it was created with. An unchanged position returns at once,
// so a new height offset alone has no effect. The placement uses scales of 1 and angle 0, so
// moving a decal made by CreateRotatedDecal would drop its rotation.
void CTerrainDecal::Move(float x, float y, float heightOffset) {
    if (x == m_X && y == m_Y) return;
    m_X = x, m_Y = y;
    if (m_Owner == nullptr) return;
    // Checked anew on each move, since the decal may have crossed a shore; kinds other than
    // selection never count as on water.
    const bool onWater = m_Kind == TerrainDecalSelection && m_Owner->IsWaterSquare(x, y);
    m_Owner->PlaceDecal(*this, x - m_HalfWidth, y - m_HalfHeight, x + m_HalfWidth, y + m_HalfHeight, onWater, 1.0f,
                        1.0f, 0.0f, heightOffset);
}

// --- the manager ----------------------------------------------------------------------

CTerrainDecals::CTerrainDecals(STerrainDecalsParams params) : m_Params(std::move(params)) {
    // At most 32 x 32 cells, however large the map claims to be.
    m_Columns = std::clamp(m_Params.MapWidth / kTerrainDecalCellSquares, 0, kTerrainDecalMaxCells);
    m_Rows = std::clamp(m_Params.MapHeight / kTerrainDecalCellSquares, 0, kTerrainDecalMaxCells);
    // Sized for the largest grid whatever the map's size, and not resized afterwards: parts keep
    // pointers to their list heads inside this vector, which a reallocation would leave dangling.
    m_Lists.assign(static_cast<size_t>(kTerrainDecalMaxCells * kTerrainDecalMaxCells * TerrainDecalKinds), nullptr);
    if (m_Params.Effects != nullptr) {
        m_Effects[TerrainDecalSelection] = m_Params.Effects->GetResourceProxyByID(g_EffectID_DecalSelection.GetID());
        m_Effects[TerrainDecalDoodad] = m_Params.Effects->GetResourceProxyByID(g_EffectID_DecalDoodad.GetID());
        m_Effects[TerrainDecalBuildAid] = m_Params.Effects->GetResourceProxyByID(g_EffectID_DecalBuildAid.GetID());
    }
}

CTerrainDecals::~CTerrainDecals() {
    // Decals that outlive the manager keep no parts and no owner.
    for (CTerrainDecalBase* decal : m_Decals) {
        // RemoveParts leaves m_Decals alone, so the loop over it stays valid. Clearing the owner
        // then keeps the decal's destructor and Move from calling into a manager that no longer
        // exists.
        RemoveParts(*decal);
        decal->m_Owner = nullptr;
    }
    // The doodad texture belongs to the manager; textures passed in for single decals are not
    // destroyed here.
    if (m_Params.DoodadTexture != nullptr) Platform::Kit::Texture::Destroy(m_Params.DoodadTexture);
}

// Called from the decal's own destructor, so it must not delete the decal.
void CTerrainDecals::Forget(CTerrainDecalBase& decal) {
    RemoveParts(decal);
    m_Decals.erase(&decal);
}

bool CTerrainDecals::IsWaterSquare(float x, float y) const {
    // Clamping does not remove NaN, so non-finite values have to be turned away before the
    // rounding.
    if (!m_Params.IsWaterSquare || !std::isfinite(x) || !std::isfinite(y)) return false;
    // Rounds to the nearest square corner, unlike DecalSquare: x = 160 gives 2 here and 1 there.
    // The clamp keeps the result within int32_t and lets positions off the low edges arrive as -1.
    return m_Params.IsWaterSquare(static_cast<int32_t>(std::lround(std::clamp(x / kDecalSquareSize, -1.0f, 1.0e6f))),
                                  static_cast<int32_t>(std::lround(std::clamp(y / kDecalSquareSize, -1.0f, 1.0e6f))));
}

// Returns a decal the caller must delete; the manager only registers it. It is registered even if
// it ends up with no parts, so a later Move can still bring it into view.
CTerrainDecal* CTerrainDecals::CreateDecal(uint32_t kind, Kit::Texture* texture, float x, float y, float halfWidth,
                                           float halfHeight, uint32_t player, float alpha, float heightOffset) {
    auto* decal = new CTerrainDecal(this, kind, texture, player, alpha);
    m_Decals.insert(decal);
    decal->m_X = x, decal->m_Y = y;
    // Distribute gives no parts to a decal that spans more squares than a cell has, so sizes are
    // capped here. CreateRotatedDecal takes its sizes as given.
    decal->m_HalfWidth = std::min(halfWidth, kTerrainDecalMaxHalfSize);
    decal->m_HalfHeight = std::min(halfHeight, kTerrainDecalMaxHalfSize);
    const bool onWater = kind == TerrainDecalSelection && IsWaterSquare(x, y);
    PlaceDecal(*decal, x - decal->m_HalfWidth, y - decal->m_HalfHeight, x + decal->m_HalfWidth, y + decal->m_HalfHeight,
               onWater, 1.0f, 1.0f, 0.0f, heightOffset);
    return decal;
}

// The scales are the share of the decal that the texture spans: with scaleU 0.5 the picture fills
// the middle half and the coordinates run from -0.5 to 1.5 across the whole width. The height
// offset is fixed at 0.
CTerrainDecal* CTerrainDecals::CreateRotatedDecal(uint32_t kind, Kit::Texture* texture, float x, float y,
                                                  float halfWidth, float halfHeight, float scaleU, float scaleV,
                                                  float angle, uint32_t player, float alpha) {
    auto* decal = new CTerrainDecal(this, kind, texture, player, alpha);
    m_Decals.insert(decal);
    decal->m_X = x, decal->m_Y = y;
    decal->m_HalfWidth = halfWidth, decal->m_HalfHeight = halfHeight;
    const bool onWater = kind == TerrainDecalSelection && IsWaterSquare(x, y);
    PlaceDecal(*decal, x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight, onWater, scaleU, scaleV, angle,
               0.0f);
    return decal;
}

// Makes a decal of whole squares whose texture coordinates come straight from the record. It
// carries no texture, player or alpha of its own, because RenderDoodads sets one texture and plain
// white for the whole pass.
CTerrainDecalAligned* CTerrainDecals::CreateAlignedDecal(uint32_t kind, float x, float y,
                                                         const SGroundDecalRecord& record) {
    auto* decal = new CTerrainDecalAligned(this, kind, nullptr, 0, 1.0f);
    m_Decals.insert(decal);
    const int32_t width = std::clamp(record.Width, 0, 2 * kTerrainDecalCellSquares + 2);
    const int32_t height = std::clamp(record.Height, 0, 2 * kTerrainDecalCellSquares + 2);
    const auto first = [](float centre, int32_t size) {
        // Adding 0.5 before rounding down snaps to the nearest square edge. A centre at 1000 with
        // size 4 gives 10 - 2 + 0.5 = 8.5, so squares 8 to 11; size 3 gives 9, so squares 9 to 11.
        return static_cast<int32_t>(
            std::floor(std::clamp(centre / kDecalSquareSize, -1.0e6f, 1.0e6f) - static_cast<float>(size) * 0.5f + 0.5f));
    };
    // The caller still gets a registered decal, but one without parts.
    if (!std::isfinite(x) || !std::isfinite(y)) return decal;
    const int32_t c0 = first(x, width), r0 = first(y, height);
    // Same order as in PlaceDecal: the first two corners share the low column, the first and third
    // the low row.
    const float corners[4][2] = {{record.UA, record.VA}, {record.UA, record.VB}, {record.UB, record.VA},
                                 {record.UB, record.VB}};
    Distribute(*decal, c0, r0, c0 + width, r0 + height, corners, false, false, 0.0f);
    return decal;
}

// Turns a world rectangle into a block of whole squares and the texture coordinates at that
// block's four corners. The block is usually larger than the rectangle, so the coordinates run
// past 0 and 1 at its edges to keep the picture at its true place.
void CTerrainDecals::PlaceDecal(CTerrainDecalBase& decal, float x0, float y0, float x1, float y1, bool onWater,
                                float scaleU, float scaleV, float angle, float heightOffset) {
    bool mirrorU = false, mirrorV = false;
    // A negative half size arrives as swapped edges; they are put in order here and the texture is
    // flipped at the end instead.
    if (x1 < x0) std::swap(x0, x1), mirrorU = true;
    if (y1 < y0) std::swap(y0, y1), mirrorV = true;
    const float w = x1 - x0, h = y1 - y0;
    // The negated comparisons catch NaN too, and a zero scale would divide by zero below. Parts
    // from an earlier placement are removed, so nothing stays visible at the old spot.
    if (!(w >= 0.001f) || !(h >= 0.001f) || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) ||
        !std::isfinite(y1) || !std::isfinite(scaleU) || !std::isfinite(scaleV) || scaleU == 0.0f || scaleV == 0.0f) {
        RemoveParts(decal);
        return;
    }
    // The covered squares, widened to even numbers.
    const auto low = [](float value) { return DecalSquare(value) & ~1; };
    const auto high = [](float value) {
        int32_t square = DecalSquare(value);
        // An edge exactly on a square's border does not take in the next square: 600 stays at 6,
        // while 650 becomes 7 and is then widened to 8.
        if (value > kDecalSquareSize * static_cast<float>(square)) ++square;
        return (square + 1) & ~1;
    };
    const int32_t c0 = low(x0), r0 = low(y0), c1 = high(x1), r1 = high(y1);
    // J and K are the block's size measured in decal sizes, Hx and Hy the decal's offset in the
    // block in the same unit. For x from 150 to 650 the block is squares 0 to 8, so J = 800 / 500
    // = 1.6 and Hx = 0.3. With scale 1, u runs from -0.3 to 1.3 and is exactly 0 at x = 150 and 1
    // at x = 650.
    const float J = (kDecalSquareSize * float(c1) - kDecalSquareSize * float(c0)) / w;
    const float K = (kDecalSquareSize * float(r1) - kDecalSquareSize * float(r0)) / h;
    const float Hx = (x0 - kDecalSquareSize * float(c0)) / w, Hy = (y0 - kDecalSquareSize * float(r0)) / h;
    const float uLow = J * (scaleU - 1.0f) / (2.0f * scaleU) - Hx, uHigh = J * (scaleU + 1.0f) / (2.0f * scaleU) - Hx;
    const float vLow = K * (scaleV - 1.0f) / (2.0f * scaleV) - Hy, vHigh = K * (scaleV + 1.0f) / (2.0f * scaleV) - Hy;
    // A (c0, r0), B (c0, r1), C (c1, r0), D (c1, r1).
    float corners[4][2] = {{uLow, vLow}, {uLow, vHigh}, {uHigh, vLow}, {uHigh, vHigh}};
    bool bilinear = false;
    // Angles up to a hundredth of a degree count as none and keep the cheaper linear frame.
    if (std::abs(static_cast<double>(angle)) * kDecalDegreesPerRadian > 0.01) {
        // Turning the coordinates by the negative angle turns the picture by the positive one.
        // Multiplying by the scales first makes the turn happen in proportions of the decal rather
        // than of the stretched texture, and dividing afterwards restores the texture's units.
        const float c = std::cos(-angle), s = std::sin(-angle);
        for (auto& corner : corners) {
            const float u = (corner[0] - 0.5f) * scaleU, v = (corner[1] - 0.5f) * scaleV;
            corner[0] = (u * c - v * s) / scaleU + 0.5f;
            corner[1] = (u * s + v * c) / scaleV + 0.5f;
        }
        // After a turn, u and v both change along rows and along columns, so one step per axis can
        // no longer describe them.
        bilinear = true;
    }
    // Opposite corners trade their u, which reverses it along the columns and leaves v alone.
    if (mirrorU) std::swap(corners[0][0], corners[3][0]), std::swap(corners[1][0], corners[2][0]);
    if (mirrorV) std::swap(corners[0][1], corners[3][1]), std::swap(corners[1][1], corners[2][1]);
    Distribute(decal, c0, r0, c1, r1, corners, bilinear, onWater, heightOffset);
}

// Takes squares with the end exclusive and fills, reuses or frees the decal's four part slots. It
// can be called again on a decal already placed, which is how Move works.
void CTerrainDecals::Distribute(CTerrainDecalBase& decal, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                const float corners[4][2], bool bilinear, bool onWater, float heightOffset) {
    const int32_t S = kTerrainDecalCellSquares;
    // The limit of S squares each way is what makes four parts enough: such a span touches at most
    // two columns and two rows of cells.
    if (x0 >= m_Params.MapWidth || y0 >= m_Params.MapHeight || x1 < 1 || y1 < 1 || x1 - x0 < 1 || y1 - y0 < 1 ||
        x1 - x0 > S || y1 - y0 > S) {
        RemoveParts(decal);
        return;
    }
    const int32_t cA = DecalFloorDiv(x0, S), cB = DecalFloorDiv(x1 - 1, S);
    const int32_t rA = DecalFloorDiv(y0, S), rB = DecalFloorDiv(y1 - 1, S);
    // The second column counts only when it lies on the map, while the first may lie off it.
    // Squares -2 to 2 give cA = -1 and cB = 0, so just the part in column 0 is made.
    const bool twoColumns = cA < cB && cB < m_Columns, twoRows = rA < rB && rB < m_Rows;
    const bool columnA = cA >= 0 && cA < m_Columns, rowA = rA >= 0 && rA < m_Rows;
    // The share of the decal that lies before the cell border. From S - 2 to S + 2 it is 2 / 4 =
    // 0.5.
    const float fx = twoColumns ? float(S * cB - x0) / float(x1 - x0) : 1.0f;
    const float fy = twoRows ? float(S * rB - y0) / float(y1 - y0) : 1.0f;
    // The texture coordinates at a point of the decal's rectangle (0 .. 1
    // across it) for the bilinear frame; the linear one steps per square.
    const auto at = [&](float tx, float ty, float out[2]) {
        float top[2], bottom[2];
        DecalLerp(corners[0], corners[2], tx, top);
        DecalLerp(corners[1], corners[3], tx, bottom);
        DecalLerp(top, bottom, ty, out);
    };
    // The change of u and v per square, used by the linear frame only.
    const float du = (corners[3][0] - corners[0][0]) / float(x1 - x0);
    const float dv = (corners[3][1] - corners[0][1]) / float(y1 - y0);
    struct SQuadrant {
        bool Exists;
        int32_t Column, Row;
        int32_t GX0, GY0, GX1, GY1;  // the decal's squares in the cell (global)
        float TX0, TY0, TX1, TY1;    // their share of the decal
    };
    // The order is first cell, next column, next row, both. It is fixed, so slot q means the same
    // quadrant at every placement and its part can be reused.
    const SQuadrant quadrants[4] = {
        {columnA && rowA, cA, rA, x0, y0, twoColumns ? S * cB : x1, twoRows ? S * rB : y1, 0, 0, fx, fy},
        {twoColumns && rowA, cB, rA, S * cB, y0, x1, twoRows ? S * rB : y1, fx, 0, 1, fy},
        {columnA && twoRows, cA, rB, x0, S * rB, twoColumns ? S * cB : x1, y1, 0, fy, fx, 1},
        {twoColumns && twoRows, cB, rB, S * cB, S * rB, x1, y1, fx, fy, 1, 1},
    };
    for (int q = 0; q < 4; ++q) {
        const SQuadrant& quadrant = quadrants[q];
        std::unique_ptr<STerrainDecalPart>& part = decal.m_Parts[static_cast<size_t>(q)];
        if (!quadrant.Exists) {
            // Neighbours and the list head still point to the part, so it must be unlinked before
            // it is freed.
            if (part != nullptr) Unlink(*part);
            part.reset();
            continue;
        }
        if (part == nullptr) {
            part = std::make_unique<STerrainDecalPart>();
            part->Decal = &decal;
        }
        // The head's address stands for kind and cell together, so a decal moving within its cells
        // keeps its place in the lists. A new part has no head yet and is linked here.
        if (part->Head != ListHead(decal.m_Kind, quadrant.Column, quadrant.Row)) {
            Unlink(*part);
            Link(*part, quadrant.Column, quadrant.Row);
        }
        const int32_t left = S * quadrant.Column, bottom = S * quadrant.Row;
        SSurfaceRect& rect = part->Rect;
        // From here the squares count from the cell's own corner; the clamp cuts off what reaches
        // past the cell, as at the map's edge.
        rect.FirstColumn = std::clamp(quadrant.GX0 - left, 0, S);
        rect.FirstRow = std::clamp(quadrant.GY0 - bottom, 0, S);
        rect.LastColumn = std::clamp(quadrant.GX1 - left, 0, S);
        rect.LastRow = std::clamp(quadrant.GY1 - bottom, 0, S);
        rect.Bilinear = bilinear;
        if (bilinear) {
            // The order differs from that of corners: here the second entry is the next column at
            // the low row.
            at(quadrant.TX0, quadrant.TY0, rect.UV[0]);
            at(quadrant.TX1, quadrant.TY0, rect.UV[1]);
            at(quadrant.TX0, quadrant.TY1, rect.UV[2]);
            at(quadrant.TX1, quadrant.TY1, rect.UV[3]);
        } else {
            // The frame at the part's first corner, from the decal's.
            rect.UV[0][0] = corners[0][0] + float(left + rect.FirstColumn - x0) * du;
            rect.UV[0][1] = corners[0][1] + float(bottom + rect.FirstRow - y0) * dv;
            // In the linear frame the second entry holds the steps per square, not a corner;
            // rect.Bilinear tells the reader which meaning applies.
            rect.UV[1][0] = du;
            rect.UV[1][1] = dv;
        }
        part->OnWater = onWater;
        part->HeightOffset = heightOffset;
    }
}

// Gives null for a kind or cell outside the grid, which callers have to test before use.
STerrainDecalPart** CTerrainDecals::ListHead(uint32_t kind, int32_t column, int32_t row) {
    if (kind >= TerrainDecalKinds || column < 0 || row < 0 || column >= kTerrainDecalMaxCells ||
        row >= kTerrainDecalMaxCells) {
        return nullptr;
    }
    // The kinds of one cell lie side by side: column 2, row 1 starts at (1 * 32 + 2) *
    // TerrainDecalKinds.
    return &m_Lists[static_cast<size_t>((row * kTerrainDecalMaxCells + column) * TerrainDecalKinds + kind)];
}

// Does nothing for a part that is in no list, so it may be called more than once.
void CTerrainDecals::Unlink(STerrainDecalPart& part) {
    if (part.Head == nullptr) return;
    // A part without a predecessor is the first of its list, so the head itself has to move on.
    if (part.Prev != nullptr) {
        part.Prev->Next = part.Next;
    } else {
        *part.Head = part.Next;
    }
    if (part.Next != nullptr) part.Next->Prev = part.Prev;
    part.Head = nullptr;
    part.Prev = part.Next = nullptr;
}

// Puts the part at the front of its list. It must not be in another list at that time, since its
// old links are overwritten, and its Decal must be set because the kind is read from it.
void CTerrainDecals::Link(STerrainDecalPart& part, int32_t column, int32_t row) {
    STerrainDecalPart** head = ListHead(part.Decal->m_Kind, column, row);
    part.Column = column, part.Row = row;
    if (head == nullptr) return;
    part.Head = head;
    part.Prev = nullptr;
    part.Next = *head;
    if (*head != nullptr) (*head)->Prev = &part;
    *head = &part;
}

// Frees the parts but leaves the decal registered, so it can be placed again.
void CTerrainDecals::RemoveParts(CTerrainDecalBase& decal) {
    for (auto& part : decal.m_Parts) {
        if (part != nullptr) Unlink(*part);
        part.reset();
    }
}

std::vector<const STerrainDecalPart*> CTerrainDecals::GetCellParts(uint32_t kind, int32_t column, int32_t row) const {
    std::vector<const STerrainDecalPart*> parts;
    // The cast only lets this const method share ListHead; nothing is written through the result.
    STerrainDecalPart* const* head = const_cast<CTerrainDecals*>(this)->ListHead(kind, column, row);
    for (const STerrainDecalPart* part = head != nullptr ? *head : nullptr; part != nullptr; part = part->Next)
        parts.push_back(part);
    return parts;
}

// Opens the effect's pass and remembers the effect for DrawCellParts. EndKind belongs only to a
// call that returned true, as on false no pass is open.
bool CTerrainDecals::BeginKind(uint32_t kind) {
    if (kind == TerrainDecalNone || kind >= TerrainDecalKinds) return false;
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effects[kind]);
    if (effect == nullptr || !effect->IsDrawable() || !effect->BeginFirstPass()) return false;
    m_Current = effect;
    return true;
}

void CTerrainDecals::EndKind(uint32_t kind) {
    TwRw::CEffect* effect = kind < TerrainDecalKinds ? Tw::ResolveResourceProxy(m_Effects[kind]) : nullptr;
    // With no current effect, DrawCellParts returns without drawing, so calls outside a pass have
    // no effect.
    m_Current = nullptr;
    if (effect != nullptr) effect->End();
}

void CTerrainDecals::DrawCellParts(uint32_t kind, int32_t column, int32_t row) {
    TwRw::CEffect* effect = m_Current;
    const ILandscapeRegionBase* terrain = m_Params.TerrainRegion ? m_Params.TerrainRegion(column, row) : nullptr;
    STerrainDecalPart** head = ListHead(kind, column, row);
    // A cell without a terrain region draws none of its decals, not even those that would go on
    // water.
    if (effect == nullptr || terrain == nullptr || head == nullptr || TwRw::GetDynamicIB16() == nullptr) return;
    for (STerrainDecalPart* part = *head; part != nullptr; part = part->Next) {
        // At least 1, so the divisions below never meet a zero size.
        const float hw = std::max(part->Decal->GetHalfWidth(), 1.0f), hh = std::max(part->Decal->GetHalfHeight(), 1.0f);
        // Enlarges the coordinates about the texture's centre, which shrinks the picture inside
        // its decal, more strongly for small ones. A half width of 70 gives cu = 1.5 and a shift
        // of -0.25, so 0 becomes -0.25, 0.5 stays and 1 becomes 1.25.
        const float cu = 35.0f / hw + 1.0f, cv = 35.0f / hh + 1.0f;
        Gfx::Matrix transform{};
        transform.m[0][0] = cu;
        transform.m[1][1] = cv;
        transform.m[2][2] = 1.0f;
        transform.m[3][3] = 1.0f;
        transform.m[3][0] = -(cu - 1.0f) / 2.0f;
        transform.m[3][1] = -(cv - 1.0f) / 2.0f;
        TwRw::SetEffectMatrixByName(m_TextureTransform, effect, "TextureTransform0", transform);
        DrawPart(effect, *part);
    }
}

bool CTerrainDecals::DrawPart(TwRw::CEffect* effect, STerrainDecalPart& part) {
    // A decal's non-zero mask replaces the part's and stays stored in it; bit 1 stands for the
    // terrain, bit 2 for the water, and both may be set.
    if (part.Decal->GetSurfaceMask() != 0) part.SurfaceMask = part.Decal->GetSurfaceMask();
    bool drawn = false;
    if ((part.SurfaceMask & 1u) != 0) {
        if (const ILandscapeRegionBase* terrain = m_Params.TerrainRegion ? m_Params.TerrainRegion(part.Column, part.Row)
                                                                         : nullptr) {
            drawn |= WriteOnRegion(effect, part, *terrain);
        }
    }
    if ((part.SurfaceMask & 2u) != 0) {
        if (const ILandscapeRegionBase* water = m_Params.WaterRegion ? m_Params.WaterRegion(part.Column, part.Row)
                                                                     : nullptr) {
            drawn |= WriteOnRegion(effect, part, *water);
        }
    }
    return drawn;
}

// Draws one part with a call of its own: it reserves room in the shared dynamic buffers, lets the
// region write the surface, then sets colour and texture and draws. It relies on the pass opened
// by BeginKind.
bool CTerrainDecals::WriteOnRegion(TwRw::CEffect* effect, STerrainDecalPart& part, const ILandscapeRegionBase& region) {
    uint32_t vertexCount = 0, indexCount = 0;
    CountSurface(part.Rect, false, &vertexCount, &indexCount);
    TwRw::IDynamicIB16Ex* ring = TwRw::GetDynamicIB16();
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (vertexCount == 0 || indexCount == 0 || ring == nullptr || device == nullptr) return false;
    Gfx::IVertexBuffer* buffer = nullptr;
    void* data = nullptr;
    uint32_t baseVertex = 0, firstIndex = 0;
    if (!Kit::D3D9::DynamicVertexBufferLock(sizeof(SSurfaceVertex), vertexCount, &buffer, &data, &baseVertex) ||
        data == nullptr) {
        return false;
    }
    uint16_t* indices = nullptr;
    if (!ring->Lock(indexCount, &indices, &firstIndex) || indices == nullptr) {
        // The vertex buffer is already locked at this point and must be released on this way out
        // too.
        Kit::D3D9::DynamicVertexBufferUnlock(buffer);
        return false;
    }
    auto* vertices = static_cast<SSurfaceVertex*>(data);
    // The indices start at 0 for this part; where the vertices really lie in the shared buffer is
    // given to the draw call as baseVertex.
    region.WriteSurface(part.Rect, vertices, indices, 0, part.HeightOffset);
    ring->Unlock();
    Kit::D3D9::DynamicVertexBufferUnlock(buffer);

    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const CGlobalsBaseEx* base = GetGlobalsBase();
    // Colours given in the parameters take precedence over the global ones.
    const CPlayerColors* colors = m_Params.PlayerColors != nullptr ? m_Params.PlayerColors
                                  : base != nullptr                ? base->PlayerColors.get()
                                                                   : nullptr;
    // Player 0, or no colour table, keeps opaque white; the decal's alpha is used only together
    // with a player's colour.
    if (part.Decal->GetPlayer() != 0 && colors != nullptr) {
        const float* player = colors->GetFloatColor(part.Decal->GetPlayer());
        color[0] = player[0], color[1] = player[1], color[2] = player[2], color[3] = part.Decal->GetAlpha();
    }
    TwRw::Fx::IEffect* fx = effect->GetD3DXEffect();
    if (fx != nullptr && effect->m_Handles[TwRw::EffectHandle_PlayerColor] != nullptr) {
        const Gfx::Vec4 value{color[0], color[1], color[2], color[3]};
        fx->SetVector(effect->m_Handles[TwRw::EffectHandle_PlayerColor], &value);
    }
    BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse0, part.Decal->GetTexture());
    // Values set while a pass is open reach the device only through this call, so it has to come
    // after the colour and texture and before the draw.
    effect->CommitChanges();
    ring->SetIndices();
    Kit::D3D9::SetStreamSource(0, buffer, 0, sizeof(SSurfaceVertex));
    Kit::D3D9::SetFVF(kDecalVertexFormat);
    device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, static_cast<int32_t>(baseVertex), 0, vertexCount, firstIndex,
                                 indexCount / 3);
    return true;
}

// Groups consecutive parts and returns the index at which each group starts: if only the third of
// three parts breaks a limit, the result is 0 and 2. A part too large by itself still gets a group
// of its own.
std::vector<size_t> CTerrainDecals::SplitDoodadBatches(const std::vector<std::pair<int32_t, int32_t>>& sizes) {
    std::vector<size_t> starts;
    uint64_t vertices = 0, triangles = 0;
    for (size_t k = 0; k < sizes.size(); ++k) {
        const auto w = static_cast<uint64_t>(std::max(sizes[k].first, 0)), h = static_cast<uint64_t>(std::max(sizes[k].second, 0));
        // A grid of w by h squares has one more row and column of corners than squares; 4 by 3
        // gives 20 vertices and 24 triangles.
        const uint64_t v = (w + 1) * (h + 1), t = 2 * w * h;
        if (starts.empty() || vertices + v > kDoodadBatchVertices || triangles + t > kDoodadBatchTriangles) {
            starts.push_back(k);
            vertices = triangles = 0;
        }
        vertices += v;
        triangles += t;
    }
    return starts;
}

// Draws the ground decals of all visible cells in few calls. This works because they share one
// texture, one colour and one texture transform, which are set once before the batches.
void CTerrainDecals::RenderDoodads(const CVisibleCellSet& cells) {
    if (!BeginKind(TerrainDecalDoodad)) return;
    TwRw::CEffect* effect = m_Current;
    TwRw::Fx::IEffect* fx = effect->GetD3DXEffect();
    BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse0, m_Params.DoodadTexture);
    if (fx != nullptr && effect->m_Handles[TwRw::EffectHandle_PlayerColor] != nullptr) {
        const Gfx::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
        fx->SetVector(effect->m_Handles[TwRw::EffectHandle_PlayerColor], &white);
    }
    // Ground decals take their texture coordinates as they are.
    Gfx::Matrix identity{};
    for (int k = 0; k < 4; ++k) identity.m[k][k] = 1.0f;
    TwRw::SetEffectMatrixByName(m_TextureTransform, effect, "TextureTransform0", identity);
    effect->CommitChanges();
    // The visible cells' doodad parts, in the cells' order.
    std::vector<std::pair<STerrainDecalPart*, const ILandscapeRegionBase*>> parts;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        const auto column = static_cast<int32_t>(cell.Column), row = static_cast<int32_t>(cell.Row);
        STerrainDecalPart** head = ListHead(TerrainDecalDoodad, column, row);
        const ILandscapeRegionBase* terrain = m_Params.TerrainRegion ? m_Params.TerrainRegion(column, row) : nullptr;
        if (head == nullptr || terrain == nullptr) continue;
        for (STerrainDecalPart* part = *head; part != nullptr; part = part->Next) {
            parts.emplace_back(part, terrain);
            // Kept in step with parts, so the start indices found from sizes also apply to parts.
            sizes.emplace_back(part->Rect.LastColumn - part->Rect.FirstColumn, part->Rect.LastRow - part->Rect.FirstRow);
        }
    }
    const std::vector<size_t> starts = SplitDoodadBatches(sizes);
    TwRw::IDynamicIB16Ex* ring = TwRw::GetDynamicIB16();
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    for (size_t b = 0; b < starts.size() && ring != nullptr && device != nullptr; ++b) {
        // A batch ends where the next one starts, the last one at the end of the list.
        const size_t first = starts[b], last = b + 1 < starts.size() ? starts[b + 1] : parts.size();
        uint32_t vertexCount = 0, indexCount = 0;
        for (size_t k = first; k < last; ++k) {
            uint32_t v = 0, i = 0;
            CountSurface(parts[k].first->Rect, false, &v, &i);
            vertexCount += v, indexCount += i;
        }
        if (vertexCount == 0 || indexCount == 0) continue;
        Gfx::IVertexBuffer* buffer = nullptr;
        void* data = nullptr;
        uint32_t baseVertex = 0, firstIndex = 0;
        if (!Kit::D3D9::DynamicVertexBufferLock(sizeof(SSurfaceVertex), vertexCount, &buffer, &data, &baseVertex) ||
            data == nullptr) {
            // Only this batch is lost; the loop goes on, so EndKind below is still reached.
            continue;
        }
        uint16_t* indices = nullptr;
        if (!ring->Lock(indexCount, &indices, &firstIndex) || indices == nullptr) {
            Kit::D3D9::DynamicVertexBufferUnlock(buffer);
            continue;
        }
        auto* vertices = static_cast<SSurfaceVertex*>(data);
        SSurfaceVertex* const vertexEnd = vertices + vertexCount;
        uint16_t* const indexEnd = indices + indexCount;
        uint32_t written = 0;
        bool whole = true;
        for (size_t k = first; k < last; ++k) {
            uint32_t v = 0, i = 0;
            CountSurface(parts[k].first->Rect, false, &v, &i);
            SSurfaceVertex* const before = vertices;
            // WriteSurface advances both pointers, so the next part follows directly. Passing the
            // count written so far makes this part's indices refer to its own vertices within the
            // batch.
            parts[k].second->WriteSurface(parts[k].first->Rect, vertices, indices, written, parts[k].first->HeightOffset);
            // If a region wrote more or fewer vertices than counted, the indices of the parts
            // after it would point to the wrong ones.
            whole = whole && vertices - before == static_cast<ptrdiff_t>(v) && vertices <= vertexEnd && indices <= indexEnd;
            written += v;
        }
        ring->Unlock();
        Kit::D3D9::DynamicVertexBufferUnlock(buffer);
        // Tested only after both unlocks, so a batch that does not match its counts is left
        // undrawn without leaving a buffer locked.
        if (!whole) continue;
        ring->SetIndices();
        Kit::D3D9::SetStreamSource(0, buffer, 0, sizeof(SSurfaceVertex));
        Kit::D3D9::SetFVF(kDecalVertexFormat);
        device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, static_cast<int32_t>(baseVertex), 0, vertexCount, firstIndex,
                                     indexCount / 3);
    }
    EndKind(TerrainDecalDoodad);
}

}  // namespace ED
