// The models of the sample data (TW_DATA_ROOT), read back with the kit's
// model reader: their frames, hierarchy nodes, property lines, bounding
// spheres, normals and textures; and kitdump on each.

#include <gtest/gtest.h>

#include <regex>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gen/Output.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/Dds.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Kit;

// With TW_DATA_ROOT unset the path is relative to the current folder, so the later file checks
// fail there and std::string is never built from a null pointer.
fs::path DataPath(const std::string& relative) {
    const char* root = std::getenv("TW_DATA_ROOT");
    return fs::path(root != nullptr ? root : "") / relative;
}

// Models are stored under lower-case names while the data refers to them in mixed case: ZXBox100
// becomes base/shr/graphics/models/zxbox100.dff.
std::string ModelFile(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(c));
    return "base/shr/graphics/models/" + lower + ".dff";
}

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Vec3 Minus(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Starts the kit's engine for each test and shuts it down afterwards. The fixture owns the clump
// in m_Clump: a test that destroys it itself must set the pointer back to null, or TearDown would
// destroy it a second time.
class ModelData : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without an engine.
        ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
        // Textures are checked as files; the reader keeps their names.
        Texture::SetReadCallBack([](const char*, const char*) -> Texture* { return nullptr; });
    }
    void TearDown() override {
        // The clump goes before the engine that it was made under is shut down.
        if (m_Clump != nullptr) Clump::Destroy(m_Clump);
        Engine::Term();
    }

    // Loads a model by its mixed-case name into m_Clump and returns it, or null when the reader
    // refuses the file. The old pointer is simply overwritten, so a clump from an earlier call has
    // to be destroyed first, as the loops below do.
    Clump* Read(const std::string& name) {
        m_Bytes = AssetGen::ReadWholeFile(DataPath(ModelFile(name)));
        Stream* stream = Stream::OpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        m_Clump = Clump::StreamRead(stream);
        stream->Close();
        return m_Clump;
    }

    Clump* m_Clump = nullptr;
    // The memory stream reads from these bytes, so they are kept in the fixture and must not
    // change while a stream is open on them.
    std::vector<uint8_t> m_Bytes;
};

// Lists the root and all frames below it, level by level, with the vector serving as its own
// queue: a root with children A and B, where A has a child C, gives root, A, B, C. The outer loop
// goes by index because push_back may move the elements and would break an iterator.
std::vector<Frame*> AllFrames(Frame* root) {
    std::vector<Frame*> frames{root};
    for (size_t i = 0; i < frames.size(); ++i) {
        for (Frame* child : frames[i]->Children()) frames.push_back(child);
    }
    return frames;
}

