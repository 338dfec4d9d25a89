/*
 * Builds a real CLandscape on top of a fake host and lets tests change the map and observe what
 * the landscape does. The landscape asks the host for terrain, water, logic and entity properties
 * and reaches entities and roads through visitor callbacks; the host answers from plain public
 * members and logs region and mask arguments. A test changes terrain through HiRes and LowRes and
 * calls Rebuild to turn it into grid words, or writes words directly with Paint. The host must
 * outlive the landscape, which is given its address.
 */
#pragma once
// Fixtures of the landscape tests: a game-logic stand-in with a small type
// data set (terrain types plain, "LandBlocked", "Blocked", fertile and
// semi-fertile; water types, one of them freezing; the water threshold
// from a Logic.xml fragment), entities that record their blocking calls,
// roads, and a painter for blocking grids drawn as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EGameLogic/Areas/RectangleAreaDefinitionCache.h"
#include "EGameLogic/Core/TurnSource.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Landscape/LandscapeHost.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Props/WaterTypeProps.h"
#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/Testing/RecordingTiling.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EGLTest {

// Terrain types of the fixture.
enum : uint32_t {
    kPlainType = 1,  // new maps use type 1
    kLandBlockedType = 2,
    kBlockedType = 3,
    kFertileType = 4,
    kSemiFertileType = 5,
};
// Water types: 1 does not freeze, 2 does.
enum : uint32_t { kOpenWaterType = 1, kFreezingWaterType = 2 };

// Blocking calls are only logged: the grid is not touched, and m_Calls keeps their order, for
// example "ALA" for apply, lift, apply. The fields are public so that tests can move an entity or
// give it a target midway.
class CRecordingEntity final : public EGL::ILandscapeEntity {
public:
    CRecordingEntity(uint32_t id, EGL::C2DVector position, float radius, bool moving)
        : m_ID(id), m_Position(position), m_Radius(radius), m_Moving(moving) {}
    uint32_t GetEntityID() const override { return m_ID; }
    EGL::C2DVector GetLandscapePosition() const override { return m_Position; }
    // Without a target the entity counts as heading for the place where it stands.
    EGL::C2DVector GetLandscapeTargetPosition() const override { return m_HasTarget ? m_Target : m_Position; }
    bool IsMovingEntity() const override { return m_Moving; }
    float GetBlockedAreaRadius() const override { return m_Radius; }
    void ApplyBlocking() override { m_Calls += "A"; }
    void LiftBlocking() override { m_Calls += "L"; }

    uint32_t m_ID;
    EGL::C2DVector m_Position;
    float m_Radius;
    bool m_Moving;
    std::string m_Calls;
    EGL::C2DVector m_Target;
    bool m_HasTarget = false;
};

class CFakeLandscapeHost final : public EGL::ILandscapeHost, public EGL::ITurnSource {
public:
    CFakeLandscapeHost() {
        auto& terrain = m_Terrain.GetTerrainTypes();
        // The vector is indexed by type number, so 6 entries cover types 1 to 5 and entry 0.
        terrain.resize(6);
        for (auto& t : terrain) t.Fertility = EGL::TerrainFertilityBarren;
        terrain[kLandBlockedType].LandBlocked = true;
        terrain[kBlockedType].Blocked = true;
        terrain[kFertileType].Fertility = EGL::TerrainFertilityFertile;
        terrain[kSemiFertileType].Fertility = EGL::TerrainFertilitySemiFertile;
        auto& water = m_Water.GetWaterTypes();
        water.resize(3);
        water[0].Freezes = false;
        water[kOpenWaterType].Freezes = false;
        water[kFreezingWaterType].Freezes = true;
        // Loads m_Logic, which is null until then.
        SetWaterThreshold("10");
    }

    // Reads a Logic.xml fragment holding only the threshold (with the ID
    // managers Logic.xml refers to, made for the read when missing).
    void SetWaterThreshold(const std::string& value) { SetLogicValues({{"WaterDepthBlockingThreshold", value}}); }

