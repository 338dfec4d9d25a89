/*
 * Describes four kinds of effect props to the serializer, each with its own static member table
 * that starts with the CEffectProps members and adds the class's own. Every Serialize just hands
 * the object to its table, so a new field needs a table entry here to reach the files. The
 * particle and bone-animated props also report the model and animation IDs they use. The class
 * factory registrations at the end let each class be created from its class ID.
 */
#include "EDisplay/Props/ModelEffectProps.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

// Given to every member below except the base class entries, so a block may leave out any of them.
constexpr uint32_t kModelEffectOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& ParticleSystemPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The base class entry takes the first slot, so the inherited members are handled before
        // Model and EmitterLifeTime. The tables below keep the same order.
        Tw::InitMemberDescBaseClass<CEffectParticleSystemProps, CEffectProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEffectParticleSystemProps, Model), kModelsIDManagerKey,
                                   "Model", kModelEffectOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEffectParticleSystemProps, EmitterLifeTime),
                                "EmitterLifeTime", kModelEffectOptional);
    });
    return table;
}

Tw::CMemberTable& FlyingPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CFlyingEffectProps, CEffectProps>(b.Next(), nullptr, 0);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CFlyingEffectProps, Model), kModelsIDManagerKey, "Model",
                                   kModelEffectOptional);
    });
    return table;
}

Tw::CMemberTable& HAnimPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CHAnimEffectProps, CEffectProps>(b.Next(), nullptr, 0);
        // Model and Anim are tied to different ID managers. With the keys swapped, an animation
        // would be looked up among the models.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CHAnimEffectProps, Model), kModelsIDManagerKey, "Model",
                                   kModelEffectOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CHAnimEffectProps, Anim), kAnimationsIDManagerKey, "Anim",
                                   kModelEffectOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CHAnimEffectProps, UsePlayerID), "UsePlayerID",
                               kModelEffectOptional);
    });
    return table;
}

Tw::CMemberTable& SwarmPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CSwarmEffectProps, CEffectProps>(b.Next(), nullptr, 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, NumberOfAgents), "NumberOfAgents",
                                 kModelEffectOptional);
        // Each call takes the next slot from the builder captured by reference, so the order of
        // these calls is the order of the table.
        const auto real = [&](uint32_t offset, const char* name) {
            Tw::InitMemberDescFloat(b.Next(), offset, name, kModelEffectOptional);
        };
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, SwarmRadius), "SwarmRadius");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, SwarmHeightOffset), "SwarmHeightOffset");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentSize), "AgentSize");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentSizeBias), "AgentSizeBias");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentLifespan), "AgentLifespan");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentLifespanBias), "AgentLifespanBias");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentMaxSpeed), "AgentMaxSpeed");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, AgentTurnSpeed), "AgentTurnSpeed");
        // A string member does not fit the float helper, so it takes its slot directly, between
        // the agent values and the texture coordinates.
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CSwarmEffectProps, TextureName), "TextureName",
                                    kModelEffectOptional);
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, TexX0), "TexX0");
        real(TW_MEMBER_OFFSET(CSwarmEffectProps, TexX1), "TexX1");
    });
    return table;
}

}  // namespace

void CEffectParticleSystemProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    ParticleSystemPropsTable().Serialize(serializer, this);
}

// Appends without clearing or checking for duplicates, so one vector can gather the IDs of many
// effects. ID 0 means no model and is left out. The animations parameter stays unnamed because
// this class has none to add.
void CEffectParticleSystemProps::CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>&) const {
    if (Model != 0) models.push_back(Model);
}

void CFlyingEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    FlyingPropsTable().Serialize(serializer, this);
}

void CHAnimEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    HAnimPropsTable().Serialize(serializer, this);
}

// The two IDs are tested independently: with Model 0 and Anim 7, only 7 is appended, and only to
// the animations. Existing entries of both vectors are kept.
void CHAnimEffectProps::CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const {
    if (Model != 0) models.push_back(Model);
    if (Anim != 0) animations.push_back(Anim);
}

void CSwarmEffectProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SwarmPropsTable().Serialize(serializer, this);
}

// The registered ID is the same kClassId that GetClassIdentifier returns, which ties an object's
// reported class to the one the factory creates.
TW_REGISTER_CLASS(ED::CEffectParticleSystemProps, CEffectParticleSystemProps::kClassId);
TW_REGISTER_CLASS(ED::CFlyingEffectProps, CFlyingEffectProps::kClassId);
TW_REGISTER_CLASS(ED::CHAnimEffectProps, CHAnimEffectProps::kClassId);
TW_REGISTER_CLASS(ED::CSwarmEffectProps, CSwarmEffectProps::kClassId);

}  // namespace ED
