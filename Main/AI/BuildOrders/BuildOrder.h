#pragma once
// Build orders: an AI player's record of one thing it wants built, with the
// build phase (lower phases first) and the turn the order was made.  Four
// kinds: a building of a type at a place, a wall along a wall plan, a wall
// gate from a gate plan, and the next upgrade of a standing building.  The
// fact lists of the AI player own them; the task that works through the
// phases asks CanBeBuilt and then Build, and drops an order once Build
// answers true.
//
// Each kind is made by the class factory when a save is read and stores
// its base members ("BuildPhase", "Timestamp") first.

#include <cstdint>
#include <memory>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Walls/WallGatePlan.h"
#include "EGameLogic/Walls/WallPlan.h"
#include "TwLib/Core/Object.h"

namespace EAI {

class CBuildOrder;

// Where the orders an order makes go: the upgrade orders of a placed
// building enter the AI player's list of rebuild orders ("DEBL").
class IBuildOrderSink {
public:
    virtual ~IBuildOrderSink() = default;
    virtual void AddOrder(std::unique_ptr<CBuildOrder> order) = 0;
};

class CBuildOrder : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x23FDE175u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The order could be carried out at its place now, costs aside.
    virtual bool CanBePlaced(int32_t player) = 0;
    // CanBePlaced, and the player can pay for it now.
    virtual bool CanBeBuilt(int32_t player) = 0;
    // Carries the order out; true on success.  Orders it makes go to the
    // sink (none are made without one).
    virtual bool Build(int32_t player, IBuildOrderSink* sink) = 0;

    uint32_t BuildPhase = 0;
    uint32_t Timestamp = 0;  // the logic turn the order was made
};

class CBuildOrderBuilding final : public CBuildOrder {
public:
    static constexpr uint32_t kClassId = 0xB13ACD95u;
    // Placement check flags: for the question, for placing the outpost of
    // the map's climate zone (outside the own territory), and for placing
    // any other type.
    static constexpr uint32_t kCheckFlags = 0xFFFFFFC6u;
    static constexpr uint32_t kOutpostPlaceFlags = 0xFFFFFFC5u;
    static constexpr uint32_t kPlaceFlags = 0xFFFFFFC7u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool CanBePlaced(int32_t player) override;
    bool CanBeBuilt(int32_t player) override;
    // Places the building through the logic, paying its costs; BuildingID
    // becomes the new site, and m_UpgradeLevel upgrade orders (phase 0) for
    // it go to the sink.
    bool Build(int32_t player, IBuildOrderSink* sink) override;

    uint32_t BuildingType = 0;  // stored by name
    EGL::C2DVector TargetPosition;
    float Orientation = 0.0f;
    int32_t m_UpgradeLevel = 0;
    int32_t BuildingID = 0;  // the construction site once built
};

class CBuildOrderWallSegment final : public CBuildOrder {
public:
    static constexpr uint32_t kClassId = 0x2B535355u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool CanBePlaced(int32_t player) override;
    bool CanBeBuilt(int32_t player) override;
    // The wall manager builds the wall; false when it refused the plan.
    bool Build(int32_t player, IBuildOrderSink* sink) override;

    EGL::CWallPlan m_Plan;
    // Attempts counted by the builders of the order; reset by CanBeBuilt
    // and Build, not stored.
    uint32_t m_PlaceAttempts = 0;
    uint32_t m_BuildAttempts = 0;
};

class CBuildOrderWallGate final : public CBuildOrder {
public:
    static constexpr uint32_t kClassId = 0x8A8D95F5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The gate plan does not store that the AI's gates are free; every gate
    // order is made that way, so a read order is again.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    bool CanBePlaced(int32_t player) override;
    bool CanBeBuilt(int32_t player) override;
    // The wall manager builds the gate; false when it made none.
    bool Build(int32_t player, IBuildOrderSink* sink) override;

    EGL::CWallGatePlan m_Plan;
};

class CBuildOrderUpgrade final : public CBuildOrder {
public:
    static constexpr uint32_t kClassId = 0xC538DCF5u;
    static constexpr uint32_t kUpgradeCommand = 0x21010u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The building still exists.
    bool CanBePlaced(int32_t player) override;
    // The building can start its next upgrade now.
    bool CanBeBuilt(int32_t player) override;
    // Hands the logic the upgrade command in the player's name.
    bool Build(int32_t player, IBuildOrderSink* sink) override;

    int32_t UpgradedBuildingID = 0;
};

// One order of a save: the class-factory object of the name, null for an
// empty block; an object that is no build order fails the read with the
// serializer's exception.
std::unique_ptr<CBuildOrder> ReadBuildOrder(Tw::ISerializer& serializer, const char* name);

// The outpost type of a climate zone: "SouthEurope" "B_Outpost_SE",
// "MiddleEurope" "B_Outpost_ME", "NorthEurope" "B_Outpost_NE", "NorthAfrica"
// "B_Outpost_NA", any other zone (or none) "B_Outpost_ME".  The zone's name
// must match exactly unless ignoreCase is set.
const char* GetOutpostTypeNameOfClimateZone(const char* zone, bool ignoreCase = false);
// The outpost type of the map's climate zone; 0 without a game logic or
// when the type is not known.
uint32_t GetClimateZoneOutpostType(bool ignoreCase = false);

}  // namespace EAI