// Every geometry: a bounding sphere holding every vertex, unit normals on
// the outer side of each triangle, and textures that exist as full-chain
// DDS files of the data.
void CheckGeometry(Clump* clump, int* triangles, std::set<std::string>* textures) {
    // Triangle counts and texture names are added to what the caller passes in, so one pair can
    // collect over several models and has to start out empty. An ASSERT leaves just this function;
    // the calling test carries on with what was gathered so far.
    for (Atomic* atomic : clump->Atomics()) {
        Geometry* g = atomic->GetGeometry();
        ASSERT_NE(g, nullptr);
        const MorphTarget* t = g->GetMorphTarget(0);
        ASSERT_NE(t->normals, nullptr) << "no normals";
        const Sphere& s = t->boundingSphere;
        EXPECT_GT(s.radius, 0.0f);
        for (int v = 0; v < g->GetNumVertices(); ++v) {
            // The slack covers rounding, one part in ten thousand plus a thousandth of a unit: a
            // sphere of radius 50 accepts vertices up to 50.006 from its centre.
            EXPECT_LE(Length(Minus(t->positions[v], s.center)), s.radius * 1.0001f + 1e-3f) << "vertex " << v;
            EXPECT_NEAR(Length(t->normals[v]), 1.0f, 1e-4f) << "vertex " << v;
        }
        for (int i = 0; i < g->GetNumTriangles(); ++i) {
            const Triangle& tri = g->GetTriangles()[i];
            const Vec3 a = t->positions[tri.v[0]], b = t->positions[tri.v[1]], c = t->positions[tri.v[2]];
            const Vec3 e1 = Minus(b, a), e2 = Minus(c, a);
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise, and its length is twice the triangle's area.
            const Vec3 face{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            // A zero length means that the corners coincide or lie on one line. Such a triangle
            // has no direction to test the normals against, so the check stops.
            ASSERT_GT(Length(face), 0.0f) << "degenerate triangle " << i;
            for (int k = 0; k < 3; ++k) {
                // Only the sign counts, so the face vector needs no scaling. Smoothed normals pass
                // as long as each is less than 90 degrees from the face.
                EXPECT_GT(Dot(face, t->normals[tri.v[k]]), 0.0f) << "triangle " << i << " faces inwards";
            }
        }
        *triangles += g->GetNumTriangles();
        for (int m = 0; m < g->GetNumMaterials(); ++m) {
            Texture* texture = g->GetMaterial(m)->GetTexture();
            // Every material must name a texture, so an untextured one fails here.
            ASSERT_NE(texture, nullptr);
            textures->insert(texture->GetName());
        }
    }
}

TEST_F(ModelData, StaticModels) {
    // A triangle count of 0 means that the number is not checked for that model. The sphere's
    // formula gives 576 - 48 = 528 and the rock's 192 - 24 = 168: a grid of cells with two
    // triangles each, less one triangle per cell in the two end rows, where the cells narrow to a
    // point.
    const struct {
        const char* name;
        int frames, atomics, triangles;
        const char* texture;
    } table[] = {
        {"ZXBox100", 1, 1, 12, "ZXBox100"},
        {"ZXDebugSphere", 1, 1, 12 * 24 * 2 - 2 * 24, "ZXDebugSphere"},
        {"XD_DummyTree", 3, 2, 0, "XD_DummyTree_Leaves"},
        {"D_Rock", 1, 1, 8 * 12 * 2 - 2 * 12, "D_Rock"},
        {"D_Fence", 1, 1, 0, "XD_DummyTree_Bark"},
        {"D_Flowers", 1, 1, 0, "D_Flowers"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Clump* clump = Read(row.name);
        ASSERT_NE(clump, nullptr) << GetLastErrorMessage();
        EXPECT_EQ(AllFrames(clump->GetFrame()).size(), size_t(row.frames));
        EXPECT_EQ(clump->GetNumAtomics(), row.atomics);
        int triangles = 0;
        std::set<std::string> textures;
        CheckGeometry(clump, &triangles, &textures);
        if (row.triangles > 0) EXPECT_EQ(triangles, row.triangles);
        // Only this one texture has to be present; a model may use others besides it.
        EXPECT_EQ(textures.count(row.texture), 1u);
        // Destroyed inside the loop because the next Read overwrites m_Clump; the null keeps
        // TearDown from destroying it again if that Read never comes.
        Clump::Destroy(clump);
        m_Clump = nullptr;
    }
    // The box: 100 units on each side, standing on the ground, its normals
    // along the axes.
    Clump* box = Read("ZXBox100");
    ASSERT_NE(box, nullptr);
    const MorphTarget* t = box->Atomics()[0]->GetGeometry()->GetMorphTarget(0);
    for (int v = 0; v < box->Atomics()[0]->GetGeometry()->GetNumVertices(); ++v) {
        // Compared exactly, without a tolerance, since 50 and 100 have exact float values.
        EXPECT_EQ(std::fabs(t->positions[v].x), 50.0f);
        EXPECT_TRUE(t->positions[v].z == 0.0f || t->positions[v].z == 100.0f);
        const Vec3 n = t->normals[v];
        // For a unit vector the absolute parts add up to 1 only along an axis; a slanted one such
        // as (0.6, 0.8, 0) would give 1.4.
        EXPECT_EQ(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f) << v;
    }
}

TEST_F(ModelData, SphereNormalsPointAwayFromItsCentre) {
    Clump* sphere = Read("ZXDebugSphere");
    ASSERT_NE(sphere, nullptr);
    Geometry* g = sphere->Atomics()[0]->GetGeometry();
    const MorphTarget* t = g->GetMorphTarget(0);
    EXPECT_NEAR(t->boundingSphere.radius, 50.0f, 0.01f);
    for (int v = 0; v < g->GetNumVertices(); ++v) {
        // Distances are measured from the model's origin, so this also fixes the sphere's centre
        // there, unlike the box, which stands on the ground.
        EXPECT_NEAR(Length(t->positions[v]), 50.0f, 0.01f);
        // With a position of length 50 and a unit normal the product is 50 times the cosine of the
        // angle between them. Above 49.9 the normal is within about 3.6 degrees of pointing
        // straight outwards.
        EXPECT_GT(Dot(t->positions[v], t->normals[v]), 49.9f);
    }
}

TEST_F(ModelData, BuildingsCarryTheirNodesAndPropertyLines) {
    // What each building must contain: the exact set of hierarchy nodes with the names of their
    // frames, and the number of atomics.
    const struct {
        const char* name;
        std::map<int32_t, std::string> nodes;  // id -> frame name
        int atomics;
    } table[] = {
        {"B_Blacksmith",
         {{1, "Body"}, {100, "Smoke1"}, {199, "Stock"}, {300, "Fire1"}, {301, "Fire2"}, {500, "Effect1"},
          {700, "ForgeGlow"}},
         4},
        {"B_Tavern",
         {{1, "Body"},
          {100, "Smoke1"},
          {101, "Smoke2"},
          {199, "Stock"},
          {300, "Fire1"},
          {301, "Fire2"},
          {302, "Fire3"},
          {500, "Effect1"}},
         4},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Clump* clump = Read(row.name);
        ASSERT_NE(clump, nullptr) << GetLastErrorMessage();
        EXPECT_EQ(clump->GetNumAtomics(), row.atomics);
        HAnimHierarchy* hierarchy = HAnimFrameGetHierarchy(clump->GetFrame());
        ASSERT_NE(hierarchy, nullptr);
        ASSERT_EQ(hierarchy->NumNodes(), int(row.nodes.size()));
        std::map<int32_t, std::string> found;
        // The expected flags depend on a node's place in the list: of the seven nodes of
        // B_Blacksmith, indexes 0 to 5 carry 3 and index 6 carries 1.
        for (int i = 0; i < hierarchy->NumNodes(); ++i) {
            const HAnimNodeInfo& node = hierarchy->Nodes()[i];
            ASSERT_NE(node.frame, nullptr) << node.nodeID;
            // Collected by id, so two nodes sharing an id would leave the map one entry short and
            // fail the comparison after the loop.
            found[node.nodeID] = node.frame->GetName();
            // Sibling nodes below the root: each pushes but the last; all pop.
            EXPECT_EQ(node.flags, i + 1 < hierarchy->NumNodes() ? 3u : 1u) << node.nodeID;
        }
        EXPECT_EQ(found, row.nodes);
        // Each chimney's smoke: an emitter on its node, off until the
        // building switches it on.
        for (Atomic* a : clump->Atomics()) {
            // Atomics without particle data are ordinary geometry and are skipped.
            if (a->GetParticleData() == nullptr) continue;
            const int32_t node = a->GetFrame()->GetHAnimNodeID();
            EXPECT_TRUE(node == 100 || node == 101) << node;
            // Stops before the indexing on the next line if the list of emitters is empty.
            ASSERT_EQ(a->GetParticleData()->emitters.size(), 1u);
            EXPECT_EQ(a->GetParticleData()->emitters[0]->Flags() & EMITTER_EMIT, 0u) << node;
        }
        // Property lines, on the frames of their atomics.
        std::map<std::string, std::vector<std::string>> lines;
        for (Frame* frame : AllFrames(clump->GetFrame())) {
            // Find gives null for a frame without property lines, and that frame gets no entry.
            // Looking up a missing name below then yields an empty list, which fails the
            // comparison.
            if (const UserDataArray* a = frame->UserData().Find("3dsmax User Properties")) {
                lines[frame->GetName()] = a->strings;
            }
        }
        // The lines are compared as raw text, so spaces around the equals sign count: the body's
        // lines have none, while two of the decal's do.
        EXPECT_EQ(lines["Body"], (std::vector<std::string>{"effect=Building", "alphablendmode=building"}));
        EXPECT_EQ(lines["Decal"],
                  (std::vector<std::string>{"decal=doodad", "alphablendmode = onepass", "effect = SimpleObject"}));
        // The decal lies flat on the ground.
        Frame* decalFrame = nullptr;
        for (Frame* frame : AllFrames(clump->GetFrame())) {
            if (frame->GetName() == "Decal") decalFrame = frame;
        }
        ASSERT_NE(decalFrame, nullptr);
        for (Atomic* a : clump->Atomics()) {
            if (a->GetFrame() != decalFrame) continue;
            const MorphTarget* t = a->GetGeometry()->GetMorphTarget(0);
            for (int v = 0; v < a->GetGeometry()->GetNumVertices(); ++v) {
                // Positions are taken as stored in the geometry, without applying the frame's own
                // placement.
                EXPECT_LT(t->positions[v].z, 5.0f);
                EXPECT_EQ(t->normals[v].z, 1.0f);
            }
        }
        int triangles = 0;
        std::set<std::string> textures;
        CheckGeometry(clump, &triangles, &textures);
        // The set must match exactly, so a texture too many fails as well as a missing one. The
        // body's texture bears the name of the model.
        std::set<std::string> wanted{row.name, "B_Ground_Decal", "FX_Puff"};
        // Node 700 appears only in the B_Blacksmith row, so the glow texture is wanted there and
        // would be an error in B_Tavern.
        if (row.nodes.count(700) != 0) wanted.insert("XD_ForgeGlow");
        EXPECT_EQ(textures, wanted);
        Clump::Destroy(clump);
        m_Clump = nullptr;
    }
}

TEST_F(ModelData, EveryNamedTextureIsInTheDataAndKitdumpReadsEveryModel) {
    // Filled across all models, so a texture shared by several is looked up only once at the end.
    std::set<std::string> textures;
    int models = 0;
    for (const auto& entry : fs::directory_iterator(DataPath("base/shr/graphics/models"))) {
        if (entry.path().extension() != ".dff") continue;
        ++models;
        SCOPED_TRACE(entry.path().filename().string());
        m_Bytes = AssetGen::ReadWholeFile(entry.path());
        Stream* stream = Stream::OpenMemory(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        // Held in a local and destroyed within the loop, so the fixture's m_Clump stays null
        // throughout this test.
        Clump* clump = Clump::StreamRead(stream);
        stream->Close();
        ASSERT_NE(clump, nullptr) << GetLastErrorMessage();
        int triangles = 0;
        CheckGeometry(clump, &triangles, &textures);
        Clump::Destroy(clump);

        const std::string command = std::string(TW_KITDUMP) + " '" + entry.path().string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        // Read to the end before pclose, so a long dump can't block on a full pipe.
        std::string output;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        const int status = pclose(pipe);
        // The exit status is valid only after a normal exit, so a crash of the tool fails on the
        // first half of the condition.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("atomics:"), std::string::npos) << output;
    }
    // Keeps the test from passing with nothing checked when the folder holds no models.
    EXPECT_GE(models, 5);
    std::set<uint32_t> formats;
    for (const std::string& name : textures) {
        // Texture files follow the same rule as models: mixed case in the data, lower case on
        // disk.
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(c));
        const fs::path path = DataPath("base/shr/graphics/textures/" + lower + ".dds");
        ASSERT_TRUE(fs::exists(path)) << name;
        const std::vector<uint8_t> bytes = AssetGen::ReadWholeFile(path);
        Platform::Gfx::DdsFile dds;
        ASSERT_EQ(Platform::Gfx::ParseDds(bytes.data(), bytes.size(), &dds, nullptr), Platform::S_OK) << name;
        // The mip chain must run all the way down; a 64 by 64 texture, for example, needs 7
        // levels: 64, 32, 16, 8, 4, 2 and 1.
        EXPECT_EQ(dds.levels, Platform::Gfx::FullMipCount(dds.width, dds.height)) << name;
        formats.insert(dds.format);
    }
    // Both formats must occur somewhere among the models' textures. The set holds each format
    // once, so a count is 0 or 1 however many files use it.
    EXPECT_EQ(formats.count(Platform::Gfx::FMT_DXT1), 1u);
    EXPECT_EQ(formats.count(Platform::Gfx::FMT_DXT5), 1u);
}

// Every model the goods' display props name is in the data, standing on
// its origin small enough for a carrier's hands or a cart's bed.
TEST_F(ModelData, EveryGoodsModelIsGenerated) {
    // The group captures the bare model name. Only letters may follow "Goods_" up to the closing
    // tag, so a name with a digit would not be matched or counted.
    const std::regex model("<Model>(Goods_[A-Za-z]+)</Model>");
    int goods = 0;
    for (const char* file : {"base/shr/config/goods.xml", "base/shr/config/goodsex.xml"}) {
        const std::vector<uint8_t> bytes = AssetGen::ReadWholeFile(DataPath(file));
        // The match iterator refers into this string, so it has to stay alive and unchanged for
        // the whole loop.
        const std::string text(bytes.begin(), bytes.end());
        for (std::sregex_iterator it(text.begin(), text.end(), model), end; it != end; ++it) {
            const std::string name = (*it)[1];
            SCOPED_TRACE(name);
            // Counts mentions and not distinct names, so a model named in two places is read and
            // counted twice.
            ++goods;
            ASSERT_TRUE(fs::exists(DataPath(ModelFile(name))));
            Clump* clump = Read(name);
            ASSERT_NE(clump, nullptr);
            // Exactly one atomic is required, so the bounds taken below cover the whole model.
            ASSERT_EQ(clump->Atomics().size(), 1u);
            const Sphere& bounds = clump->Atomics()[0]->GetGeometry()->GetMorphTarget(0)->boundingSphere;
            EXPECT_LT(bounds.radius, 60.0f);
            // The centre of the bounding sphere may not lie below the origin, which catches a
            // model that hangs down from it.
            EXPECT_GE(bounds.center.z, 0.0f);
            Clump::Destroy(clump);
            m_Clump = nullptr;
        }
    }
    // Guards against a changed file layout in which the pattern finds few names or none and the
    // loop would pass without checking them.
    EXPECT_GE(goods, 31);
}

}  // namespace
