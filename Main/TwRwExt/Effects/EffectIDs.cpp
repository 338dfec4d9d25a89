#include "TwRwExt/Effects/EffectIDs.h"

namespace TwRw {

Tw::SNamedIDList& GetStaticEffectIDList() {
    static Tw::SNamedIDList list;
    return list;
}

const CStaticEffectID g_EffectID_Default("Default");
const CStaticEffectID g_EffectID_SimpleObject("SimpleObject");
const CStaticEffectID g_EffectID_SimpleObjectUVAnim("SimpleObjectUVAnim");
const CStaticEffectID g_EffectID_SkinnedObject("SkinnedObject");
const CStaticEffectID g_EffectID_Fallback("Fallback");
const CStaticEffectID g_EffectID_SimpleParticle("SimpleParticle");
const CStaticEffectID g_EffectID_SimpleParticleAdditive("SimpleParticleAdditive");

namespace {

// The effects the display parts draw with.  Each part declares its own when
// it is built; until then they are declared here so that every name is on
// the list from the start (their proxies resolve to null while their files
// do not exist).
const CStaticEffectID kDisplayEffects[] = {
    CStaticEffectID("Null"),
    CStaticEffectID("Placement"),
    CStaticEffectID("WallPlacement"),
    CStaticEffectID("SpeedTreeBranch"),
    CStaticEffectID("SpeedTreeFrond"),
    CStaticEffectID("SpeedTreeLeaf"),
    CStaticEffectID("SpeedTreeBillboard"),
    CStaticEffectID("SpeedTreeBranchFalling"),
    CStaticEffectID("SpeedTreeFrondFalling"),
    CStaticEffectID("SpeedTreeLeafFalling"),
    CStaticEffectID("BuildAid"),
    CStaticEffectID("BuildAidSimple"),
    CStaticEffectID("Scattering"),
    CStaticEffectID("LandscapeIce"),
    CStaticEffectID("LandscapeWaterFoW"),
    CStaticEffectID("LandscapeTerrainFast"),
    CStaticEffectID("LandscapeTerrainReflection"),
    CStaticEffectID("LandscapeTerrainBakingColor"),
    CStaticEffectID("LandscapeTerrainBakingFX"),
    CStaticEffectID("LandscapeTerrainBakingMerge"),
    CStaticEffectID("LandscapeWaterShoreWave"),
    CStaticEffectID("Synchronizer"),
    CStaticEffectID("Aura"),
    CStaticEffectID("SkyDome"),
    CStaticEffectID("CloudLayer"),
    CStaticEffectID("TwoPassBlur"),
    CStaticEffectID("OcclusionEffect"),
    CStaticEffectID("BorderPins"),
    CStaticEffectID("Road"),
    CStaticEffectID("Clutter"),
    CStaticEffectID("DecalSelection"),
    CStaticEffectID("DecalDoodad"),
    CStaticEffectID("DecalBuildAid"),
    CStaticEffectID("LandscapeTerrainFogOfWar"),
    CStaticEffectID("DebugTex"),
    CStaticEffectID("LandscapeTerrainRefraction"),
    CStaticEffectID("ShadowMapPlanarGenerate"),
    CStaticEffectID("LandscapeShadowPlanar"),
    CStaticEffectID("GenerateHWShadowMap"),
    CStaticEffectID("LandscapeTerrainDynamicColors"),
    CStaticEffectID("WaterSplash"),
    CStaticEffectID("GroundSplash"),
    CStaticEffectID("Swarm"),
    CStaticEffectID("EmbeddedSeam"),
    // Declared a second time by the parts that draw the shadows and the
    // embedded objects.
    CStaticEffectID("SimpleObject"),
    CStaticEffectID("LandscapeShadowPlanar"),
};

}  // namespace

namespace Testing {
void ResetStaticEffectIDs() { Tw::ResolveNamedIDs(&GetStaticEffectIDList(), nullptr, 0); }
}  // namespace Testing

}  // namespace TwRw
