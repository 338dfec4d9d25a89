/*
 * Holds the terrain of one map and keeps the pathfinding grid in step with it. Construction,
 * SetTerrain and loading install a fine height grid and a coarse type and water grid, check that
 * their sizes fit, hook up their change notices and then build the grids derived from them.
 * Queries combine node heights, coarse cells and the bits of the blocking grid. Rebuilds turn
 * terrain into blocking bits first and then let entities lay their own blocking on top through the
 * host. The host may be null, in which case default type data serves and entities are left out.
 */
#include "EGameLogic/Landscape/Landscape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "EGameLogic/Areas/CellRunAreaHolder.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "EGameLogic/Landscape/LandscapeSize.h"
#include "EGameLogic/Landscape/LogicLandscape.h"
#include "EGameLogic/Landscape/BuildingPlacementCheck.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Landscape/TerrainFlattening.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Search/GridPositionSearch.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/StateReader.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {
namespace {

using namespace EPath;

const Tw::SStateSectionTag& LandscapeSectionTag() {
    static const Tw::SStateSectionTag tag{Tw::ComputeStringHash("GLELandscape"), 1, "GLELandscape"};
    return tag;
}

constexpr uint32_t kMovingEntitiesMask = 0xE;
// In world units, so 40 squares. Entities beyond this range are not looked at, even when the
// radius asked for is larger.
constexpr float kFreePositionEntityRange = 4000.0f;
constexpr int32_t kFreePositionRings = 50;

// A square is free for a unit of the size when its largest unit size fits
// and no moving entity but the ignored one stands strictly within the
// radius of its centre.
class CFreePositionWithSizePredicate final : public IGridPositionPredicate {
public:
    CFreePositionWithSizePredicate(const CLandscape& landscape, uint32_t ignoredEntity, float radius, int32_t unitSize)
        : m_Landscape(landscape),
          m_IgnoredEntity(ignoredEntity),
          m_SquaredRadius(radius * radius),
          m_UnitSize(unitSize) {}

    bool Test(int32_t column, int32_t row) override {
        // The size lookup comes first because it is one read, while the entity search below runs
        // over the surroundings.
        if (m_Landscape.GetMaxUnitSizeAt(column, row) < m_UnitSize) return false;
        ILandscapeHost* host = m_Landscape.GetHost();
        if (host == nullptr) return true;
        const C2DVector centre = CCoordConverter::GridToWorldPos(CGridPosition(column, row));
        bool free = true;
        host->ForEachEntityNear(centre, kFreePositionEntityRange, kMovingEntitiesMask, [&](ILandscapeEntity& e) {
            // The visitor cannot end the walk, so once an entity is found too near the remaining
            // ones are merely skipped.
            if (!free || !e.IsMovingEntity() || e.GetEntityID() == m_IgnoredEntity) return;
            // Strictly less, so an entity exactly at the radius does not disturb, and with a
            // radius of 0 none does.
            if (e.GetLandscapePosition().GetSquaredDistance(centre) < m_SquaredRadius) free = false;
        });
        return free;
    }

private:
    const CLandscape& m_Landscape;
    uint32_t m_IgnoredEntity;
    float m_SquaredRadius;
    int32_t m_UnitSize;
};

}  // namespace

// Throws unless the map is square and the coarse grid has one cell per four nodes plus one: 512
// nodes need 129 coarse cells a side.
void CLandscape::CheckTerrainSizes(const CTerrainHiResDisplay& hiRes, const CTerrainLowResDisplay& lowRes) {
    const int32_t x = hiRes.GetSizeX();
    const int32_t y = hiRes.GetSizeY();
    if (x < 1 || x > kMaxMapSize || y != x) {
        Tw::ThrowFormattedError("Terrain: unsupported map size %d x %d (square maps of 1 to %d nodes)", x, y,
                                kMaxMapSize);
    }
    if (lowRes.GetSizeX() != x / 4 + 1 || lowRes.GetSizeY() != y / 4 + 1) {
        Tw::ThrowFormattedError("Terrain: the low-res grid of %d x %d does not match the map size %d x %d",
                                lowRes.GetSizeX(), lowRes.GetSizeY(), x, y);
    }
}

// Leaves both terrain grids null and the size at 0 x 0 until SetTerrain or a load supplies them,
// which is why many methods check the pointers.
CLandscape::CLandscape(ILandscapeHost* host) {
    SetHost(host);
    SetLandscapeSize(0, 0);
}

CLandscape::CLandscape(ILandscapeHost* host, int32_t sizeX, int32_t sizeY) {
    SetHost(host);
    // Checked before anything is allocated; the coarse grid's size is then derived from the same
    // numbers, so CheckTerrainSizes is not needed here.
    if (sizeX < 1 || sizeX > kMaxMapSize || sizeY != sizeX) {
        Tw::ThrowFormattedError("Terrain: unsupported map size %d x %d (square maps of 1 to %d nodes)", sizeX, sizeY,
                                kMaxMapSize);
    }
    m_HiRes = std::make_unique<CTerrainHiRes>(sizeX, sizeY);
    m_LowRes = std::make_unique<CTerrainLowRes>(sizeX / 4 + 1, sizeY / 4 + 1);
    ConnectGrids();
    ApplyMapSize();
}

// The global pointer is given up first so that nobody finds a half-destroyed landscape. The flow
// calculator was built on this object and goes before the grids, and the grids are disconnected
// before they are freed because their notices point back here.
CLandscape::~CLandscape() {
    if (GetLogicLandscape() == this) SetLogicLandscape(nullptr);
    m_WaterFlowCalculator.reset();
    m_WaterFlow.reset();
    ResetLandscapeSize();
    m_VertexColors.reset();
    DisconnectGrids();
    m_LowRes.reset();
    m_HiRes.reset();
}

