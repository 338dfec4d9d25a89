#pragma once
// A running game logic over the whole sample data on a new, flat map: the
// type data is read once for the test program, each test gets a logic of
// its own, makes entities of the sample types by name and runs turns.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/GoodAmounts.h"

namespace EGL {
class CGameLogic;
}
namespace EScr {
class CLuaState;
}

namespace GGlue::SampleData {

class CSampleLogicWorld : public ::testing::Test {
public:
    CSampleLogicWorld();
    ~CSampleLogicWorld() override;
    // The number of an entity type of the sample data (0 when unknown).
    static uint32_t TypeOf(const char* name);

protected:
    // A folder whose files stand in front of the sample data's (none by
    // default), mounted before the type data is read.
    virtual std::string Overlay() { return {}; }
    // Whether the logic gets one Lua state for both of its script states
    // (as the editor gives it), into which its scripting object registers
    // the script tables.
    virtual bool WithScriptState() const { return false; }
    // The side of the new map in squares.
    virtual int32_t MapSide() const { return kMapSide; }
    // Whether the logic runs with the first add-on's data (its logic
    // constants, e.g. the cisterns' capacities).
    virtual bool WithAddOn() const { return false; }
    void SetUp() override;
    void TearDown() override;

    EGL::CGameLogic& Logic() { return *m_Logic; }
    // The logic's Lua state (null without one).
    EScr::CLuaState* Lua() const { return m_Lua; }
    // An entity of the sample type at the position for the player, made as
    // the map load makes it; 0 when none was made.
    uint32_t Make(const char* type, float x, float y, int32_t player = 1);
    // A worker of the sample type made at the position, put to work at the
    // building and sent to his framework; 0 when either is missing.
    uint32_t MakeWorkerOf(uint32_t building, const char* type, float x, float y);
    // A storehouse holding the goods in its out-stock (0 when it cannot be
    // made or a good does not fit).
    uint32_t MakeStoreHouseWith(float x, float y, std::initializer_list<EGL::CGoodAmount> goods);
    // The live entity of an ID (null when gone or being removed).
    static EGL::CEntity* Entity(uint32_t id);
    // The live entities of a sample type, in slot order.
    static std::vector<uint32_t> AllOf(const char* type);
    // The number of live effects of a sample effect type.
    static int LiveEffects(const char* type);
    template <class T>
    static T* EntityAs(uint32_t id) {
        return dynamic_cast<T*>(Entity(id));
    }
    // The behaviour of a live entity (null when either is missing).
    template <class T>
    static T* BehaviorOf(uint32_t id) {
        EGL::CEntity* entity = Entity(id);
        return entity != nullptr ? entity->GetBehavior<T>() : nullptr;
    }
    void Turns(int32_t count);
    // Runs turns until the condition holds (true) or the turns are used up.
    template <class TCondition>
    bool RunUntil(int32_t turns, TCondition condition) {
        for (int32_t i = 0; i < turns; ++i) {
            if (condition()) return true;
            Turns(1);
        }
        return condition();
    }
    // Makes the two players hostile to each other (fails the test when the
    // logic has no player manager).
    void MakeHostile(int32_t first, int32_t second);
    // The logic's state written into a snapshot and read back into a new
    // logic, which takes the old one's place.
    void Reload();
    // The logic's state written into a snapshot file of the given name in
    // the test's temporary folder (the caller removes it); empty on failure.
    std::string WriteSnapshot(const char* name);
    // A new logic read from a snapshot takes the old one's place; the
    // callback runs after the old logic is gone and before the new one is made.
    void Restore(const std::string& snapshot, const std::function<void()>& betweenLogics = {});
    // The log written since the last call.
    std::string TakeLog();
    // The saved states of two runs of the same turns, compared byte for byte.
    static void ExpectSameSnapshots(const std::string& first, const std::string& second);
    static void RemoveSnapshots(std::initializer_list<std::string> paths);
    // Some of the units are dead or gone, and none of those is left in a
    // square of the occupation grid, in a living entity's attachments or in
    // a meta-formation's members.
    static void ExpectNoDeadUnitLeft(const std::vector<uint32_t>& units);
    // How a fight left each unit: health and whole-unit position (all 0 for
    // a unit that is gone), for comparing runs.
    struct SUnitState {
        int32_t Health = 0;
        int32_t X = 0;
        int32_t Y = 0;
        bool operator==(const SUnitState&) const = default;
    };
    static std::map<uint32_t, SUnitState> Outcome(const std::vector<uint32_t>& units);

    // The side of the map in squares unless MapSide says otherwise.
    static constexpr int32_t kMapSide = 97;

private:
    struct STypeData;
    std::unique_ptr<STypeData> m_TypeData;
    EGL::CGameLogic* m_Logic = nullptr;
    EScr::CLuaState* m_Lua = nullptr;
    std::string m_LogPath;
};

}  // namespace GGlue::SampleData
