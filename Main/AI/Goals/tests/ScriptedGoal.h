#pragma once
// A goal whose answers a test sets: the status of DoActivate, the statuses
// of successive DoProcess calls (the last repeats), the answer of
// DoSubGoalFinished and an optional action there.  Every call is written to
// a shared log as "<call>:<name>", so a test can see what ran in which order,
// and the number of live scripted goals shows what was deleted.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AI/Goals/Goal.h"
#include "AI/Goals/GoalBatch.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI::Testing {

struct SGoalLog {
    std::vector<std::string> Calls;
    int32_t Live = 0;
    static SGoalLog& Get() {
        static SGoalLog log;
        return log;
    }
    static std::vector<std::string> Take() {
        std::vector<std::string> calls = std::move(Get().Calls);
        Get().Calls.clear();
        return calls;
    }
};

class CScriptedGoal : public CGoal {
public:
    static constexpr uint32_t kClassId = 0x5C41D001;
    explicit CScriptedGoal(std::string name = "g", int32_t activate = GOAL_STATUS_ACTIVE,
                           std::vector<int32_t> process = {GOAL_STATUS_ACTIVE}, int32_t owner = 1)
        : CGoal(owner), Name(std::move(name)), ActivateResult(activate), ProcessResults(std::move(process)) {
        ++SGoalLog::Get().Live;
    }
    ~CScriptedGoal() override { --SGoalLog::Get().Live; }
    uint32_t GetClassIdentifier() const override { return kClassId; }

    int32_t DoActivate() override {
        Log("A");
        return ActivateResult;
    }
    int32_t DoProcess(int32_t /*turn*/) override {
        Log("P");
        const int32_t result = ProcessResults[std::min(m_NextProcess, ProcessResults.size() - 1)];
        ++m_NextProcess;
        return result;
    }
    void DoTerminate() override { Log("T"); }
    int32_t DoSubGoalFinished(int32_t status) override {
        Log("F" + std::to_string(status));
        if (OnFinished) OnFinished(*this);
        return FinishedResult >= 0 ? FinishedResult : CGoal::DoSubGoalFinished(status);
    }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override {
        CGoal::Serialize(serializer, version);
        Tw::CStr name(Name.c_str());
        serializer->SerializeStr(name, "Name", 0);
        Name = name.c_str();
    }
    void Log(const std::string& call) { SGoalLog::Get().Calls.push_back(call + ":" + Name); }

    std::string Name;
    int32_t ActivateResult;
    std::vector<int32_t> ProcessResults;
    int32_t FinishedResult = -1;  // -1: the base answer
    std::function<void(CScriptedGoal&)> OnFinished;

private:
    size_t m_NextProcess = 0;
};

// A batch whose pending goals are added by the test.
class CScriptedBatch : public CGoalBatch {
public:
    static constexpr uint32_t kClassId = 0x5C41D002;
    explicit CScriptedBatch(int32_t owner = 1) : CGoalBatch(owner) {}
    uint32_t GetClassIdentifier() const override { return kClassId; }
};

}  // namespace EAI::Testing
