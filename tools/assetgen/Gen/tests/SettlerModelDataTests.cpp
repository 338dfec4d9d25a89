// The sample's settler and knight figures read back with their animations:
// four bones in the hierarchy that the animations key (a count the display
// checks before posing; the carried goods' nodes 800 and 801 go with the
// upper body outside it), and the figure posed by its animations through the
// kit's hierarchy: the idle animation leans the head forward over the hips,
// the walk swings the legs apart, and every key keeps its bone's rest
// offset, so that a pose never tears the figure apart.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Gen/Output.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Animation.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Skin.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform::Kit;

std::vector<uint8_t> SfReadData(const std::string& relative) {
    const char* root = std::getenv("TW_DATA_ROOT");
    return AssetGen::ReadWholeFile(fs::path(root != nullptr ? root : "") / relative);
}

class SettlerModelData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Engine::Init(nullptr, 0, 0));
        Texture::SetReadCallBack([](const char*, const char*) -> Texture* { return nullptr; });
    }
    void TearDown() override {
        if (m_Clump != nullptr) Clump::Destroy(m_Clump);
        for (Animation* animation : m_Animations) Animation::Destroy(animation);
        Engine::Term();
    }
    Clump* ReadModel(const std::string& name) {
        const std::vector<uint8_t> bytes = SfReadData("base/shr/graphics/models/" + name + ".dff");
        Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        m_Clump = Clump::StreamRead(stream);
        stream->Close();
        return m_Clump;
    }
    Animation* ReadAnimation(const std::string& name) {
        const std::vector<uint8_t> bytes = SfReadData("base/shr/graphics/animations/" + name + ".anm");
        Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Animation* animation = Animation::StreamRead(stream);
        stream->Close();
        if (animation != nullptr) m_Animations.push_back(animation);
        return animation;
    }
    // Where a model-space vertex of the bone lies once the hierarchy is
    // posed (the animation at the time; none: the rest pose).
    static Vec3 Posed(HAnimHierarchy* hierarchy, Skin* skin, int bone, const Vec3& at) {
        hierarchy->UpdateMatrices();
        const Platform::Gfx::Matrix& toBone = skin->GetSkinToBoneMatrices()[bone];
        const Platform::Gfx::Matrix& world = hierarchy->Matrices()[bone];
        const auto apply = [](const Platform::Gfx::Matrix& m, const Vec3& v) {
            return Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
                        v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
                        v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
        };
        return apply(world, apply(toBone, at));
    }

    Clump* m_Clump = nullptr;
    std::vector<Animation*> m_Animations;
};

TEST_F(SettlerModelData, FiguresHaveTheBonesTheirAnimationsKeyAtTheirRestOffsets) {
    const struct {
        const char* Model;
        const char* Animations[2];
    } figures[] = {{"u_dairyman", {"u_worker_idle", "u_worker_walk"}},
                   {"u_blacksmith", {"u_worker_idle", "u_worker_walk"}},
                   {"u_barkeeper", {"u_worker_idle", "u_worker_walk"}},
                   {"h_knight_wisdom", {"u_knight_idle", "u_knight_walk"}},
                   {"u_woodcutter", {"u_worker_idle", "u_worker_walk"}},
                   {"h_npc_monk_me", {"u_worker_idle", "u_worker_walk"}},
                   {"h_knight_song", {"u_knight_idle", "u_knight_walk"}}};
    for (const auto& figure : figures) {
        SCOPED_TRACE(figure.Model);
        if (m_Clump != nullptr) Clump::Destroy(m_Clump);
        m_Clump = nullptr;
        ASSERT_NE(ReadModel(figure.Model), nullptr) << GetLastErrorMessage();
        ASSERT_EQ(m_Clump->Atomics().size(), 1u);
        Atomic* atomic = m_Clump->Atomics()[0];
        Skin* skin = atomic->GetGeometry()->GetSkin();
        ASSERT_NE(skin, nullptr);
        HAnimHierarchy* hierarchy = m_Clump->GetFrame()->GetHAnimHierarchy();
        ASSERT_NE(hierarchy, nullptr);
        ASSERT_EQ(hierarchy->NumNodes(), 4);
        EXPECT_EQ(skin->GetNumBones(), 4);
        hierarchy->Attach();
        // The carried goods' nodes hang below the upper body (bone 1), the
        // first before the chest (forward is -y), the second on the back.
        for (const int32_t node : {800, 801}) {
            Frame* carry = nullptr;
            for (Frame* child : hierarchy->Nodes()[1].frame->Children()) {
                if (child->GetHAnimNodeID() == node) carry = child;
            }
            ASSERT_NE(carry, nullptr) << node;
            EXPECT_EQ(carry->GetMatrix()->pos.y < 0.0f, node == 800) << node;
        }
        for (const char* name : figure.Animations) {
            const Animation* animation = ReadAnimation(name);
            ASSERT_NE(animation, nullptr) << name;
            ASSERT_EQ(animation->GetNumNodes(), hierarchy->NumNodes()) << name;
            for (int n = 0; n < hierarchy->NumNodes(); ++n) {
                const Vec3& rest = hierarchy->Nodes()[n].frame->GetMatrix()->pos;
                for (const AnimKey& key : animation->Nodes()[n].keys) {
                    EXPECT_NEAR(key.translation[0], rest.x, 1e-4f) << name << " node " << n;
                    EXPECT_NEAR(key.translation[1], rest.y, 1e-4f) << name << " node " << n;
                    EXPECT_NEAR(key.translation[2], rest.z, 3.5f) << name << " node " << n;  // the hips bob
                }
            }
        }
    }
}