// A coarse cell change leads to OnLowResChanged and a fine region change to
// OnTerrainRegionChanged. Call it once for each new pair of grids, with DisconnectGrids before the
// pair is replaced.
void CLandscape::ConnectGrids() {
    if (m_LowRes) {
        Tw::Connect(m_LowRes->GetChangeSignal(), this, &CLandscape::OnLowResChanged);
        ILandscapeHost* host = GetHost();
        m_LowRes->SetTerrainProps(host != nullptr ? host->GetTerrainProps() : nullptr);
    }
    if (m_HiRes) m_HiRes->SetRegionListener(this);
}

void CLandscape::DisconnectGrids() {
    if (m_LowRes) Tw::DisconnectSlotsOf(m_LowRes->GetChangeSignal(), this);
    if (m_HiRes) m_HiRes->SetRegionListener(nullptr);
}

// Sizes come from the landscape and from the blocking grid, so both must be in place before this
// runs.
void CLandscape::CreateDerivedGrids() {
    m_VertexColors = std::make_unique<CTerrainVertexColors>(GetSizeX(), GetSizeY());
    m_WaterFlow = std::make_unique<CTerrainWaterFlow>(GetGrid().GetSide());
    m_WaterFlowCalculator = std::make_unique<CWaterFlowCalculator>(*this);
}

// Creates the blocking grid to fit the terrain, then sets the size, then builds the derived grids,
// each step reading what the one before has set. Terrain blocking is not computed here; RebuildAll
// does that.
void CLandscape::ApplyMapSize() {
    m_System->Create(m_HiRes->GetTotalSizeX());
    SetLandscapeSize(GetSizeX(), GetSizeY());
    CreateDerivedGrids();
}

// Takes ownership of both grids. The checks run before anything is touched, so when they throw the
// landscape still has its former terrain.
void CLandscape::SetTerrain(std::unique_ptr<CTerrainHiRes> hiRes, std::unique_ptr<CTerrainLowRes> lowRes) {
    if (!hiRes || !lowRes) Tw::ThrowFormattedError("Terrain: no grids given");
    CheckTerrainSizes(*hiRes, *lowRes);
    DisconnectGrids();
    m_VertexColors.reset();
    m_HiRes = std::move(hiRes);
    m_LowRes = std::move(lowRes);
    ConnectGrids();
    ApplyMapSize();
}

// Null until a map size has been applied, so callers must check.
CTerrainWaterFlow::SFlow* CLandscape::GetWaterFlowAt(int32_t x, int32_t y) {
    return m_WaterFlow ? m_WaterFlow->GetAt(x, y) : nullptr;
}

// ---- persistence --------------------------------------------------------------

void CLandscape::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CLandscape, CLandscapeBase>(b.Next(), nullptr, 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CLandscape, m_WaterFrozen), "WaterFrozen", 0);
    });
    const bool reading = serializer->IsReading();
    if (reading) {
        // The old grids are cut off and replaced by empty, unconnected ones, so reading heights
        // and cells does not set off blocking updates on a half-read landscape. FinishRead
        // connects them.
        DisconnectGrids();
        m_HiRes = std::make_unique<CTerrainHiRes>();
        m_LowRes = std::make_unique<CTerrainLowRes>();
    }
    table.Serialize(serializer, this);
    // Each terrain grid has a block with its own version, and the order of the blocks is part of
    // the format: reading and writing both pass through these lines.
    const uint32_t hiVersion = serializer->BeginOfBlock("TerrainHiRes", 1, m_HiRes->GetSerializationVersion(), 0);
    m_HiRes->Serialize(serializer, hiVersion);
    serializer->EndOfBlock();
    const uint32_t lowVersion = serializer->BeginOfBlock("TerrainLowRes", 1, m_LowRes->GetSerializationVersion(), 0);
    m_LowRes->Serialize(serializer, lowVersion);
    serializer->EndOfBlock();
    // The flag exists from version 2 on. An older binary block is read without it and leaves the
    // member as it was, while an XML reader is asked for it whatever the version.
    if (version > 1 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        serializer->SerializeBool(m_ShallowWaterFlooded, "ShallowWaterFlooded", 0);
    }
    if (reading) FinishRead();
}

// Shared end of both ways of loading. Unlike ApplyMapSize it does not create the blocking grid but
// demands that the one in place has the side that the terrain size rounds to. A mismatch throws
// before the grids are connected.
void CLandscape::FinishRead() {
    CheckTerrainSizes(*m_HiRes, *m_LowRes);
    if (GetGrid().GetSide() != RoundGridSide(m_HiRes->GetTotalSizeX())) {
        Tw::ThrowFormattedError("Pathing: grid size %d does not match the map size %d", GetGrid().GetSide(),
                                m_HiRes->GetSizeX());
    }
    ConnectGrids();
    SetLandscapeSize(GetSizeX(), GetSizeY());
    CreateDerivedGrids();
}

// The version that BeginOfBlock returns goes on to Serialize, where it decides whether the flooded
// flag is written. Finish must follow the closing of the block.
void CLandscape::Save(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
    const uint32_t version = writer->BeginOfBlock("Landscape", 1, GetSerializationVersion(), 0);
    Serialize(writer.get(), version);
    writer->EndOfBlock();
    writer->Finish();
}

// Opens a block of the same name as Save writes; the version obtained here tells Serialize which
// members to expect.
void CLandscape::Load(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    const uint32_t version = reader->BeginOfBlock("Landscape", 1, GetSerializationVersion(), 0);
    Serialize(reader.get(), version);
    reader->EndOfBlock();
}

