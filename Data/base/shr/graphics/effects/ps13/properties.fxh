// The yes/no and number properties the engine reads from every effect it
// loads: how its states are saved and what kind of effect it is.  An effect
// #defines the values that differ from these defaults before it includes
// this file, and declares its string properties (the effects that stand in
// for it) itself: the macros reach the GLSL too, which has no strings.
// The effects of both folders include it; includes resolve inside the
// including effect's folder, so "ps13" keeps a copy of it (a test keeps
// the two alike).

#ifndef TW_DO_NOT_SAVE_STATES
#define TW_DO_NOT_SAVE_STATES false
#endif
#ifndef TW_SAVE_STATES2
#define TW_SAVE_STATES2 false
#endif
#ifndef TW_SAVE_SHADER_STATE
#define TW_SAVE_SHADER_STATE false
#endif
#ifndef TW_IS_UNIT
#define TW_IS_UNIT false
#endif
#ifndef TW_OCCLUSION_RECEIVER
#define TW_OCCLUSION_RECEIVER false
#endif
#ifndef TW_OCCLUSION_CASTER
#define TW_OCCLUSION_CASTER false
#endif
#ifndef TW_REQUIRES_TANGENTS
#define TW_REQUIRES_TANGENTS false
#endif
#ifndef TW_PARTICLE_EFFECT
#define TW_PARTICLE_EFFECT false
#endif
#ifndef TW_DECAL
#define TW_DECAL false
#endif
#ifndef TW_PRIORITY
#define TW_PRIORITY 0
#endif

bool EffectProperty_DoNotSaveStates = TW_DO_NOT_SAVE_STATES;
bool EffectProperty_SaveStates2 = TW_SAVE_STATES2;
bool EffectProperty_SaveShaderState = TW_SAVE_SHADER_STATE;
bool EffectProperty_IsUnit = TW_IS_UNIT;
bool EffectProperty_OcclusionReceiver = TW_OCCLUSION_RECEIVER;
bool EffectProperty_OcclusionCaster = TW_OCCLUSION_CASTER;
bool EffectProperty_RequiresTangents = TW_REQUIRES_TANGENTS;
bool EffectProperty_PostEffect = false;
bool EffectProperty_Decal = TW_DECAL;
bool EffectProperty_ParticleEffect = TW_PARTICLE_EFFECT;
int EffectProperty_Priority = TW_PRIORITY;
