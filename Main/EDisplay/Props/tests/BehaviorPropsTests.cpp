// The common display behaviour props as the type files give them, and the
// error of display objects that are asked to be saved.

#include <gtest/gtest.h>

#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Errors/Exception.h"

namespace {

using EDConfigTest::kXmlHead;

TEST(DisplayBehaviorProps, OnlyTheClassAndTheDebugFlagComeFromTheFile) {
    ED::CBehaviorProps props;
    EDConfigTest::ReadXml(props,
                          std::string(kXmlHead) +
                              "<Display><Class>ED::CEntityProps</Class><BehaviorIndex>4</BehaviorIndex>"
                              "<Priority>7</Priority><Debug>true</Debug></Display>",
                          "Display");
    EXPECT_EQ(props.Class, ED::CEntityProps::kClassId);
    EXPECT_TRUE(props.Debug);
    EXPECT_EQ(props.BehaviorIndex, -1);  // the type loader's
    EXPECT_EQ(props.Priority, 100);      // the behaviour class's

    const std::string written = EDConfigTest::WriteXml(props, "Display");
    EXPECT_NE(written.find("<Class>ED::CEntityProps</Class>"), std::string::npos) << written;
    EXPECT_EQ(written.find("Priority"), std::string::npos) << written;
    EXPECT_EQ(written.find("BehaviorIndex"), std::string::npos) << written;

    // No class: no display behaviour.
    ED::CBehaviorProps none;
    EDConfigTest::ReadXml(none, std::string(kXmlHead) + "<Display/>", "Display");
    EXPECT_EQ(none.Class, 0u);
    EXPECT_FALSE(none.Debug);
}

// A display behaviour that may not be saved.
class CUnsavedBehavior final : public ED::IBehavior {
public:
    static constexpr uint32_t kClassId = 0x8B196A65u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer*, uint32_t) override { ED::RaiseNotSerializable(kClassId); }
    void Init(ED::CEntity*, const ED::CBehaviorProps*) override {}
    void UpdateWithinTurn(uint32_t, float) override {}
};

TEST(DisplayBehaviorProps, ADisplayObjectAskedToBeSavedRaisesItsClassID) {
    CUnsavedBehavior behavior;
    Tw::IObject& object = behavior;
    try {
        object.Serialize(nullptr, 1);
        ADD_FAILURE() << "no error";
    } catch (const Tw::CException& error) {
        EXPECT_STREQ(error.GetMessage().c_str(), "The class with ID (-1961268635) is not serializable!");
    }
}

}  // namespace
