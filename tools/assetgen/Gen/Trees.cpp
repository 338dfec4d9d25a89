// The tree models of the sample data: the oak's round crown on a stout
// trunk and the pine's cone of fronds and needles, as the tree kit's files
// "base/shr/graphics/models/trees/<name>.spt".

#include "AssetSet.h"
#include "Recipes.h"
#include "Platform/Trees/TreeShapes.h"

namespace AssetGen {

void MakeTrees(CAssetSet& set) {
    Platform::Trees::STreeShape oak;
    oak.Height = 28.0f;
    oak.TrunkRadius = 1.1f;
    oak.CrownBase = 11.0f;
    oak.CrownRadius = 8.5f;
    oak.Leaves = 260;
    oak.LeafSize = 3.2f;
    oak.Seed = 11;
    set.Add("base/shr/graphics/models/trees/oak_tree.spt", Platform::Trees::WriteTreeModel(Platform::Trees::MakeTreeShape(oak)));

    Platform::Trees::STreeShape pine;
    pine.Height = 34.0f;
    pine.TrunkRadius = 0.7f;
    pine.CrownBase = 6.0f;
    pine.CrownRadius = 6.0f;
    pine.Conical = true;
    pine.FrondLayers = 4;
    pine.Leaves = 160;
    pine.LeafSize = 2.4f;
    pine.Seed = 23;
    pine.Foliage[0] = 0.2f, pine.Foliage[1] = 0.45f, pine.Foliage[2] = 0.25f;
    set.Add("base/shr/graphics/models/trees/pine_tree.spt",
            Platform::Trees::WriteTreeModel(Platform::Trees::MakeTreeShape(pine)));
}

}  // namespace AssetGen
