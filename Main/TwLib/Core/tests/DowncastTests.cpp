#include <gtest/gtest.h>

#include "TwLib/Core/Downcast.h"

namespace {

struct SBase {
    virtual ~SBase() = default;
    int base = 1;
};
struct SMiddle : SBase {
    int middle = 2;
};
struct SLeaf : SMiddle {
    int leaf = 3;
};
struct SOther : SBase {};
struct SMixin {
    virtual ~SMixin() = default;
    int mixin = 4;
};
// A second base puts the SBase part away from the start of the object.
struct STwoBases : SMixin, SMiddle {};

// Each case as dynamic_cast answers it: the exact class, a class derived
// from the target, an unrelated one, a base part not at the object's start,
// const objects and no object.
TEST(Downcast, AnswersAsDynamicCast) {
    SMiddle middle;
    SLeaf leaf;
    SOther other;
    STwoBases two;
    SBase* const objects[] = {&middle, &leaf, &other, static_cast<SBase*>(&two), nullptr};
    for (SBase* object : objects) {
        EXPECT_EQ(Tw::Downcast<SMiddle>(object), dynamic_cast<SMiddle*>(object));
        EXPECT_EQ(Tw::Downcast<SLeaf>(object), dynamic_cast<SLeaf*>(object));
        EXPECT_EQ(Tw::Downcast<SOther>(object), dynamic_cast<SOther*>(object));
        EXPECT_EQ(Tw::Downcast<STwoBases>(object), dynamic_cast<STwoBases*>(object));
        const SBase* constant = object;
        EXPECT_EQ(Tw::Downcast<const SMiddle>(constant), dynamic_cast<const SMiddle*>(constant));
    }
    EXPECT_EQ(Tw::Downcast<SMiddle>(static_cast<SBase*>(&middle)), &middle);
    EXPECT_EQ(Tw::Downcast<SMiddle>(static_cast<SBase*>(&leaf)), static_cast<SMiddle*>(&leaf));
    EXPECT_EQ(Tw::Downcast<STwoBases>(static_cast<SBase*>(&two)), &two);
    EXPECT_EQ(Tw::Downcast<SLeaf>(static_cast<SBase*>(&middle)), nullptr);
    EXPECT_EQ(Tw::Downcast<SOther>(static_cast<SBase*>(&leaf)), nullptr);
}

}  // namespace
