/*
 * Serializes the snow and rain effect props through member tables that tie a member's offset to
 * its tag name in the type data. Serialize fetches its class's table, built on the first call and
 * shared by that class's objects from then on, and lets it read or write the members in place.
 * Both classes are registered by class ID, and the rain props also name their model for the
 * resource lists.
 */
#include "EDisplay/Props/WeatherEffectProps.h"

#include <algorithm>

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

// Put on the classes' own members, so a tag missing from the type data leaves the header's default
// in place.
constexpr uint32_t kWeatherPropsOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& SnowPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // The base class entry must stay first, as the base members come ahead of these in the
        // stored layout.
        Tw::InitMemberDescBaseClass<CEffectSnowProps, CEffectProps>(b.Next(), nullptr, 0);
        const auto count = [&](uint32_t offset, const char* name) {
            Tw::InitMemberDescUInt32(b.Next(), offset, name, kWeatherPropsOptional);
        };
        const auto real = [&](uint32_t offset, const char* name) {
            Tw::InitMemberDescFloat(b.Next(), offset, name, kWeatherPropsOptional);
        };
        count(TW_MEMBER_OFFSET(CEffectSnowProps, MaxParticlesNum), "MaxParticlesNum");
        count(TW_MEMBER_OFFSET(CEffectSnowProps, NewParticlesPerSecond), "NewParticlesPerSecond");
        count(TW_MEMBER_OFFSET(CEffectSnowProps, DeletedParticlesPerSecond), "DeletedParticlesPerSecond");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, ParticleSize), "ParticleSize");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, ParticleZSpeedMin), "ParticleZSpeedMin");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, ParticleZSpeedMax), "ParticleZSpeedMax");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, CylinderRadius), "CylinderRadius");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, CylinderZMin), "CylinderZMin");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, CylinderZMax), "CylinderZMax");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, FlowSimulationDeltaTime), "FlowSimulationDeltaTime");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, FlowSimulationTimeScale), "FlowSimulationTimeScale");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, WindSpeedScale), "WindSpeedScale");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, WindViscosity), "WindViscosity");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, AppliedForceMin), "AppliedForceMin");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, AppliedForceMax), "AppliedForceMax");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, ForceTimeMin), "ForceTimeMin");
        real(TW_MEMBER_OFFSET(CEffectSnowProps, ForceTimeMax), "ForceTimeMax");
    });
    return table;
}

Tw::CMemberTable& RainPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CDisplayEffectRainProps, CEffectProps>(b.Next(), nullptr, 0);
        // The type data holds a model name, the member its ID; the models ID manager's key links
        // the two.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CDisplayEffectRainProps, RainSphereModel),
                                   kModelsIDManagerKey, "RainSphereModel", kWeatherPropsOptional);
    });
    return table;
}

}  // namespace

void CEffectSnowProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    SnowPropsTable().Serialize(serializer, this);
    // The limit is applied on reading only: 70000 becomes 65535, while 3000 stays as it is.
    if (serializer->IsReading()) MaxParticlesNum = std::min(MaxParticlesNum, kMaxParticlesLimit);
}

void CDisplayEffectRainProps::Serialize(Tw::ISerializer* serializer, uint32_t) {
    RainPropsTable().Serialize(serializer, this);
}

void CDisplayEffectRainProps::CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>&) const {
    // 0 stands for no model and must not reach the list. The animations list is left untouched.
    if (RainSphereModel != 0) models.push_back(RainSphereModel);
}

TW_REGISTER_CLASS(ED::CEffectSnowProps, CEffectSnowProps::kClassId);
TW_REGISTER_CLASS(ED::CDisplayEffectRainProps, CDisplayEffectRainProps::kClassId);

}  // namespace ED