// The order of the reads is the format: base state, frozen flag, fine grid, coarse grid. The sizes
// are checked after the section is closed.
void CLandscape::ReadFromStream(Tw::IStateReader& reader) {
    reader.BeginSection(LandscapeSectionTag(), LandscapeSectionTag().Version);
    CLandscapeBase::ReadFromStream(reader);
    m_WaterFrozen = reader.ReadBool();
    DisconnectGrids();
    m_HiRes = std::make_unique<CTerrainHiRes>();
    m_LowRes = std::make_unique<CTerrainLowRes>();
    m_HiRes->ReadFromStream(reader);
    m_LowRes->ReadFromStream(reader);
    reader.EndSection();
    FinishRead();
}

// ---- type data ----------------------------------------------------------------

const CTerrainTypeProps& CLandscape::GetTerrainTypeProps(uint32_t type) const {
    // A static object, so the reference returned stays valid for callers when no host or no props
    // are there.
    static const CTerrainTypeProps defaults;
    const ILandscapeHost* host = GetHost();
    const CTerrainProps* props = host != nullptr ? host->GetTerrainProps() : nullptr;
    return props != nullptr ? props->GetTerrainTypeProps(type) : defaults;
}

bool CLandscape::DoesWaterTypeFreeze(uint32_t type) const {
    static const CWaterTypeProps defaults;
    const ILandscapeHost* host = GetHost();
    const CWaterProps* props = host != nullptr ? host->GetWaterProps() : nullptr;
    return (props != nullptr ? props->GetWaterTypeProps(type) : defaults).Freezes;
}

const CLogicProperties& CLandscape::GetLogicPropertiesOrDefaults() const {
    const ILandscapeHost* host = GetHost();
    const CLogicProperties* props = host != nullptr ? host->GetLogicProperties() : nullptr;
    if (props != nullptr) return *props;
    static const CLogicProperties defaults;
    return defaults;
}

float CLandscape::GetWaterDepthBlockingThreshold() const {
    return GetLogicPropertiesOrDefaults().GetWaterDepthBlockingThreshold();
}

// ---- positions ----------------------------------------------------------------

C2DVector CLandscape::GetWorldSize() const {
    // Nodes stand at the corners of squares, so the world is one square shorter than the node
    // count: 101 nodes a side span 10000 units.
    return C2DVector(static_cast<float>(GetSizeX() - 1) * 100.0f, static_cast<float>(GetSizeY() - 1) * 100.0f);
}

bool CLandscape::IsPositionInWorld(const C2DVector& position) const {
    const C2DVector size = GetWorldSize();
    // The far edges lie outside: in a world 10000 wide, x = 10000 is refused.
    return position.X >= 0.0f && position.X < size.X && position.Y >= 0.0f && position.Y < size.Y;
}

C2DVector CLandscape::ClampToWorld(const C2DVector& position, float margin) const {
    const C2DVector size = GetWorldSize();
    C2DVector out = position;
    // The upper limit is applied last and wins when the margin is more than half the world. With a
    // margin of 0 the result may lie exactly on the far edge, which IsPositionInWorld does not
    // accept.
    out.X = std::min(std::max(out.X, margin), size.X - margin);
    out.Y = std::min(std::max(out.Y, margin), size.Y - margin);
    return out;
}

bool CLandscape::AreCornersInWorld(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                   float orientation) const {
    // Puts the corners in order first, so a and b may be any two opposite corners. Each is turned
    // about the origin and then moved to the position. Testing four corners is enough, because a
    // rectangle whose corners lie in the world lies in it entirely.
    const C2DVector lo = C2DVector::ComponentMin(a, b);
    const C2DVector hi = C2DVector::ComponentMax(a, b);
    for (const C2DVector& corner : {lo, C2DVector(lo.X, hi.Y), hi, C2DVector(hi.X, lo.Y)}) {
        if (!IsPositionInWorld(corner.GetRotated(orientation) + position)) return false;
    }
    return true;
}

bool CLandscape::AreAreasInWorld(const C2DVector& position, CAreaList areas, float orientation) const {
    // An empty list counts as inside.
    return std::all_of(areas.begin(), areas.end(), [&](const CBlockingRect& area) {
        return AreCornersInWorld(position, area.Blocked1, area.Blocked2, orientation);
    });
}

bool CLandscape::AreCornersInSameCell(const C2DVector& a, const C2DVector& b) {
    // The two points are rounded by different modes, so swapping them can change the answer.
    return WorldToGridPosRounded(a, WorldToGridFloor) == WorldToGridPosRounded(b, WorldToGridCeiling);
}

// ---- heights ------------------------------------------------------------------

int32_t CLandscape::GetHiResHeightAtCell(const CGridPosition& cell) const {
    // Heights are never negative, so -1 can stand for a cell outside the map.
    if (!IsHiResCellInside(cell.X, cell.Y)) return -1;
    return m_HiRes->GetHeight(cell.X, cell.Y);
}

int32_t CLandscape::GetHiResHeightAt(const C2DVector& position) const {
    return GetHiResHeightAtCell(WorldToGridPos(position));
}

int32_t CLandscape::GetHeightAtCell(const CGridPosition& cell) const {
    if (!IsHiResCellInside(cell.X, cell.Y)) return -1;
    // A node inside the terrain but outside the blocking grid is treated as carrying no bits and
    // so gives its ground height.
    const uint32_t w = IsInsideSquareGrid(cell.X, cell.Y) ? GetGrid().GetCell(cell.X, cell.Y) : 0;
    const CTerrainCursorLowRes low = CTerrainCursorLowRes::FromHiRes(cell.X, cell.Y);
    // The bridge comes before water, so a bridged water square gives the height of the bridge deck
    // and not that of the water below.
    if (w & CellBridge) return m_LowRes->GetBridgeHeight(low.X, low.Y);
    if (w & (CellDeepWater | CellShallowWater)) return static_cast<int32_t>(m_LowRes->GetWaterHeight(low.X, low.Y));
    return m_HiRes->GetHeight(cell.X, cell.Y);
}

