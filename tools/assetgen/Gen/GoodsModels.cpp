// The models of the goods ("Goods_<good>", as the goods' display props name
// them): what a settler or a cart carries on its nodes 800 and 801.  Each
// is a small load in the good's colour standing on its origin: logs, a
// block or bar, a sack, a jug or a long thing (a tool or weapon), about
// as big as a carrier holds.

#include <string>

#include "ModelBuilder.h"
#include "Paint.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Recipes.h"

namespace AssetGen {
namespace {

using namespace Platform::Kit;
using Platform::Gfx::FMT_DXT1;

// Each shape has its own case in GoodModel's switch, which has no default: a value added here
// without a case leaves the builder empty, and Build then throws CAssetError.
enum class EGoodShape { Logs, Block, Bar, Sack, Jug, Long };

struct SGood {
    const char* name;
    EGoodShape shape;
    Rgba8 colour;
};

const SGood kGoods[] = {
    {"Gold", EGoodShape::Bar, {230, 180, 40, 255}},         {"Wood", EGoodShape::Logs, {120, 80, 45, 255}},
    {"Stone", EGoodShape::Block, {150, 146, 138, 255}},     {"Iron", EGoodShape::Bar, {90, 92, 100, 255}},
    {"Gems", EGoodShape::Block, {60, 160, 200, 255}},       {"Water", EGoodShape::Jug, {60, 110, 170, 255}},
    {"Grain", EGoodShape::Sack, {220, 196, 110, 255}},      {"Herb", EGoodShape::Sack, {90, 150, 60, 255}},
    {"Honeycomb", EGoodShape::Block, {235, 170, 40, 255}},  {"RawFish", EGoodShape::Long, {150, 170, 180, 255}},
    {"Carcass", EGoodShape::Sack, {150, 70, 60, 255}},      {"Milk", EGoodShape::Jug, {240, 240, 230, 255}},
    {"Wool", EGoodShape::Sack, {236, 232, 220, 255}},       {"Bread", EGoodShape::Sack, {190, 130, 60, 255}},
    {"Cheese", EGoodShape::Block, {240, 200, 80, 255}},     {"Sausage", EGoodShape::Long, {160, 70, 50, 255}},
    {"SmokedFish", EGoodShape::Long, {140, 100, 50, 255}},  {"Clothes", EGoodShape::Sack, {70, 90, 160, 255}},
    {"Leather", EGoodShape::Block, {140, 90, 50, 255}},     {"Soap", EGoodShape::Block, {220, 220, 240, 255}},
    {"Broom", EGoodShape::Long, {170, 140, 70, 255}},       {"Medicine", EGoodShape::Jug, {120, 60, 140, 255}},
    {"Beer", EGoodShape::Jug, {170, 110, 40, 255}},         {"Candle", EGoodShape::Long, {240, 230, 190, 255}},
    {"Banner", EGoodShape::Long, {180, 40, 40, 255}},       {"Jewelry", EGoodShape::Block, {240, 210, 90, 255}},
    {"Sword", EGoodShape::Long, {190, 196, 205, 255}},      {"Bow", EGoodShape::Long, {130, 90, 40, 255}},
    {"TorchAmmunition", EGoodShape::Logs, {100, 60, 30, 255}}, {"SiegeEnginePart", EGoodShape::Logs, {110, 90, 60, 255}},
    {"Information", EGoodShape::Block, {230, 222, 196, 255}},
};

// The root frame has no node id, so AttachHierarchy passes over it and "Body", node 1, becomes the
// sole node of the hierarchy. The caller gets the clump and must hand it on or destroy it;
// MakeGoodsModels gives it to AddModel, which does both.
Clump* GoodModel(const SGood& good) {
    const std::string name = std::string("Goods_") + good.name;
    Clump* clump = Clump::Create();
    Frame* root = MakeFrame(name, -1, nullptr, {0, 0, 0});
    clump->SetFrame(root);
    CMeshBuilder load;
    const int material = load.AddMaterial(name);
    switch (good.shape) {
        case EGoodShape::Logs:
            for (int i = 0; i < 3; ++i) {
                // The outer logs lie on the ground and the middle one is raised by a log's height:
                // i = 0, 1, 2 gives y = -16, 0, 16 and z = 0, 14, 0, so the boxes span y -23 to
                // -9, -7 to 7 and 9 to 23.
                const float y = -16.0f + 16.0f * float(i), z = i == 1 ? 14.0f : 0.0f;
                load.AddBox({-30, y - 7, z}, {30, y + 7, z + 14}, SUVRect{}, material);
            }
            break;
        case EGoodShape::Block: load.AddBox({-18, -14, 0}, {18, 14, 24}, SUVRect{}, material); break;
        case EGoodShape::Bar: load.AddBox({-20, -8, 0}, {20, 8, 10}, SUVRect{}, material); break;
        // The centre is lifted by the radius, which puts the sphere's lowest point at z = 0, level
        // with the undersides of the other shapes.
        case EGoodShape::Sack: load.AddSphere({0, 0, 18}, 18, 6, 8, SUVRect{}, material); break;
        case EGoodShape::Jug: load.AddCylinder({0, 0, 0}, 12, 8, 30, 8, SUVRect{}, material); break;
        case EGoodShape::Long: load.AddBox({-4, -4, 0}, {4, 4, 60}, SUVRect{}, material); break;
    }
    Frame* body = MakeFrame("Body", 1, root, {0, 0, 0});
    SetUserProperties(body, {"effect=SimpleObject"});
    AddAtomic(clump, body, load.Build());
    // This has to follow the making of "Body", because the nodes are found by walking the root's
    // children; with none it throws.
    AttachHierarchy(root);
    return clump;
}

}  // namespace

void MakeGoodsModels(CAssetSet& set) {
    // One kit serves the whole loop. It must outlive each clump, and it does: AddModel destroys
    // the clump before the next good is begun, and the kit ends with the function.
    const CModelKit kit;
    for (const SGood& good : kGoods) {
        const std::string name = std::string("Goods_") + good.name;
        // The texture carries the good's colour, while the material keeps its default white. Its
        // name must equal the one GoodModel gives the material, since that name is the link
        // between model and texture.
        AddTexture(set, name, Canvas(8, 8, good.colour), FMT_DXT1);
        AddModel(set, name, GoodModel(good));
    }
}

}  // namespace AssetGen
