#pragma once
// The players' entity lists of the test worlds: every entity added is listed
// under its player and type, in the order added.

#include <cstdint>
#include <map>
#include <vector>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/Services/PlayersForEntities.h"

namespace LogicTest {

class CEntityListsFake : public EGL::IPlayersForEntities {
public:
    void AddEntity(EGL::CEntity& e) override { Lists[e.PlayerID][e.EntityType].push_back(e.GetID()); }
    void RemoveEntity(EGL::CEntity& e) override {
        auto& list = Lists[e.PlayerID][e.EntityType];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == e.GetID()) {
                list.erase(it);
                return;
            }
        }
    }
    void MoveEntity(EGL::CEntity&, int32_t, int32_t) override {}
    const std::vector<uint32_t>* GetEntitiesOfType(int32_t player, uint32_t type) const override {
        auto p = Lists.find(player);
        if (p == Lists.end()) return nullptr;
        auto t = p->second.find(type);
        return t != p->second.end() ? &t->second : nullptr;
    }

    std::map<int32_t, std::map<uint32_t, std::vector<uint32_t>>> Lists;
};

}  // namespace LogicTest