int32_t CLandscape::GetHeightAtPosition(const C2DVector& position) const {
    return GetHeightAtCell(WorldToGridPos(position));
}

template <class F>
void CLandscape::ForEachHiResAreaSquare(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                        float orientation, F&& visit) const {
    ForEachCellOfAreaWalk(position, a, b, orientation, [&](int32_t x, int32_t y) {
        if (IsHiResCellInside(x, y)) visit(x, y);
    });
}

template <class F>
void CLandscape::ForEachHiResAreaRun(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                     float orientation, F&& visit) const {
    if (!m_HiRes) return;
    const int32_t sizeX = m_HiRes->GetSizeX();
    const int32_t sizeY = m_HiRes->GetSizeY();
    ForEachRunOfAreaWalk(position, a, b, orientation, [&](int32_t y, int32_t x0, int32_t x1) {
        // Both ends of a run are inclusive here, hence the limit sizeX - 1. Runs left empty by the
        // clipping are not passed on, so visitors can rely on x0 <= x1.
        x0 = std::max(x0, 0);
        x1 = std::min(x1, sizeX - 1);
        if (y >= 0 && y < sizeY && x0 <= x1) visit(y, x0, x1);
    });
}

void CLandscape::GetMinMaxHeightInArea(int32_t& lowest, int32_t& highest, const C2DVector& position,
                                       const C2DVector& a, const C2DVector& b, float orientation) const {
    lowest = -1;
    highest = -1;
    // The pointer may be null without harm, since ForEachHiResAreaRun visits nothing when there is
    // no fine grid.
    const uint16_t* nodes = m_HiRes ? m_HiRes->GetNodes().data() : nullptr;
    // These start values are the ends of the 16-bit height range, so the first node read replaces
    // them or equals them. Both results stay -1 when the area covers no node.
    int32_t low = 0xFFFF;
    int32_t high = 0;
    bool any = false;
    ForEachHiResAreaRun(position, a, b, orientation, [&](int32_t y, int32_t x0, int32_t x1) {
        const uint16_t* row = nodes + m_HiRes->GetIndex(x0, y);
        for (int32_t i = 0; i <= x1 - x0; ++i) {
            low = std::min<int32_t>(low, row[i]);
            high = std::max<int32_t>(high, row[i]);
        }
        any = true;
    });
    if (any) {
        lowest = low;
        highest = high;
    }
}

int32_t CLandscape::GetAverageHeightInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                           float orientation) const {
    int64_t sum = 0;
    int64_t count = 0;
    ForEachHiResAreaSquare(position, a, b, orientation, [&](int32_t x, int32_t y) {
        sum += m_HiRes->GetHeight(x, y);
        ++count;
    });
    // Whole-number division drops the fraction: nodes of 100 and 101 give 100. An area without
    // nodes on the map gives -1.
    return count == 0 ? -1 : static_cast<int32_t>(sum / count);
}

// ---- water and soil -----------------------------------------------------------

bool CLandscape::IsWaterOrBridgeAt(const CGridPosition& cell) const {
    // Shallow water does not count here, in contrast to IsWaterAt, which accepts both depths but
    // no bridge.
    return IsInsideSquareGrid(cell.X, cell.Y) && (GetGrid().GetCell(cell.X, cell.Y) & (CellBridge | CellDeepWater));
}

bool CLandscape::IsBridgeAt(const CGridPosition& cell) const {
    return IsInsideSquareGrid(cell.X, cell.Y) && (GetGrid().GetCell(cell.X, cell.Y) & CellBridge);
}

bool CLandscape::IsWaterAt(const CGridPosition& cell) const {
    if (!IsInsideSquareGrid(cell.X, cell.Y)) return false;
    const uint32_t w = GetGrid().GetCell(cell.X, cell.Y);
    return !(w & CellBridge) && (w & (CellDeepWater | CellShallowWater));
}

bool CLandscape::IsAnyWaterInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                  float orientation) const {
    // A square is water when it is inside the blocking grid, carries water
    // and no bridge.
    const EPath::CGrid& grid = GetGrid();
    const int32_t side = grid.GetSide();
    const uint32_t* cells = grid.GetCells();
    bool water = false;
    ForEachHiResAreaRun(position, a, b, orientation, [&](int32_t y, int32_t x0, int32_t x1) {
        // The walk cannot be ended from inside, so runs after the first hit return at once. Rows
        // beyond the blocking grid are skipped because the terrain may reach further than the
        // grid.
        if (water || y >= side) return;
        const uint32_t* row = cells + grid.GetIndex(0, y);
        uint32_t wet = 0;
        for (int32_t x = x0; x <= std::min(x1, side - 1); ++x) {
            const uint32_t w = row[x];
            // Adds the water bits of squares without a bridge, so one nonzero result stands for
            // the whole run.
            wet |= (w & CellBridge) != 0 ? 0u : w & (CellDeepWater | CellShallowWater);
        }
        water = wet != 0;
    });
    return water;
}

