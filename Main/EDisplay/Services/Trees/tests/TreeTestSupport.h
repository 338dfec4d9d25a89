/*
 * Gives renderer tests a complete small world held in memory. The fixture's set-up registers
 * effect sources, then writes tree models into the memory folder, and Params() hands the renderer
 * callbacks that answer from the fixture's own members. A test makes entities through Entity(),
 * then Fill() gathers those standing in one cell and passes them to the renderer through an
 * iterator. Since the callbacks read the members when they are called, a test can change fog,
 * exploration or an entity between two renderer calls.
 */
#pragma once
// The trees' test fixture: the render engine on the recording device with
// trivial tree effects, a memory file system holding tree files made from
// shapes, and fake tree entities (id, type, model, place, and the fall
// start the logic keeps in their placement) walked by a fake iterator.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Overlays/tests/OverlayTestSupport.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "Platform/Trees/TreeShapes.h"

namespace TreeTest {

// The state is public and mutable so that a test can change an entity after the renderer has seen
// it.
class CFakeTreeEntity final : public EGL::IEntityDisplay {
public:
    // Model is no parameter and stays 0 unless a test sets it; the tree to draw follows from the
    // type through the TypeTree callback.
    CFakeTreeEntity(uint32_t id, uint32_t type, float x, float y) : Id(id), Type(type), X(x), Y(y) {}
    EGL::ISlot* GetTypeSlotValue(uint32_t) const override { return nullptr; }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = Id, type = Type, model = Model, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = Type, id = Id, player = 0, model = Model;
    }
    // The third value carries the fall start, not a height; orientation and flags are fixed at 0.
    void GetPlacement(float& x, float& y, float& third, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, third = FallStart, orientation = 0, scale = Scale, flags = 0;
    }
    bool IsDoNotExecute() const override { return DoNotExecute; }
    uint32_t GetAccessCategoryMask() const override { return 1u << 14; }
    bool IsVisible() const override { return true; }

    uint32_t Id, Type, Model = 0;
    float X, Y, FallStart = 0.0f, Scale = 1.0f;
    bool DoNotExecute = false;
};

// The iterator starts before the first entity, so Next() must run once before Current() gives
// anything.
class CFakeTreeIterator final : public EGL::IEntityDisplayIterator {
public:
    explicit CFakeTreeIterator(std::vector<CFakeTreeEntity*> entities) : m_Entities(std::move(entities)) {}
    EGL::IEntityDisplay* Current() override {
        // Null before the first Next() and again once the end is passed.
        return m_At >= 0 && static_cast<size_t>(m_At) < m_Entities.size() ? m_Entities[m_At] : nullptr;
    }
    // Advances first, then tests: with two entities it returns true, true, false, and with none
    // the first call is already false.
    bool Next() override { return static_cast<size_t>(++m_At) < m_Entities.size(); }
    void Reset() override { m_At = -1; }
    // Deletes itself, so it must be made with new and not touched after this call.
    void Release() override { delete this; }

private:
    // Not owned; the fixture's m_Entities keeps the entities alive.
    std::vector<CFakeTreeEntity*> m_Entities;
    int m_At = -1;
};

// Trivial effects with the trees' parameters.
inline std::string TreeEffect(const std::string& more = {}) {
    // The extra text goes ahead of the shared parameters, which lets SetUp prepend an effect
    // property string.
    return OverlayTest::TrivialEffect(
        more + "float4 g_vTreePosition[30];\nfloat4 g_TreeBatchParams;\nfloat4 g_WindMatrices[16];\n"
        "float4 g_LeafAngleMatrices[16];\nfloat4 g_avLeafClusters[48];\nfloat4 g_vMaterialDiffuse;\n"
        "float4 g_vMaterialAmbient;\nfloat4 g_ColorModifier;\ntexture g_texCompositeLeafMap;");
}

