// Feeds arbitrary stored logic effects and effect props to their readers:
// the first byte chooses the class (fire, swarm, seasonal proxy and splash
// props; splash, bee swarm and fire effects; the particle effect places and
// the permanent effects of an entity and their props); the rest is the
// "root" block in any serialized form.  What reads is written again in the
// binary form and must read back to the same bytes.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Effects/EffectFire.h"
#include "EGameLogic/Effects/SeasonalEffectProxy.h"
#include "EGameLogic/Effects/SplashEffect.h"
#include "EGameLogic/Effects/SwarmEffect.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "EGameLogic/VisualSlots/ParticleEffectAttachmentBehavior.h"
#include "EGameLogic/VisualSlots/PermanentEffectBehavior.h"
#include "FuzzSupport.h"

namespace {

template <class T>
void EffectFuzzOne(const uint8_t* data, size_t size) {
    auto object = std::make_unique<T>();
    if (!TwFuzz::ReadRootBlock(data, size, *object)) return;
    const std::string written = TwFuzz::WriteRootBlock(*object, Tw::SerializationModeBinary);
    auto again = std::make_unique<T>();
    if (!TwFuzz::ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), *again) ||
        TwFuzz::WriteRootBlock(*again, Tw::SerializationModeBinary) != written) {
        abort();
    }
}

template <class T>
void EffectFuzzSeed(const char* folder, const char* name, T& object, char kind) {
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        TwFuzz::WriteSeed(folder, name + std::to_string(mode),
                          std::string(1, kind) + TwFuzz::WriteRootBlock(object, mode));
    }
}

constexpr uint8_t kEffectFuzzKinds = 10;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The stored types are named: entity types, effect types, sounds.
    static const uint32_t kKeys[] = {EGL::kEntityTypesIDManagerKey, EGL::kEffectTypesIDManagerKey,
                                     EGL::kLogicSoundsIDManagerKey, EGL::kSoundProjectileTypesIDManagerKey};
    TwFuzz::RegisterTwoNameIDManagers(kKeys, "EffectStateFuzz");
    if (const char* folder = TwFuzz::SeedFolder()) {
        EGL::CEffectFireProps fire;
        fire.SoundID = 1;
        EffectFuzzSeed(folder, "fireprops", fire, 0);
        EGL::CSwarmEffectProps swarm;
        swarm.TargetTypes = {1, 2};
        EffectFuzzSeed(folder, "swarmprops", swarm, 1);
        EGL::CSeasonalEffectProxyProps proxy;
        proxy.Effects = {1, 2, 0};
        EffectFuzzSeed(folder, "proxyprops", proxy, 2);
        EGL::CSplashEffectProps splash;
        splash.DamageRadiusList = {{100, 100}, {200, 50}, {300, 25}};
        splash.ImpactEffectID = 2;
        EffectFuzzSeed(folder, "splashprops", splash, 3);
        EGL::CSplashEffect stone;
        stone.DamageRadiusList = splash.DamageRadiusList;
        stone.DoNotDamageIDs = {65537, 65538};
        stone.Damage = 20;
        EffectFuzzSeed(folder, "splash", stone, 4);
        EGL::CBeeSwarmEffect bees;
        bees.Slot.Targets = {EGL::C2DVector(1, 2), EGL::C2DVector(3, 4)};
        bees.Slot.UseSpeedModifierForTargets = {true, false};
        bees.DefaultTargets = bees.Slot.Targets;
        bees.SubSwarmPositions = bees.Slot.Targets;
        bees.SubSwarmsInPersuit = {false, true};
        bees.TargetEntities = {65537};
        EffectFuzzSeed(folder, "bees", bees, 5);
        EGL::CEffectFire burning;
        burning.LastSpreadTime = 40;
        burning.HasSpread = true;
        EffectFuzzSeed(folder, "fire", burning, 6);
        EGL::CParticleEffectAttachmentBehavior places;
        places.Args.Entries[2] = {10, 1, 25};
        EffectFuzzSeed(folder, "places", places, 7);
        EGL::CPermanentEffectBehavior permanent;
        permanent.Effects = {65537};
        EffectFuzzSeed(folder, "permanent", permanent, 8);
        EGL::CPermanentEffectBehaviorProps permanentProps;
        permanentProps.EffectTypes = {1, 2};
        EffectFuzzSeed(folder, "permanentprops", permanentProps, 9);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 18)) return 0;
    switch (data[0] % kEffectFuzzKinds) {
        case 0: EffectFuzzOne<EGL::CEffectFireProps>(data + 1, size - 1); break;
        case 1: EffectFuzzOne<EGL::CSwarmEffectProps>(data + 1, size - 1); break;
        case 2: EffectFuzzOne<EGL::CSeasonalEffectProxyProps>(data + 1, size - 1); break;
        case 3: EffectFuzzOne<EGL::CSplashEffectProps>(data + 1, size - 1); break;
        case 4: EffectFuzzOne<EGL::CSplashEffect>(data + 1, size - 1); break;
        case 5: EffectFuzzOne<EGL::CBeeSwarmEffect>(data + 1, size - 1); break;
        case 6: EffectFuzzOne<EGL::CEffectFire>(data + 1, size - 1); break;
        case 7: EffectFuzzOne<EGL::CParticleEffectAttachmentBehavior>(data + 1, size - 1); break;
        case 8: EffectFuzzOne<EGL::CPermanentEffectBehavior>(data + 1, size - 1); break;
        default: EffectFuzzOne<EGL::CPermanentEffectBehaviorProps>(data + 1, size - 1); break;
    }
    return 0;
}