bool CLandscape::IsWaterFrozenAt(const C2DVector& position) const {
    const CGridPosition cell = WorldToGridPos(position);
    // Three things must hold: the landscape is frozen, the square carries water, and the water
    // type of its coarse cell freezes. Bridges are not considered.
    if (!m_WaterFrozen || !IsHiResCellInside(cell.X, cell.Y) || !IsInsideSquareGrid(cell.X, cell.Y)) return false;
    if (!(GetGrid().GetCell(cell.X, cell.Y) & (CellDeepWater | CellShallowWater))) return false;
    const CTerrainCursorLowRes low = CTerrainCursorLowRes::FromHiRes(cell.X, cell.Y);
    return DoesWaterTypeFreeze(m_LowRes->GetWaterType(low.X, low.Y));
}

int32_t CLandscape::GetFertilityAtCell(const CGridPosition& cell) const {
    if (!IsInsideSquareGrid(cell.X, cell.Y)) return 0;
    const uint32_t w = GetGrid().GetCell(cell.X, cell.Y);
    // The fertile bit wins when a square carries both.
    if (w & CellFertile) return TerrainFertilityFertile;
    if (w & CellSemiFertile) return TerrainFertilitySemiFertile;
    return TerrainFertilityBarren;
}

int32_t CLandscape::GetFertilityAt(const C2DVector& position) const {
    return GetFertilityAtCell(WorldToGridPos(position));
}

int32_t CLandscape::GetAreaFertility(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                     float orientation) const {
    int32_t fertile = 0;
    int32_t barren = 0;
    ForEachCellOfAreaWalk(position, a, b, orientation, [&](int32_t x, int32_t y) {
        const int32_t fertility = GetFertilityAtCell(CGridPosition(x, y));
        if (fertility == TerrainFertilityFertile) ++fertile;
        if (fertility == TerrainFertilityBarren) ++barren;
    });
    // Semi-fertile squares count for neither side, and a tie is barren: 3 fertile, 3 barren and 10
    // semi-fertile squares give barren, while 3 against 2 gives fertile.
    return fertile > barren ? TerrainFertilityFertile : TerrainFertilityBarren;
}

// ---- searches and placement ---------------------------------------------------

C2DVector CLandscape::FindFreePositionWithSize(const C2DVector& position, uint32_t ignoredEntity, int32_t unitSize,
                                               float radius) const {
    if (GetGrid().GetCellCount() == 0) return position;
    const CGridPosition start = WorldToGridPos(position);
    // A negative radius is raised to 0; squared as it stands, it would act like a positive one.
    CFreePositionWithSizePredicate predicate(*this, ignoredEntity, std::max(radius, 0.0f), unitSize);
    int32_t x = 0;
    int32_t y = 0;
    // With no free square among the rings the given position comes back unchanged, so the caller
    // cannot tell failure from the result. A success returns the position of a node, which may
    // differ from the start even when its own square is free.
    if (!FindGridPositionNear(GetGrid(), start.X, start.Y, x, y, 0, kFreePositionRings, predicate)) return position;
    return GridToWorldPos(CGridPosition(x, y));
}

// Decides by the kind of blocking the type has: a square footprint is tested against the mask, a
// type without blocking need only stand in the world, and areas must lie in the world and miss the
// mask. An unknown type or a missing host refuses.
bool CLandscape::CanPlaceEntityType(uint32_t entityType, const C2DVector& position, float orientation,
                                    uint32_t blockingMask) const {
    const ILandscapeHost* host = GetHost();
    const CEntityProps* props = host != nullptr ? host->GetEntityProps(entityType) : nullptr;
    if (props == nullptr) return false;
    if (props->NumBlockedPoints > 0) {
        bool hit = false;
        ForEachFootprintSquare(position, props->NumBlockedPoints, [&](int32_t x, int32_t y) {
            hit = hit || CellHasMask(GetGrid(), x, y, blockingMask);
        });
        return !hit;
    }
    if (!props->HasBlocking()) return IsPositionInWorld(position);
    const auto& areas = props->GetBlockingAreas();
    return AreAreasInWorld(position, areas, orientation) && !AreasHitMask(position, areas, orientation, blockingMask);
}

// ---- changes ------------------------------------------------------------------

bool CLandscape::ClipToGrids(int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) const {
    const int32_t side = GetGrid().GetSide();
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min({x1, GetSizeX(), side});
    y1 = std::min({y1, GetSizeY(), side});
    return m_HiRes && m_LowRes && x0 < x1 && y0 < y1;
}

int32_t CLandscape::SetHeightInArea(const C2DVector& position, const C2DVector& a, const C2DVector& b,
                                    float orientation, int32_t height) {
    // The box starts inside out, so x0 <= x1 later holds just when the walk has visited a cell.
    int32_t x0 = std::numeric_limits<int32_t>::max();
    int32_t y0 = x0;
    int32_t x1 = std::numeric_limits<int32_t>::min();
    int32_t y1 = x1;
    // Nodes hold 16 bits, so the stored height is limited to 0 to 65535, while the return value is
    // the height as asked for.
    const auto stored = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
    ForEachCellOfAreaWalk(position, a, b, orientation, [&](int32_t x, int32_t y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        if (IsHiResCellInside(x, y)) m_HiRes->SetHeight(x, y, stored);
    });
    if (x0 <= x1) {
        // Looks five squares beyond the area on each side; the upper ends are exclusive, hence 6.
        // Columns 10 to 12 give 5 to 17. Locked squares in that box are marked fully blocked
        // again.
        int32_t rx0 = x0 - 5;
        int32_t ry0 = y0 - 5;
        int32_t rx1 = x1 + 6;
        int32_t ry1 = y1 + 6;
        if (ClipToGrids(rx0, ry0, rx1, ry1)) {
            CGridManipulator full = m_System->MakeManipulator(CellFullyBlocked);
            for (int32_t y = ry0; y < ry1; ++y) {
                for (int32_t x = rx0; x < rx1; ++x) {
                    if (GetGrid().GetCell(x, y) & CellLockedNode) full.Set(x, y);
                }
            }
        }
    }
    return height;
}

