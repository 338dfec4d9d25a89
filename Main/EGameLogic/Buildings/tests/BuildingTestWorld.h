#pragma once
// The mini world of the building tests: the logic test world with building
// types read from their XML form, a landscape stand-in that records the
// blocking it is asked for and answers free squares, the real territory
// manager, a task-list manager, and the script callbacks recorded.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EGameLogic/Buildings/Building.h"
#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Entities/tests/EntityTestWorld.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace BuildingTest {

using namespace EGL;

class CRecordingLandscape : public LogicTest::CLandscapeFake {
public:
    static constexpr float kWidth = 25600.0f;

    void BlockEntityTypeArea(uint32_t type, const C2DVector&, float) override { Calls.push_back("block " + std::to_string(type)); }
    void UnblockEntityTypeArea(uint32_t type, const C2DVector&, float) override {
        Calls.push_back("unblock " + std::to_string(type));
    }
    void BlockBuildBlockingAreas(uint32_t type, const C2DVector&, float) override {
        Calls.push_back("build-block " + std::to_string(type));
    }
    void UnblockBuildBlockingAreas(uint32_t type, const C2DVector&, float) override {
        Calls.push_back("build-unblock " + std::to_string(type));
    }
    bool IsSquareBlocked(int32_t column, int32_t row) const override {
        return column < 0 || row < 0 || column >= 256 || row >= 256 || Blocked.count({column, row}) != 0;
    }
    // The centre of the nearest free square, ring by ring.
    bool FindNearestFreePosition(const C2DVector& target, int32_t, int32_t, int32_t, float maxDistance,
                                 C2DVector& found) const override {
        return Nearest(target, maxDistance, found);
    }
    bool FindNearestUnblockedPosition(const C2DVector& position, float maxDistance, C2DVector& found) const override {
        if (!IsSquareBlocked(Square(position.X), Square(position.Y))) {
            found = position;
            return true;
        }
        return Nearest(position, maxDistance, found);
    }
    // Blocked squares carry 0x100, others the build-blocked mark 0x400
    // unless Words says otherwise.
    bool GetBlockingWord(int32_t column, int32_t row, uint32_t& word) const override {
        if (column < 0 || row < 0 || column >= 256 || row >= 256) return false;
        const auto found = Words.find({column, row});
        word = found != Words.end() ? found->second : Blocked.count({column, row}) != 0 ? 0x100u : 0x400u;
        return true;
    }
    C2DVector FindFreePositionNear(const C2DVector& position, uint32_t, float radius) const override {
        return position + C2DVector(radius, -radius);
    }
    void SetRepellingAreas(const C2DVector& pivot, const std::vector<CBlockingRect>& areas, float) override {
        Calls.push_back("repel");
        Repelled = areas;
        RepelledPivot = pivot;
    }
    void ClearRepellingAreas(const C2DVector&, const std::vector<CBlockingRect>&, float) override {
        Calls.push_back("unrepel");
    }
    bool IsSquareRepelling(int32_t column, int32_t row) const override { return Repelling.count({column, row}) != 0; }
    // Off repelling ground: the radius to the east.
    C2DVector FindNonRepellingPositionNear(const C2DVector& position, uint32_t, float radius) const override {
        return position + C2DVector(radius, 0);
    }
    float GetMapWidth() const override { return kWidth; }
    bool IsInsideMap(const C2DVector& p) const override { return p.X >= 0 && p.Y >= 0 && p.X < kWidth && p.Y < kWidth; }

    static int32_t Square(float v) { return static_cast<int32_t>(std::floor(v / 100.0f)); }
    int32_t Count(const std::string& call) const {
        int32_t n = 0;
        for (const std::string& c : Calls) n += c == call ? 1 : 0;
        return n;
    }