    // The same with any fields of Logic.xml replaced.
    void SetLogicValues(const std::map<std::string, std::string>& values) {
        // Managers made here live until the function returns, so they exist for both the write and
        // the load; those found already are left alone.
        std::vector<std::unique_ptr<Tw::CIDManager>> owned;
        for (uint32_t key : {EGL::CLogicProperties::kEntityTypesKey, EGL::kGoodsIDManagerKey,
                             EGL::CLogicProperties::kEntityCategoriesKey, EGL::CLogicProperties::kUpgradeCategoriesKey,
                             EGL::CLogicProperties::kTaskListsKey, EGL::CLogicProperties::kAnimationsKey,
                             EGL::CLogicProperties::kNeedsKey}) {
            if (Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)) == nullptr) {
                owned.push_back(std::make_unique<Tw::CIDManager>(key, "LandscapeTest"));
            }
        }
        // A complete Logic.xml: the defaults as the XML writer writes them,
        // with the threshold replaced and the tax frequency (read only) added.
        EGL::CLogicProperties defaults;
        Tw::CMemoryStream written;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(
                Tw::CreateSerializationWriter(Tw::SerializationModeXml, &written, false));
            writer->BeginOfBlock("root", 1, defaults.GetSerializationVersion(), 0);
            defaults.Serialize(writer.get(), defaults.GetSerializationVersion());
            writer->EndOfBlock();
            writer->Finish();
        }
        std::string xml = Tw::Testing::StreamText(written);
        for (const auto& [name, value] : values) {
            const std::string open = "<" + name + ">";
            // The text from the end of the field's first opening tag up to the next tag is
            // replaced. A name that the writer did not write throws, so a misspelt field cannot
            // pass unnoticed.
            const size_t at = xml.find(open);
            if (at == std::string::npos) throw std::runtime_error("no field " + name);
            const size_t from = at + open.size();
            xml.replace(from, xml.find('<', from) - from, value);
        }
        xml.insert(xml.rfind("</root>"), "<TaxCollectionFrequencyInMinutes>1</TaxCollectionFrequencyInMinutes>");
        auto stream = Tw::Testing::StreamWith(xml);
        // The previous object is destroyed here, so a pointer taken from GetLogicProperties before
        // the call must not be used afterwards.
        m_Logic = std::make_unique<EGL::CLogicProperties>();
        Tw::LoadObjectFromStream(m_Logic.get(), *stream, "root");
    }

    const EGL::CTerrainProps* GetTerrainProps() const override { return &m_Terrain; }
    const EGL::CWaterProps* GetWaterProps() const override { return &m_Water; }
    const EGL::CLogicProperties* GetLogicProperties() const override { return m_Logic.get(); }
    const EGL::CEntityProps* GetEntityProps(uint32_t type) const override {
        // Types that a test has not registered answer null, which is how CanPlaceEntityType is
        // tested with an unknown type.
        auto it = m_EntityProps.find(type);
        return it != m_EntityProps.end() ? it->second.get() : nullptr;
    }
    void OnTerrainRegionChanged(int32_t regionX, int32_t regionY) override {
        m_RegionChanges.push_back(std::to_string(regionX) + "," + std::to_string(regionY));
    }
    void ForEachEntity(const EntityVisitor& visit) override {
        for (auto& e : m_Entities) visit(*e);
    }
    void ForEachEntityInRegion(int32_t rx, int32_t ry, uint32_t mask, const EntityVisitor& visit) override {
        // Each visit is logged even when the region holds no entity; the mask is logged but does
        // not filter.
        m_RegionVisits.push_back(std::to_string(rx) + "," + std::to_string(ry) + "/" + std::to_string(mask));
        for (auto& e : m_Entities) {
            // A region is 3200 units wide, 32 squares of 100: an entity at 5000 is in region 1.
            // The cast truncates toward zero, so -100 would fall into region 0.
            if (static_cast<int32_t>(e->m_Position.X / 3200.0f) == rx &&
                static_cast<int32_t>(e->m_Position.Y / 3200.0f) == ry) {
                visit(*e);
            }
        }
    }
    void ForEachEntityNear(const EGL::C2DVector& position, float radius, uint32_t mask,
                           const EntityVisitor& visit) override {
        m_NearMasks.push_back(mask);
        for (auto& e : m_Entities) {
            // The radius is inclusive and measured to the entity's position, not to the edge of
            // its blocked area; a negative radius visits nobody.
            if (e->m_Position.GetDistance(position) <= radius) visit(*e);
        }
    }
    void ForEachRoadInRegions(const EGL::C2DVector&, const EGL::C2DVector&,
                              const std::function<void(const EGL::SRoadArea&)>& visit) override {
        // The corners are ignored: every road is handed out whatever region is asked for.
        for (const auto& road : m_Roads) visit(road);
    }
    uint32_t GetCurrentTurn() const override { return 0; }

    CRecordingEntity& AddEntity(uint32_t id, EGL::C2DVector position, float radius = 0.0f, bool moving = false) {
        // Entities are held by pointer, so the returned reference stays valid when later ones make
        // the vector grow.
        m_Entities.push_back(std::make_unique<CRecordingEntity>(id, position, radius, moving));
        return *m_Entities.back();
    }

    EGL::CTerrainProps m_Terrain;
    EGL::CWaterProps m_Water;
    std::unique_ptr<EGL::CLogicProperties> m_Logic;
    std::map<uint32_t, std::unique_ptr<EGL::CEntityProps>> m_EntityProps;
    std::vector<std::unique_ptr<CRecordingEntity>> m_Entities;
    std::vector<EGL::SRoadArea> m_Roads;
    std::vector<std::string> m_RegionChanges;
    std::vector<std::string> m_RegionVisits;
    std::vector<uint32_t> m_NearMasks;
};