void CLandscape::FlattenArea(const C2DVector& position, const C2DVector& a, const C2DVector& b, float orientation) {
    // An average of -1 means no node of the area is on the map, and then SetHeightInArea writes no
    // height either.
    SetHeightInArea(position, a, b, orientation, GetAverageHeightInArea(position, a, b, orientation));
}

// Changes the one flag and keeps the others; nodes off the map are ignored, so area walks may run
// over the edge.
void CLandscape::SetNodeFlag(int32_t x, int32_t y, uint8_t flag, bool set) {
    if (!IsHiResCellInside(x, y)) return;
    const uint8_t flags = m_HiRes->GetFlags(x, y);
    m_HiRes->SetFlags(x, y, set ? static_cast<uint8_t>(flags | flag) : static_cast<uint8_t>(flags & ~flag));
}

// Areas overlapping in a node do no harm, since setting or clearing a flag twice gives the same
// result.
void CLandscape::SetHeightLockInAreas(const C2DVector& position, CAreaList areas, float orientation, bool locked) {
    ForEachAreaSquare(position, areas, orientation,
                      [&](int32_t x, int32_t y) { SetNodeFlag(x, y, TerrainNodeHeightLocked, locked); });
}

void CLandscape::SetHeightLockInSquare(int32_t n, const C2DVector& position, bool locked) {
    ForEachFootprintSquare(position, n,
                           [&](int32_t x, int32_t y) { SetNodeFlag(x, y, TerrainNodeHeightLocked, locked); });
}

void CLandscape::LockHeightInAreas(const C2DVector& position, CAreaList areas, float orientation) {
    SetHeightLockInAreas(position, areas, orientation, true);
}

void CLandscape::UnlockHeightInAreas(const C2DVector& position, CAreaList areas, float orientation) {
    SetHeightLockInAreas(position, areas, orientation, false);
}

void CLandscape::LockHeightInSquare(int32_t n, const C2DVector& position) { SetHeightLockInSquare(n, position, true); }

void CLandscape::UnlockHeightInSquare(int32_t n, const C2DVector& position) {
    SetHeightLockInSquare(n, position, false);
}

// A height lock stays just where the square is still build-blocked. Nodes beyond the blocking grid
// count as not build-blocked and lose theirs. The upper ends of the rectangle are exclusive.
void CLandscape::ClearStaleHeightLocks(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!m_HiRes) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, GetSizeX());
    y1 = std::min(y1, GetSizeY());
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            if (!(m_HiRes->GetFlags(x, y) & TerrainNodeHeightLocked)) continue;
            const bool buildBlocked = IsInsideSquareGrid(x, y) && (GetGrid().GetCell(x, y) & CellBuildBlocked);
            if (!buildBlocked) SetNodeFlag(x, y, TerrainNodeHeightLocked, false);
        }
    }
}

bool CLandscape::GatherFlattening(CTerrainFlattening& flattening, bool mayRemoveEntities) const {
    return flattening.Gather(*this, mayRemoveEntities);
}

void CLandscape::ApplyFlattening(const CTerrainFlattening& flattening) {
    if (m_HiRes) flattening.Apply(*m_HiRes);
}

int32_t CLandscape::ChooseBuildingHeight(const C2DVector& position, const CTerrainFlattening& flattening) const {
    using F = CTerrainFlattening;
    const uint32_t lo = F::RangeMin(flattening.GetBuildingRange());
    const uint32_t hi = F::RangeMax(flattening.GetBuildingRange());
    // Without this tiling the middle of the building's own range is the answer, and no neighbour
    // is consulted.
    if (GetTiling(1) == nullptr) return static_cast<int32_t>((lo + hi) / 2);
    const uint32_t area = flattening.GetAreaRange();
    const uint32_t all = flattening.GetAllNodesRange();
    const uint32_t m1 = static_cast<uint16_t>((F::RangeMin(area) + F::RangeMax(area)) / 2);
    const uint32_t m2 = static_cast<uint16_t>((F::RangeMin(all) + F::RangeMax(all)) / 2);
    // Prefers the middle of the area range, then the middle of all nodes, if it lies in the
    // building range. With a range of 100 to 140, middles of 80 and 120 give 120, and 80 and 90
    // give the lower end, 100. With 80 and 150, on opposite sides, the range's own middle of 120
    // remains.
    uint32_t height = (lo + hi) / 2;
    if (lo <= m1 && m1 <= hi) {
        height = m1;
    } else if (lo <= m2 && m2 <= hi) {
        height = m2;
    } else if (m1 < lo && m2 < lo) {
        height = lo;
    } else if (m1 > hi && m2 > hi) {
        height = hi;
    }
    // A platform near other buildings takes their ground's height.
    C2DVector reference;
    if (FindHeightReferenceBuilding(*this, position, reference)) {
        // A reference off the map gives -1, which is raised to 0 before the conversion to unsigned
        // would make it huge.
        height = static_cast<uint32_t>(std::max(GetHiResHeightAt(reference), 0));
    }
    // The neighbour's height is also held to the building range. The inner max keeps the bounds in
    // order, as std::clamp requires.
    return static_cast<int32_t>(std::clamp(height, lo, std::max(lo, hi)));
}

