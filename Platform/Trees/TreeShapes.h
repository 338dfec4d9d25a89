#pragma once
// Tree models made from a few numbers: a trunk of rings as the branch
// strips (a coarser trunk for the second level), optional frond cones, and
// leaf cards scattered over the crown (half of them for the second leaf
// level).  The sample data's trees and the tests' fixtures come from here.

#include <cstdint>
#include <string>

#include "Platform/Trees/TreeModel.h"

namespace Platform::Trees {

struct STreeShape {
    float Height = 28.0f;        // tree units (the display draws 20 world units to one)
    float TrunkRadius = 0.8f;
    uint32_t TrunkSides = 8;     // 0: no trunk
    uint32_t TrunkRings = 4;
    float CrownBase = 10.0f;     // where the leaves and fronds begin
    float CrownRadius = 7.0f;
    bool Conical = false;        // a cone-shaped crown (else round)
    uint32_t FrondLayers = 0;    // frond cones, each of TrunkSides segments
    uint32_t Leaves = 120;
    float LeafSize = 2.0f;
    uint32_t Seed = 1;
    std::string BranchTexture = "XD_DummyTree_Bark.dds";
    std::string LeafTexture = "XD_DummyTree_Leaves.dds";
    float Bark[3] = {0.45f, 0.33f, 0.22f};
    float Foliage[3] = {0.35f, 0.6f, 0.25f};
};

STreeModel MakeTreeShape(const STreeShape& shape);

}  // namespace Platform::Trees
