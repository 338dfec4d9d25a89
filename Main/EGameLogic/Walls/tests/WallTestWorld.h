#pragma once
// The mini world of the wall tests: the logic test world with wall turret,
// segment, gate, rubble and end-piece types read from their XML form, a
// wall manager, a landscape whose squares carry water or terrain marks, and
// the effects the walls create counted.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Props/LogicProperties.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/Testing/GoodStockFake.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Walls/WallConstructionSites.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallManager.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "EGameLogic/Walls/WallProps.h"
#include "EGameLogic/Walls/WallTurret.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace WallTest {

using namespace EGL;

enum EWallType : uint32_t {
    TypeTurretA = 20,   // ReplacementPriority 1, end pieces, collapse effect
    TypeTurretB,        // ReplacementPriority 5
    TypeSegment,        // turret A, three soldier slots, rubble
    TypeGate,           // turrets A and B
    TypeRubble,         // the rubble of a segment
    TypeEndWater,       // end piece against water
    TypeEndTerrain,     // end piece against blocked terrain
    TypePlainSegment,   // no rubble, not mountable, accepts turret B
    TypeLastWall
};

class CWallLandscape : public LogicTest::CLandscapeFake {
public:
    bool GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const override {
        const auto found = Words.find({column, row});
        word = found != Words.end() ? found->second : 0;
        return true;
    }
    // Squares listed here have no player sector; units without one are
    // moved to FreePosition when it is set.
    int32_t GetPlayerSectorAt(int32_t player, int32_t type, int32_t column, int32_t row, int32_t size) const override {
        if (NoSector.count({column, row}) != 0) return 0;
        return LogicTest::CLandscapeFake::GetPlayerSectorAt(player, type, column, row, size);
    }
    bool FindNearestFreePosition(const C2DVector& target, int32_t, int32_t, int32_t, float,
                                 C2DVector& found) const override {
        found = TargetIsFree ? target : FreePosition;
        return HasFreePosition || TargetIsFree;
    }

    // An entity's own rectangles blocked and freed, as "block x: x1..x2"
    // (the pivot's x and each rectangle's x range).
    void BlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float) override {
        Record("block", pivot, areas);
    }
    void UnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float) override {
        Record("unblock", pivot, areas);
    }
    void BuildBlockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float) override {
        Record("build block", pivot, areas);
    }
    void BuildUnblockAreaList(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float) override {
        Record("build unblock", pivot, areas);
    }
    void Record(const char* what, const C2DVector& pivot, const std::vector<CBlockingRect>& areas) {
        std::string call = std::string(what) + " " + std::to_string(static_cast<int>(pivot.X)) + ":";
        for (const CBlockingRect& area : areas) {
            call += " " + std::to_string(static_cast<int>(area.Blocked1.X)) + ".." +
                    std::to_string(static_cast<int>(area.Blocked2.X));
        }
        AreaCalls.push_back(call);
    }

    std::vector<std::string> AreaCalls;
    std::map<std::pair<int32_t, int32_t>, uint32_t> Words;
    std::set<std::pair<int32_t, int32_t>> NoSector;
    C2DVector FreePosition;
    bool HasFreePosition = false;
    bool TargetIsFree = false;  // every position is free where it is
};

class CCountingTurn : public LogicTest::CTestTurn {
public:
    uint32_t CreateEffect(uint32_t type, const C2DVector& position, int32_t player) override {
        Effects.push_back(type);
        return LogicTest::CTestTurn::CreateEffect(type, position, player);
    }
    std::vector<uint32_t> Effects;
};

// Player 1 with a storehouse whose out-stock is the test's.
class CStockServices final : public IPlayerServices {
public:
    static constexpr uint32_t kStorehouse = 0x7FFF0100u;
    CStockServices() {
        Players.AddPlayer(1);
        Players.CreatePlayerStatus(1);
    }
    CPlayerManager* GetPlayerManager() const override { return &Players; }
    uint32_t GetStoreHouseID(int32_t player) const override { return player == 1 ? kStorehouse : 0; }
    IGoodStock* GetOutStock(uint32_t building) const override { return building == kStorehouse ? &Stock : nullptr; }

    mutable CPlayerManager Players;
    mutable LogicTest::CGoodStockFake Stock;
};

// Reads an object's block from XML text.
template <class T>
void ReadXml(T& object, const std::string& xml) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n" + xml + "</root>\n";
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    if constexpr (std::is_same_v<T, CWallManager>) {
        object.Serialize(reader.get());
    } else {
        object.Serialize(reader.get(), 1);
    }
    reader->EndOfBlock();
}

template <class T>
std::string WriteXml(T& object) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        if constexpr (std::is_same_v<T, CWallManager>) {
            object.Serialize(writer.get());
        } else {
            object.Serialize(writer.get(), 1);
        }
        writer->EndOfBlock();
    }
    std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    const size_t at = text.find("<root");
    const size_t open = text.find('>', at);
    const size_t close = text.rfind("</root>");
    return text.substr(open + 1, close - open - 1);
}

class CWallWorld : public LogicTest::CLogicWorld {
protected:
    static const char* const kSegmentXml;
    static const char* const kTurretXml;
    static const char* const kGateXml;

    void SetUp() override;
    void TearDown() override;

    template <class TProps>
    TProps& AddType(uint32_t type, const std::string& name, const std::string& xml) {
        auto props = std::make_unique<TProps>();
        ReadXml(*props, xml);
        return static_cast<TProps&>(Register(type, name, std::move(props)));
    }
    CEntityProps& Register(uint32_t type, const std::string& name, std::unique_ptr<CEntityProps> props);

    CWallTurret* Turret(C2DVector position, uint32_t type = TypeTurretA, uint32_t flags = 0);
    // A finished segment between two turrets, linked to them.
    CWallSegmentBase* Segment(CWallTurret* first, CWallTurret* second, uint32_t type = TypeSegment);
    // Every segment's turrets exist and list it; every turret's segments
    // exist and name it; the manager's sets hold exactly the live pieces.
    void ExpectLinksConsistent();
    uint32_t CountEntitiesOfType(uint32_t type) const;
    // Player 1's goods (a storehouse stock reached through the player
    // services) and the wall and gate construction-site types the segment
    // and gate types name.
    static constexpr uint32_t kSiteType = TypeLastWall;
    static constexpr uint32_t kGateSiteType = TypeLastWall + 1;
    void InstallEconomy();
    // A storehouse type of the class and the worker type that builds and
    // knocks down the segments.
    static constexpr uint32_t kStoreType = TypeLastWall + 2;
    static constexpr uint32_t kWorkerType = TypeLastWall + 3;
    void AddStoreAndWorkerTypes(uint32_t storeClass);
    uint32_t& Stone();
    std::vector<CWallConstructionSiteBase*> Sites() const;
    CWallSegmentBaseProps& SegmentProps(uint32_t type) {
        return *static_cast<CWallSegmentBaseProps*>(m_Props[type].get());
    }

    std::unique_ptr<CWallManager> m_Walls;
    CWallLandscape m_WallLandscape;
    CCountingTurn m_CountingTurn;
    CLogicProperties m_Rules;
    SLogicPointers m_SavedPointers;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
    std::unique_ptr<CStockServices> m_Economy;
    IPlayerServices* m_PreviousServices = nullptr;
};

}  // namespace WallTest