void CLandscape::SetWaterFrozen(bool frozen) {
    if (frozen == m_WaterFrozen) return;
    // The flag is kept even without terrain; RecomputeTerrainBlocking reads it when blocking is
    // computed later.
    m_WaterFrozen = frozen;
    if (!m_HiRes || !m_LowRes) return;
    // The bit changes stand between this call and FinishPathfindingUpdate, so pathfinding is
    // brought up to date once at the end. An early return between the two would leave the update
    // open.
    BeginPathfindingUpdate(false);
    CGridManipulator frozenBit = m_System->MakeManipulator(CellFrozen);
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = GetSizeX();
    int32_t y1 = GetSizeY();
    if (ClipToGrids(x0, y0, x1, y1)) {
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                if (!(GetGrid().GetCell(x, y) & (CellDeepWater | CellShallowWater))) continue;
                if (m_HiRes->GetFlags(x, y) & TerrainNodeNoWater) continue;
                const CTerrainCursorLowRes low = CTerrainCursorLowRes::FromHiRes(x, y);
                // Water that does not freeze has the bit cleared as well, so the one loop serves
                // both freezing and thawing.
                if (m_WaterFrozen && DoesWaterTypeFreeze(m_LowRes->GetWaterType(low.X, low.Y))) {
                    frozenBit.Set(x, y);
                } else {
                    frozenBit.Clear(x, y);
                }
            }
        }
    }
    FinishPathfindingUpdate();
}

void CLandscape::SetShallowWaterFlooded(bool flooded) {
    if (flooded == m_ShallowWaterFlooded) return;
    m_ShallowWaterFlooded = flooded;
    BeginPathfindingUpdate(false);
    CGridManipulator floodBit = m_System->MakeManipulator(CellAttributeB);
    // Runs over the whole blocking grid without clipping to the terrain, since nothing but grid
    // bits is read.
    const int32_t side = GetGrid().GetSide();
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            if (!(GetGrid().GetCell(x, y) & CellShallowWater)) continue;
            if (m_ShallowWaterFlooded) {
                floodBit.Set(x, y);
            } else {
                ClearAtAndNotify(x, y, floodBit);
            }
        }
    }
    FinishPathfindingUpdate();
}

// Sets bits and clears none, so a caller that wants outdated terrain bits gone must clear them
// first, as RebuildBlockingInRect does. The upper ends are exclusive. Step 2 must precede step 3,
// which turns locked marks into full blocking. Without node flags, step 3 still honours marks
// already in the grid.
void CLandscape::RecomputeTerrainBlocking(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool withNodeFlags) {
    if (!ClipToGrids(x0, y0, x1, y1)) return;
    const CGrid& grid = GetGrid();
    // 1. Terrain types.
    CGridManipulator landBlocked = m_System->MakeManipulator(CellBlocked);
    CGridManipulator fullyBlocked = m_System->MakeManipulator(CellFullyBlocked);
    CGridManipulator fertile = m_System->MakeManipulator(CellFertile);
    CGridManipulator semiFertile = m_System->MakeManipulator(CellSemiFertile);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const CTerrainCursorLowRes low = CTerrainCursorLowRes::FromHiRes(x, y);
            // The type belongs to the coarse cell, so neighbouring nodes under one cell get the
            // same type bits.
            const CTerrainTypeProps& props = GetTerrainTypeProps(m_LowRes->GetTerrainType(low.X, low.Y));
            if (props.LandBlocked) landBlocked.Set(x, y);
            if (props.Blocked) fullyBlocked.Set(x, y);
            if (props.Fertility == TerrainFertilityFertile) fertile.Set(x, y);
            if (props.Fertility == TerrainFertilitySemiFertile) semiFertile.Set(x, y);
        }
    }
    // 2. Node flags.
    if (withNodeFlags) {
        CGridManipulator locked = m_System->MakeManipulator(CellLockedNode);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                if (m_HiRes->GetFlags(x, y) & (TerrainNodeNoWater | TerrainNodeFixedHeight)) locked.Set(x, y);
            }
        }
    }
    // 3. Locked squares are fully blocked.
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            if (IsCellInsideLandscape(x, y) && (grid.GetCell(x, y) & CellLockedNode)) fullyBlocked.Set(x, y);
        }
    }
    // 4. Water: deep when more than the threshold above the ground, else
    // shallow when at least 6 of the 3 x 3 nodes around (each with its own
    // low-res cell) are within the threshold.
    const float threshold = GetWaterDepthBlockingThreshold();
    CGridManipulator deep = m_System->MakeManipulator(CellDeepWater);
    CGridManipulator shallow = m_System->MakeManipulator(CellShallowWater);
    CGridManipulator frozen = m_System->MakeManipulator(CellFrozen);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            const CTerrainCursorLowRes low = CTerrainCursorLowRes::FromHiRes(x, y);
            const int32_t h = m_HiRes->GetHeight(x, y);
            const int32_t w = static_cast<int32_t>(m_LowRes->GetWaterHeight(low.X, low.Y));
            // Water no higher than the ground does not show, and nodes flagged as having no water
            // stay dry whatever the levels.
            if (h >= w || (m_HiRes->GetFlags(x, y) & TerrainNodeNoWater)) continue;
            // With a threshold of 50 and water at 100, ground at 40 is deep because 100 > 90,
            // while ground at 60 goes on to the count of its neighbours. A depth of exactly the
            // threshold is not deep by itself.
            bool isDeep = static_cast<float>(w) > static_cast<float>(h) + threshold;
            if (!isDeep) {
                int32_t within = 0;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const CTerrainCursorLowRes around = CTerrainCursorLowRes::FromHiRes(x + dx, y + dy);
                        const float aroundWater = static_cast<float>(m_LowRes->GetWaterHeight(around.X, around.Y));
                        const float aroundHeight = static_cast<float>(m_HiRes->GetHeight(x + dx, y + dy));
                        if (aroundWater <= aroundHeight + threshold) ++within;
                    }
                }
                // The node itself is one of the nine and is within the threshold whenever this
                // point is reached, so five of its eight neighbours must be as well. This turns
                // narrow shallow strips beside deep water into deep water.
                isDeep = within < 6;
            }
            if (isDeep) {
                deep.Set(x, y);
            } else {
                shallow.Set(x, y);
            }
            if (m_WaterFrozen && DoesWaterTypeFreeze(m_LowRes->GetWaterType(low.X, low.Y))) frozen.Set(x, y);
        }
    }
}

