/*
 * Creates the embedded entity props through the class factory, fills them from an XML Display
 * block and checks the model and the four anchor vectors. They are then written out and read into
 * a second object, whose model and anchors must match.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EmbeddedEntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// The props of a cliff as its type file writes them: the entity props, then
// the two attach points and directions; what is missing stays (0, 0).
TEST(EmbeddedEntityProps, ReadTheEntityPropsAndTheAnchors) {
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager trees{ED::kTreeModelsIDManagerKey};
    // Going through the factory also shows that the class is registered under its ID. The pointer
    // made keeps ownership, and props only borrows the object.
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(ED::CEmbeddedEntityProps::kClassId));
    auto* props = dynamic_cast<ED::CEmbeddedEntityProps*>(made.get());
    // An assertion that ends the test, since the lines below dereference props.
    ASSERT_NE(props, nullptr);
    EDConfigTest::ReadXml(*props,
                          std::string(EDConfigTest::kXmlHead) +
                              "<Display><Model>D_Cliff</Model>"
                              "<LeftAnchor><X>-300</X><Y>25.5</Y></LeftAnchor>"
                              "<RightAnchor><X>300</X></RightAnchor>"
                              "<LeftDirection><X>-1</X><Y>0</Y></LeftDirection></Display>",
                          "Display");
    EXPECT_EQ(props->Model, models.GetIDByName("D_Cliff"));
    EXPECT_EQ(props->LeftAnchor, (ED::SAnchorVector{-300.0f, 25.5f}));
    // The block gives only X here, so Y stays 0: a vector may be given in part.
    EXPECT_EQ(props->RightAnchor, (ED::SAnchorVector{300.0f, 0.0f}));
    EXPECT_EQ(props->LeftDirection, (ED::SAnchorVector{-1.0f, 0.0f}));
    EXPECT_EQ(props->RightDirection, (ED::SAnchorVector{}));

    ED::CEmbeddedEntityProps copy;
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(*props, "Display"), "Display");
    EXPECT_EQ(copy.Model, props->Model);
    EXPECT_EQ(copy.LeftAnchor, props->LeftAnchor);
    EXPECT_EQ(copy.RightAnchor, props->RightAnchor);
}

}  // namespace
