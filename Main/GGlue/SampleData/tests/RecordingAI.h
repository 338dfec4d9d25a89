#pragma once
// An AI listener for the sample-data tests: while it lives it stands in
// for the logic's AI and writes down what the logic tells it of guards,
// crews, battalions leaving buildings and siege towers, battalions entering
// a city and deleted leaders.

#include <cstdint>
#include <string>
#include <vector>

#include "EGameLogic/Entities/Services/AIInterface.h"
#include "EGameLogic/Entities/Services/EntityServices.h"

namespace GGlue::SampleData {

class CSampleAIRecorder final : public EGL::IAIInterface {
public:
    CSampleAIRecorder() {
        EGL::SEntityServices services = EGL::GetEntityServices();
        m_Before = services.AI;
        services.AI = this;
        EGL::SetEntityServices(services);
    }
    ~CSampleAIRecorder() override {
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.AI = m_Before;
        EGL::SetEntityServices(services);
    }
    CSampleAIRecorder(const CSampleAIRecorder&) = delete;
    CSampleAIRecorder& operator=(const CSampleAIRecorder&) = delete;

    void OnGuardStarted(int32_t player, uint32_t guarded, uint32_t leader) override {
        Told.push_back("guard " + std::to_string(player) + " " + std::to_string(guarded) + " " +
                       std::to_string(leader));
    }
    void OnUnitAttachedToWarMachine(uint32_t leader, int32_t player) override {
        Told.push_back("crew " + std::to_string(leader) + " " + std::to_string(player));
    }
    void OnUnitLeftBuilding(uint32_t leader, int32_t player) override {
        Told.push_back("left " + std::to_string(leader) + " " + std::to_string(player));
    }
    void OnLeaderDeleted(uint32_t leader) override { Told.push_back("leader deleted " + std::to_string(leader)); }
    void OnUnitLeftSiegeTower(uint32_t leader, uint32_t wallLeader) override {
        Told.push_back("left tower " + std::to_string(leader) + " " + std::to_string(wallLeader));
    }
    void OnUnitEnteredCity(uint32_t leader) override { Told.push_back("entered city " + std::to_string(leader)); }

    std::vector<std::string> Told;

private:
    EGL::IAIInterface* m_Before = nullptr;
};

}  // namespace GGlue::SampleData