// Opens a pathfinding update and leaves it open; the caller must finish it, as RebuildAll does
// once the entities are in.
void CLandscape::RecomputeAllTerrainBlocking() {
    BeginPathfindingUpdate(true);
    RecomputeTerrainBlocking(0, 0, GetSizeX() - 1, GetSizeY() - 1, true);
}

void CLandscape::RebuildAll() {
    RecomputeAllTerrainBlocking();
    // Entities follow the terrain pass, and the update is finished after both, so it covers
    // terrain and entity blocking together.
    if (ILandscapeHost* host = GetHost()) host->ForEachEntity([](ILandscapeEntity& e) { e.ApplyBlocking(); });
    FinishPathfindingUpdate();
}

void CLandscape::UpdateAroundPosition(const C2DVector& position, float entityMargin, float radius) {
    // Returns at once while entities are applying their blocking below, so a coarse cell change
    // signalled by one of them does not start a nested update.
    if (m_UpdateInProgress || !IsPositionInWorld(position)) return;
    const CGridPosition centre = WorldToGridPos(position);
    if (!IsInsideSquareGrid(centre.X, centre.Y)) return;
    // Radius in squares: 3000 units give 30.
    const int32_t r = WorldToGridCoord(radius, WorldToGridNearest);
    RecomputeTerrainBlocking(std::max(centre.X - r, 0), std::max(centre.Y - r, 0),
                             std::min(centre.X + r, GetSizeX() - 1), std::min(centre.Y + r, GetSizeY() - 1), false);
    ILandscapeHost* host = GetHost();
    if (host == nullptr) return;
    m_UpdateInProgress = true;
    host->ForEachEntityNear(position, radius, kBlockingEntitiesMask, [&](ILandscapeEntity& e) {
        const float distance = e.GetLandscapePosition().GetDistance(position);
        // Entities too far off to matter are left alone. With a blocked radius of 200 and a margin
        // of 100, one reapplies its blocking up to a distance of 600, provided the search radius
        // reaches it.
        if (e.GetBlockedAreaRadius() + entityMargin + 300.0f >= distance) e.ApplyBlocking();
    });
    m_UpdateInProgress = false;
}

// Takes a as the lower corner and b as the upper, exclusive one; in the other order the loops do
// nothing. The old bits must be cleared before RecomputeTerrainBlocking, which just adds, and
// entities come last.
void CLandscape::RebuildBlockingInRect(const CGridPosition& a, const CGridPosition& b) {
    CGridPosition lo = a;
    CGridPosition hi = b;
    m_System->ClampToGrid(lo.X, lo.Y);
    m_System->ClampToGrid(hi.X, hi.Y);
    CGridManipulator clear = m_System->MakeManipulator(kRebuildClearMask);
    for (int32_t y = lo.Y; y < hi.Y; ++y) {
        for (int32_t x = lo.X; x < hi.X; ++x) {
            // Squares that are not inner ones keep their bits.
            if (IsInnerGridCell(x, y)) clear.Clear(x, y);
        }
    }
    RecomputeTerrainBlocking(lo.X, lo.Y, hi.X, hi.Y, true);
    ILandscapeHost* host = GetHost();
    if (host == nullptr) return;
    // Regions are 32 squares wide. One more region is taken on each side, because an entity
    // standing outside the rectangle may block squares within it. Columns 70 to 100 lie in regions
    // 2 and 3, so regions 1 to 4 are visited, as far as the grid has them.
    const int32_t lastRegion = std::max(GetGrid().GetSide() - 1, 0) / 32;
    const int32_t rx0 = std::clamp(lo.X / 32 - 1, 0, lastRegion);
    const int32_t ry0 = std::clamp(lo.Y / 32 - 1, 0, lastRegion);
    const int32_t rx1 = std::clamp(hi.X / 32 + 1, 0, lastRegion);
    const int32_t ry1 = std::clamp(hi.Y / 32 + 1, 0, lastRegion);
    for (int32_t ry = ry0; ry <= ry1; ++ry) {
        for (int32_t rx = rx0; rx <= rx1; ++rx) {
            // Entities of a region all lift their blocking before the first applies it again, so
            // no lift can undo what a neighbour in the same region has just put down.
            host->ForEachEntityInRegion(rx, ry, kBlockingEntitiesMask, [](ILandscapeEntity& e) { e.LiftBlocking(); });
            host->ForEachEntityInRegion(rx, ry, kBlockingEntitiesMask, [](ILandscapeEntity& e) { e.ApplyBlocking(); });
        }
    }
}

void CLandscape::OnTerrainRegionChanged(int32_t regionX, int32_t regionY) {
    // Passed straight to the host; the blocking grid is not touched here.
    if (ILandscapeHost* host = GetHost()) host->OnTerrainRegionChanged(regionX, regionY);
}

void CLandscape::OnLowResChanged(const CTerrainCursorLowRes& cell, bool /*blocked*/) {
    // A coarse cell spans four nodes of 100 units, so cell (5, 2) stands for the world position
    // (2000, 800). Blocking is then renewed within 3000 units of it, whichever way the cell has
    // changed.
    UpdateAroundPosition(C2DVector(static_cast<float>(cell.X * 4) * 100.0f, static_cast<float>(cell.Y * 4) * 100.0f),
                         100.0f, 3000.0f);
}

}  // namespace EGL
