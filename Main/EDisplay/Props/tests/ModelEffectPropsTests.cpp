// The display props of the particle, flying, HAnim and swarm effects as the
// effect types' files give them: the base members first, then their own,
// defaults where the file says nothing, and the models and animations they
// name for the resource lists.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/ModelEffectProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

template <class T>
std::unique_ptr<T> ReadEffectProps(const std::string& body) {
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(T::kClassId));
    auto* props = dynamic_cast<T*>(made.get());
    EXPECT_NE(props, nullptr);
    if (props == nullptr) return nullptr;
    made.release();
    EDConfigTest::ReadXml(*props, std::string(EDConfigTest::kXmlHead) + "<Display>" + body + "</Display>", "Display");
    return std::unique_ptr<T>(props);
}

TEST(ModelEffectProps, EachClassReadsTheBaseThenItsOwnMembers) {
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager textures{ED::kEffectTexturesIDManagerKey};

    auto particles = ReadEffectProps<ED::CEffectParticleSystemProps>(
        "<Textures><Texture>FX_Fire01</Texture></Textures>"
        "<Model>FX_Fire</Model><EmitterLifeTime>2.5</EmitterLifeTime>");
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->Textures.size(), 1u);
    EXPECT_EQ(particles->Textures[0], textures.GetIDByName("FX_Fire01"));
    EXPECT_EQ(particles->Model, models.GetIDByName("FX_Fire"));
    EXPECT_FLOAT_EQ(particles->EmitterLifeTime, 2.5f);

    auto flying = ReadEffectProps<ED::CFlyingEffectProps>("<Model>FX_Arrow</Model>");
    ASSERT_NE(flying, nullptr);
    EXPECT_EQ(flying->Model, models.GetIDByName("FX_Arrow"));

    auto hanim = ReadEffectProps<ED::CHAnimEffectProps>(
        "<Model>FX_Flag</Model><Anim>FX_Flag_Wave</Anim><UsePlayerID>true</UsePlayerID>");
    ASSERT_NE(hanim, nullptr);
    EXPECT_EQ(hanim->Anim, animations.GetIDByName("FX_Flag_Wave"));
    EXPECT_TRUE(hanim->UsePlayerID);

    // What the file leaves out keeps its default.
    auto swarm = ReadEffectProps<ED::CSwarmEffectProps>(
        "<NumberOfAgents>40</NumberOfAgents><AgentSize>4</AgentSize><TextureName>FX_Bee</TextureName>"
        "<TexX1>0.5</TexX1>");
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->NumberOfAgents, 40u);
    EXPECT_FLOAT_EQ(swarm->AgentSize, 4.0f);
    EXPECT_STREQ(swarm->TextureName.c_str(), "FX_Bee");
    EXPECT_FLOAT_EQ(swarm->TexX1, 0.5f);
    EXPECT_FLOAT_EQ(swarm->SwarmRadius, 200.0f);
    EXPECT_FLOAT_EQ(swarm->AgentMaxSpeed, 15.0f);
    EXPECT_FLOAT_EQ(swarm->AgentSizeBias, 10.0f);

    // Written and read again, the members come back.
    ED::CHAnimEffectProps copy;
    EDConfigTest::ReadXml(copy, EDConfigTest::WriteXml(*hanim, "Display"), "Display");
    EXPECT_EQ(copy.Model, hanim->Model);
    EXPECT_EQ(copy.Anim, hanim->Anim);

    // The resource lists: the particle and HAnim props add what they name
    // (nothing for 0), the others nothing.
    std::vector<uint32_t> modelList, animationList;
    particles->CollectResourceIDs(modelList, animationList);
    hanim->CollectResourceIDs(modelList, animationList);
    flying->CollectResourceIDs(modelList, animationList);
    swarm->CollectResourceIDs(modelList, animationList);
    ED::CEffectParticleSystemProps empty;
    empty.CollectResourceIDs(modelList, animationList);
    EXPECT_EQ(modelList, (std::vector<uint32_t>{particles->Model, hanim->Model}));
    EXPECT_EQ(animationList, (std::vector<uint32_t>{hanim->Anim}));
}

}  // namespace
