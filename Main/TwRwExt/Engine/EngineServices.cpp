/*
 * Holds the one process-wide set of service makers. It is built from the defaults on first use, so
 * a replacement made before any read still wins. Setting overwrites the whole set, null makers
 * included, and the getter's reference shows later replacements.
 */
#include "TwRwExt/Engine/EngineServices.h"

#include "TwRwExt/Pipeline/EffectPipeline.h"
#include "TwRwExt/Resources/DynamicIB16.h"
#include "TwRwExt/Resources/DynamicTextures.h"
#include "TwRwExt/Resources/RwTextures.h"

namespace TwRw {
namespace {

SEngineServiceMakers& ServiceMakers() {
    static SEngineServiceMakers makers = DefaultEngineServiceMakers();
    return makers;
}

}  // namespace

SEngineServiceMakers DefaultEngineServiceMakers() {
    SEngineServiceMakers m;
    m.CreateEffects = &CreateEffectsWithPipeline;
    m.CreateRwTextures = &CreateRwTextures;
    m.CreateDynamicIB16 = &CreateDynamicIB16;
    m.CreateDynTexMgr = &CreateDynTexMgr;
    return m;
}

void SetEngineServiceMakers(const SEngineServiceMakers& makers) { ServiceMakers() = makers; }

const SEngineServiceMakers& GetEngineServiceMakers() { return ServiceMakers(); }

}  // namespace TwRw