    std::set<std::pair<int32_t, int32_t>> Blocked;
    std::set<std::pair<int32_t, int32_t>> Repelling;
    std::map<std::pair<int32_t, int32_t>, uint32_t> Words;
    std::vector<std::string> Calls;
    std::vector<CBlockingRect> Repelled;
    C2DVector RepelledPivot;

private:
    bool Nearest(const C2DVector& p, float maxDistance, C2DVector& found) const {
        const int32_t column = Square(p.X);
        const int32_t row = Square(p.Y);
        const int32_t rings = static_cast<int32_t>(maxDistance / 100.0f);
        for (int32_t ring = 0; ring <= rings; ++ring) {
            for (int32_t dy = -ring; dy <= ring; ++dy) {
                for (int32_t dx = -ring; dx <= ring; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring || IsSquareBlocked(column + dx, row + dy)) continue;
                    found = C2DVector(static_cast<float>(column + dx) * 100.0f + 50.0f,
                                      static_cast<float>(row + dy) * 100.0f + 50.0f);
                    return true;
                }
            }
        }
        return false;
    }
};

class CRecordingTurn : public LogicTest::CTestTurn {
public:
    void CallScriptCallback(const char* name, int32_t count, int32_t a, int32_t b, int32_t c, bool deferred) override {
        std::string text = std::string(deferred ? "queued " : "") + name + "(" + std::to_string(a);
        if (count > 1) text += "," + std::to_string(b);
        if (count > 2) text += "," + std::to_string(c);
        Callbacks.push_back(text + ")");
    }
    void CallScriptCallback4(const char* name, int32_t a, int32_t b, int32_t c, int32_t d, bool deferred) override {
        Callbacks.push_back(std::string(deferred ? "queued " : "") + name + "(" + std::to_string(a) + "," +
                            std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ")");
    }
    int32_t Count(const std::string& call) const {
        int32_t n = 0;
        for (const std::string& c : Callbacks) n += c == call ? 1 : 0;
        return n;
    }
    int32_t GetPrecipitation() const override { return Precipitation; }
    const CWeather* GetActiveWeather() const override { return Weather; }
    std::vector<std::string> Callbacks;
    int32_t Precipitation = 0;
    const CWeather* Weather = nullptr;
};

// Records the ids of the events an entity receives.
class CEventRecorder : public IEventHandler {
public:
    explicit CEventRecorder(std::vector<uint32_t>& events) : m_Events(events) {}
    void Handle(Tw::CEvent& event) override { m_Events.push_back(event.GetEventId()); }

private:
    std::vector<uint32_t>& m_Events;
};

// Type numbers added to the logic test world's types.
enum EBuildingType : uint32_t {
    TypeHouse = 20,    // two workers, builder slots, work task lists 101 and 102
    TypeClaimer,       // acquires the territory it stands in
    TypeRemover,       // may remove entities
    TypeOnBase,        // stands on a building base and hides it
    TypeBase,          // the building base
    TypeDoodad,        // removable blocking, deleted when built on
    TypeFirmDoodad,    // blocking that stays
    TypeShed,          // a house whose workers the tests take away
    TypeLastBuilding
};

class CBuildingWorld : public LogicTest::CLogicWorld {
protected:
    static const char* const kHouseXml;

    void SetUp() override;
    void TearDown() override;

    // Reads a building type from the text of its `Logic` block.
    CBuildingProps& AddBuildingType(uint32_t type, const std::string& name, const std::string& xml);
    CEntityProps& AddEntityType(uint32_t type, const std::string& name, uint32_t accessCategory);

    // A new building of a type, made as the logic makes it.
    CBuilding* Build(uint32_t type, C2DVector position = C2DVector(5000, 5000), int32_t player = 1,
                     uint32_t creatorFlags = 0);
    // A settler that records the events it receives.
    CEntity* Settler(C2DVector position = C2DVector(4000, 4000));
    std::vector<uint32_t>& EventsOf(const CEntity* entity) { return m_Events[entity->GetID()]; }
    CBuildingProps& Props(uint32_t type) { return *static_cast<CBuildingProps*>(m_Props[type].get()); }

    CRecordingLandscape m_Recorder;
    CRecordingTurn m_Calls;
    CTerritoryManager m_Territories;
    EntityTest::CTestTaskLists m_TaskLists;
    std::map<uint32_t, std::vector<uint32_t>> m_Events;
    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
};

}  // namespace BuildingTest