TEST_F(SettlerModelData, TheIdleLeansTheHeadForwardAndTheWalkSwingsTheLegs) {
    ASSERT_NE(ReadModel("u_dairyman"), nullptr) << GetLastErrorMessage();
    Skin* skin = m_Clump->Atomics()[0]->GetGeometry()->GetSkin();
    HAnimHierarchy* hierarchy = m_Clump->GetFrame()->GetHAnimHierarchy();
    ASSERT_TRUE(skin != nullptr && hierarchy != nullptr);
    hierarchy->Attach();
    // At rest the head (bone 1) stands 146 above the ground, the feet
    // (bones 2 and 3) on it.
    const Vec3 head{0, 0, 146}, leftFoot{-11, 0, 0}, rightFoot{11, 0, 0};
    EXPECT_NEAR(Posed(hierarchy, skin, 1, head).z, 146.0f, 1e-3f);
    EXPECT_NEAR(Posed(hierarchy, skin, 1, head).y, 0.0f, 1e-3f);

    const Animation* idle = ReadAnimation("u_worker_idle");
    ASSERT_NE(idle, nullptr);
    ASSERT_TRUE(hierarchy->Interpolator().SetCurrentAnim(idle));
    hierarchy->Interpolator().SetCurrentTime(0.0f);
    const Vec3 leaning = Posed(hierarchy, skin, 1, head);
    EXPECT_LT(leaning.y, -20.0f);  // forward is -y
    EXPECT_GT(leaning.z, 130.0f);
    EXPECT_NEAR(Posed(hierarchy, skin, 2, leftFoot).z, 0.0f, 1e-3f);

    const Animation* walk = ReadAnimation("u_worker_walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(hierarchy->Interpolator().SetCurrentAnim(walk));
    hierarchy->Interpolator().SetCurrentTime(0.25f * walk->GetDuration());
    const Vec3 left = Posed(hierarchy, skin, 2, leftFoot), right = Posed(hierarchy, skin, 3, rightFoot);
    EXPECT_GT(std::fabs(left.y - right.y), 40.0f);
    EXPECT_LT(left.y * right.y, 0.0f);  // one forward, one back
}

}  // namespace

// The hand cart a worker pushes: hitched at node 802 on the ground behind
// its bed (the worker's side, +y), the load's node 800 over the bed ahead.
TEST_F(SettlerModelData, TheHandCartHangsAtItsHitchBehindTheBed) {
    ASSERT_NE(ReadModel("u_goldcart"), nullptr) << GetLastErrorMessage();
    Frame* hitch = nullptr;
    Frame* load = nullptr;
    for (Frame* child : m_Clump->GetFrame()->Children()) {
        if (child->GetHAnimNodeID() == 802) hitch = child;
        if (child->GetHAnimNodeID() == 800) load = child;
    }
    ASSERT_TRUE(hitch != nullptr && load != nullptr);
    EXPECT_GT(hitch->GetMatrix()->pos.y, 0.0f);
    EXPECT_FLOAT_EQ(hitch->GetMatrix()->pos.z, 0.0f);
    EXPECT_LT(load->GetMatrix()->pos.y, 0.0f);
    EXPECT_GT(load->GetMatrix()->pos.z, 30.0f);
    ASSERT_EQ(m_Clump->Atomics().size(), 1u);
    EXPECT_GT(m_Clump->Atomics()[0]->GetGeometry()->GetNumVertices(), 0);
}
