// The map loader's world over the process-wide game logic.

#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/MapLoader/LoaderWorld.h"
#include "EGameLogic/Territory/TerritoryManager.h"

namespace EGL {
namespace {

// Holds no state: each method asks CGameLogic::Get() anew, so the game logic may come and go
// between calls. Without one the answers are 0, null or false, and the setters do nothing.
class CGameLogicLoaderWorld final : public IMapLoaderWorld {
public:
    uint32_t CreateEntity(const CEntityCreator& creator) override {
        CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? logic->CreateEntity(creator, false) : 0;
    }
    const CEntitiesProps* GetEntitiesProps() const override {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? logic->GetInitRecord().EntitiesProps : nullptr;
    }
    bool IsFoWActive() const override {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr && logic->IsFoWActive;
    }
    void SetFoWActive(bool active) override {
        if (CGameLogic* logic = CGameLogic::Get()) logic->IsFoWActive = active;
    }
    // The cast gives null both for a missing wall manager and for one that does not implement the
    // builder interface, so callers have to test the result.
    IMapWallBuilder* GetWallBuilder() override {
        const CGameLogic* logic = CGameLogic::Get();
        return logic != nullptr ? dynamic_cast<IMapWallBuilder*>(logic->GetWallManager()) : nullptr;
    }
    IMapRoadBuilder* GetRoadBuilder() override {
        return CGameLogic::Get() != nullptr ? dynamic_cast<IMapRoadBuilder*>(GetLogicPointers().RoadManager)
                                            : nullptr;
    }
    // Without territories nothing is read or written; opening and closing the block is up to the
    // caller.
    void SerializeTerritories(Tw::ISerializer* serializer) override {
        const CGameLogic* logic = CGameLogic::Get();
        if (CTerritoryManager* territories = logic != nullptr ? logic->GetTerritories() : nullptr) {
            territories->Serialize(serializer, 1);
        }
    }
};

}  // namespace

// Made on the first call and shared by the loaders that were given no world of their own.
IMapLoaderWorld& GetGameLogicLoaderWorld() {
    static CGameLogicLoaderWorld s_World;
    return s_World;
}

}  // namespace EGL