class CTreeTest : public OverlayTest::CRecordingEngineTest {
protected:
    // Model IDs: 1 "Oak" (trunk, no fronds, leaves), 2 "Pine" (fronds too),
    // 3 "Stump" (one branch vertex: no branch buffers), 4 "Gone" (no
    // file); entity types 10 + model.
    // The branch and leaf effects name shadow variants (the fronds none).
    void SetUp() override {
        // None of these names a shadow variant, and that includes the shadow variants themselves.
        for (const char* name : {"SpeedTreeFrond", "SpeedTreeFrondFalling", "SpeedTreeBillboard", "SpeedTreeBranchShadow",
                                 "SpeedTreeLeafShadow", "SpeedTreeBranchFallingShadow", "SpeedTreeLeafFallingShadow"}) {
            AddEffect(std::string(name) + ".fx", TreeEffect());
        }
        // For example SpeedTreeLeaf names SpeedTreeLeafShadow, which the loop above has added.
        for (const char* name : {"SpeedTreeBranch", "SpeedTreeLeaf", "SpeedTreeBranchFalling", "SpeedTreeLeafFalling"}) {
            AddEffect(std::string(name) + ".fx",
                      TreeEffect("string EffectProperty_ShadowMapEffect = \"" + std::string(name) + "Shadow\";\n"));
        }
        // The effect sources are in place before the base set-up runs, and Effects() is used only
        // after it.
        CRecordingEngineTest::SetUp();
        Effects()->SetShadowEffectProperty("EffectProperty_ShadowMapEffect");
        Platform::Trees::STreeShape oak;
        oak.Leaves = 12;
        AddTree("Oak", Platform::Trees::MakeTreeShape(oak));
        // Copied from the oak after its leaves are set, so the pine has 12 leaves as well as its
        // two frond layers.
        Platform::Trees::STreeShape pine = oak;
        pine.FrondLayers = 2;
        AddTree("Pine", Platform::Trees::MakeTreeShape(pine));
        // Cut down from an oak: with a single vertex left, each level gets one strip of index 0
        // three times, so no strip index points past the vertex array.
        Platform::Trees::STreeModel stump = Platform::Trees::MakeTreeShape(oak);
        stump.Branches.Vertices.resize(1);
        for (auto& level : stump.Branches.Levels) level.Strips.assign(1, std::vector<uint16_t>{0, 0, 0});
        AddTree("Stump", stump);
    }

    // The model is serialised to bytes and stored under the tree folder, its name and ".spt"; a
    // second tree of the same name replaces the first.
    void AddTree(const std::string& name, const Platform::Trees::STreeModel& model) {
        const std::vector<uint8_t> bytes = Platform::Trees::WriteTreeModel(model);
        m_Files.files[std::string(ED::kTreeModelFolder) + name + ".spt"] = std::string(bytes.begin(), bytes.end());
    }

    // Several callbacks capture this, so the parameters must not be used after the fixture is
    // gone.
    ED::SSpeedTreeRendererParams Params() {
        ED::SSpeedTreeRendererParams params;
        params.FileSystem = &m_Files;
        params.Effects = Effects();
        // Model 0 and models from 5 up have an empty name, while 4 has a name but no file behind
        // it.
        params.ModelName = [](uint32_t model) -> std::string {
            const char* names[] = {"", "Oak", "Pine", "Stump", "Gone"};
            return model < 5 ? names[model] : "";
        };
        // Type 12 gives model 2, the pine; types 9 and 15 are refused and leave both outputs
        // untouched.
        params.TypeTree = [](uint32_t type, uint32_t& model, uint32_t& colorSet) {
            if (type < 10 || type > 14) return false;
            model = type - 10;
            colorSet = 0;
            return true;
        };
        params.TerrainHeight = [](float, float) { return 130.0f; };
        params.FogOfWarOff = [this] { return m_FogOff; };
        // A place missing from m_Exploration reads as 2, so tests list only the exceptions.
        params.Exploration = [this](int32_t x, int32_t y) {
            const auto found = m_Exploration.find({x, y});
            return found != m_Exploration.end() ? found->second : 2;
        };
        params.EntityView = [this](uint32_t id) -> EGL::IEntityDisplay* {
            for (const auto& e : m_Entities) {
                if (e->Id == id) return e.get();
            }
            return nullptr;
        };
        return params;
    }

    // IDs run 100, 101 and so on by position, which keeps them unique while entities are only
    // appended. The returned reference survives later calls because each entity has its own heap
    // allocation.
    CFakeTreeEntity& Entity(uint32_t model, float x, float y) {
        m_Entities.push_back(std::make_unique<CFakeTreeEntity>(static_cast<uint32_t>(m_Entities.size() + 100), 10 + model, x, y));
        return *m_Entities.back();
    }
    // Fills cell (column, row) with the entities standing in it.
    void Fill(ED::CSpeedTreeRenderer& trees, int32_t column, int32_t row, uint32_t counter = 1) {
        std::vector<CFakeTreeEntity*> inside;
        for (const auto& e : m_Entities) {
            // Cells are 3200 units wide: an entity at x 3300 falls in column 1.
            if (int32_t(e->X / 3200.0f) == column && int32_t(e->Y / 3200.0f) == row) inside.push_back(e.get());
        }
        // An empty cell still gets an iterator. It is released here, so the renderer must neither
        // release it nor keep it beyond FillRegionCell.
        auto* iterator = new CFakeTreeIterator(inside);
        trees.FillRegionCell(column, row, iterator, counter);
        iterator->Release();
    }

    TwRwTest::CEffectFolder m_Files;
    std::vector<std::unique_ptr<CFakeTreeEntity>> m_Entities;
    std::map<std::pair<int32_t, int32_t>, int> m_Exploration;
    bool m_FogOff = false;
};

}  // namespace TreeTest
