#pragma once
// A stock of goods for tests: any amount of any good, counted in a map the
// test reads and sets.

#include <cstdint>
#include <map>

#include "EGameLogic/Players/PlayerServices.h"

namespace LogicTest {

class CGoodStockFake final : public EGL::IGoodStock {
public:
    bool HasAvailableAmount(uint32_t good, uint32_t amount) const override {
        const auto found = Amounts.find(good);
        return found != Amounts.end() && found->second >= amount;
    }
    void RemoveAmount(uint32_t good, uint32_t amount) override { Amounts[good] -= amount; }
    void AddAmount(uint32_t good, uint32_t amount) override { Amounts[good] += amount; }
    bool CanStoreAmount(uint32_t, uint32_t) const override { return true; }
    std::map<uint32_t, uint32_t> Amounts;
};

}  // namespace LogicTest