// A 64 x 64 map (blocking grid side 64) with its terrain blocking computed,
// recording tilings and a rectangle cache installed.
class CLandscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_PreviousCache = EGL::SetRectangleAreaDefinitionCache(&m_Cache);
        MakeLandscape(64);
    }
    void TearDown() override {
        // The landscape goes first, while the cache it was built with is still installed.
        m_Landscape.reset();
        EGL::SetRectangleAreaDefinitionCache(m_PreviousCache);
    }
    void MakeLandscape(int32_t size) {
        // The old landscape goes first: its destruction sets the global landscape size to -1,
        // which would spoil the size if the new one had been made before it.
        m_Landscape.reset();
        m_Landscape = std::make_unique<EGL::CLandscape>(&m_Host, size, size);
        Rebuild();
    }
    void Rebuild() {
        // The terrain bits have to be in the grid before the pathfinding update is finished. Bits
        // are only added, so a test that needs them gone makes a new map or writes the words
        // itself.
        m_Landscape->RecomputeAllTerrainBlocking();
        m_Landscape->FinishPathfindingUpdate();
    }
    EGL::CTerrainHiRes& HiRes() { return *m_Landscape->GetTerrainHiRes(); }
    EGL::CTerrainLowRes& LowRes() { return *m_Landscape->GetTerrainLowRes(); }
    uint32_t Word(int32_t x, int32_t y) const { return m_Landscape->GetGrid().GetCell(x, y); }
    // Paints words from text rows starting at (x0, y0), row by row: '.' 0,
    // '#' blocked, 'r' removable, 'f' fully blocked, '~' deep water, 's'
    // shallow water, 'b' bridge over deep water, 'B' build-blocked, 'R'
    // repelling; other characters leave the word.
    void Paint(int32_t x0, int32_t y0, const std::vector<std::string>& rows) {
        using namespace EPath;
        auto& grid = m_Landscape->GetPathfindingSystem().GetGrid();
        for (size_t j = 0; j < rows.size(); ++j) {
            for (size_t i = 0; i < rows[j].size(); ++i) {
                static const std::map<char, uint32_t> words = {
                    {'.', 0},          {'#', CellBlocked},           {'r', CellRemovable},
                    {'f', CellFullyBlocked}, {'~', CellDeepWater},   {'s', CellShallowWater},
                    {'b', CellBridge | CellDeepWater}, {'B', CellBuildBlocked}, {'R', CellRepelling}};
                auto it = words.find(rows[j][i]);
                if (it != words.end()) {
                    // Replaces the whole word, so fertility or water bits from an earlier Rebuild
                    // are lost even for '.'. Coordinates are not checked here.
                    grid.SetCellRaw(x0 + static_cast<int32_t>(i), y0 + static_cast<int32_t>(j), it->second);
                }
            }
        }
        // The tilings are not renewed, so a test that asks for sectors has to rebuild the
        // pathfinding system afterwards.
        m_Landscape->GetPathfindingSystem().GetMaxUnitSizes().RebuildFrom(grid);
    }

    EPathTest::CRecordingTilingScope m_Tilings;
    CFakeLandscapeHost m_Host;
    // Made from m_Host and therefore declared after it; members are destroyed in reverse order.
    EGL::CRectangleAreaDefinitionCache m_Cache{m_Host};
    EGL::CRectangleAreaDefinitionCache* m_PreviousCache = nullptr;
    std::unique_ptr<EGL::CLandscape> m_Landscape;
};

}  // namespace EGLTest
