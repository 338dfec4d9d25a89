#pragma once
// Small operations that tie models to the weather and to the display's
// animation clock: flags and pennants of building hierarchies swaying in
// the wind, the wind's push on the particles of models affected by the
// environment, the render callback a model atomic needs for morph targets
// and texture-coordinate animation (morphs advanced at most once a frame),
// and the texture extent of a decal model ("doodad").

#include <cstdint>
#include <functional>
#include <optional>

namespace Platform::Kit {
class Atomic;
class Frame;
class HAnimHierarchy;
}

namespace ED {

class IWeather;

// Sway angle (degrees) at time t: 0 without a weather; else with the
// scaled wind a and the wind strength w, cos(2 pi a / w) x 10 x a (a / w
// taken as 0 when w is 0).
float SwayAngle(IWeather* weather, float t);

// Turns the sway nodes below `root` by the change from `previous` to the
// sway of time t and answers the new sway: the child frames of a node
// 260 .. 264 about x, 266 .. 270 about y, 250 .. 259 about z (by twice the
// sway plus the base angle); a child whose hierarchy node has flag 4 passes
// the turn on to its own children.  Callers keep the answer and pass it as
// `previous` next time; the base is the entity's orientation negated.
// `turnedBefore` says whether an earlier call turned these frames: the
// nodes about z then always turn back by what that call gave them, also
// when its sway was 0 (the base angle alone), so a calm wind does not add
// the base again every frame.
float SwayFrames(IWeather* weather, Platform::Kit::HAnimHierarchy* hierarchy, Platform::Kit::Frame* root, float base,
                 float t, float previous, bool turnedBefore);

// Sways the nodes of a hierarchy's matrices (after an animation wrote
// them) and answers the sway of time t: the children of a node 260 .. 263
// turn about x by the sway, of 266 .. 269 about y, of 250 .. 259 about z by
// twice the sway plus the base angle, each about the position of the
// first child turned below that node; a child with flag 4 passes the turn
// on to its own children.
float SwayHierarchy(IWeather* weather, Platform::Kit::HAnimHierarchy* hierarchy, float base, float t);

// A decal model's tile counts (100 world units a tile) and texture
// rectangle.
struct SDoodadExtent {
    int32_t TilesX = 0, TilesY = 0;
    float MinU = 0.0f, MaxV = 1.0f, MaxU = 1.0f, MinV = 0.0f;
};
SDoodadExtent GetDoodadExtent(const Platform::Kit::Atomic* atomic);

// Atomic flags the choices read.
inline constexpr uint32_t kAtomicFlagParticles = 0x08;
inline constexpr uint32_t kAtomicFlagTextureAnimation = 0x10;

enum class EAtomicRenderCallback { Default, Morph, TextureAnimation, Particles };
// Particle atomics go to the particle set-up; more than one morph target
// takes the morph callback, else the texture-animation flag its callback.
EAtomicRenderCallback ChooseAtomicRenderCallback(uint32_t atomicFlags, int32_t morphTargets);

// Atom-data flag: the atomic keeps its own texture-animation time (in the
// atom data's value), which its render callback applies before each draw.
inline constexpr uint8_t kAtomFlagOwnAnimationTime = 0x01;
// Stores the atomic's texture-animation time and sets that flag.
void SetAtomicAnimationTime(Platform::Kit::Atomic* atomic, float time);
// The texture-animation render callback: an atomic with its own animation
// time has the texture animations of its materials set to that time and
// applied, then it is drawn as usual.  Clones share their geometry and its
// materials, so each clone is drawn at its own time, not at the time of
// whichever clone was updated last.
Platform::Kit::Atomic* TextureAnimationRenderCallback(Platform::Kit::Atomic* atomic);
// The morph render callback: an atomic not yet advanced at the display
// animation clock's stamp (its own stamp kept in its atom data's value)
// takes the stamp and moves its morph on by the clock's step, then it is
// drawn as usual.  Drawn many times a frame, it moves once.
Platform::Kit::Atomic* MorphRenderCallback(Platform::Kit::Atomic* atomic);
// Gives a model atomic the render callback ChooseAtomicRenderCallback
// picks.  Particle atomics keep the kit's particle drawing.
void SetupAtomicRenderCallback(Platform::Kit::Atomic* atomic);

// Whether a model atomic's emitters get the wind: a particle atomic whose
// user data "wind" is above 0, or has no "wind" while its type is affected
// by the environment.
bool TakesParticleWind(uint32_t atomicFlags, std::optional<float> wind, bool affectedByEnvironment);
// The push a particle update adds to the first property's first component.
inline float ParticleWindPush(float windAt, std::optional<float> wind) { return windAt * 0.5f * wind.value_or(1.0f); }
// An atomic's "wind" user property as a number (none without one; 0 for
// one that is not a finite number).
std::optional<float> GetParticleWindValue(Platform::Kit::Atomic* atomic);
// The wind at the display's current time (the weather's GetWindAt).
using FParticleWindAt = std::function<float()>;
// Gives every emitter of a particle atomic that takes the wind an update
// callback that moves its particles along x by ParticleWindPush of the wind
// at that moment and the atomic's "wind" value; answers whether it did.
// Other atomics are left alone.
bool SetupWindParticles(Platform::Kit::Atomic* atomic, bool affectedByEnvironment, const FParticleWindAt& windAt);

// The display's animation clock: the frame bumps the stamp and stores its
// elapsed time while morph animation runs; an atomic's morph advances when
// its own stamp lags the clock's.
class CDisplayAnimationClock {
public:
    void Tick(float elapsed, bool morphAnimationOff) {
        if (morphAnimationOff) return;
        ++m_Stamp;
        m_Step = elapsed;
    }
    // The step to advance an atomic's morph by now (0: already advanced this
    // frame); the atomic's stamp follows the clock.
    float MorphStep(uint32_t& atomicStamp) const {
        if (atomicStamp == m_Stamp) return 0.0f;
        atomicStamp = m_Stamp;
        return m_Step;
    }
    uint32_t GetStamp() const { return m_Stamp; }
    float GetStep() const { return m_Step; }

private:
    uint32_t m_Stamp = 0;
    float m_Step = 0.0f;
};

// The display's clock, which the frame ticks (one for the process).
CDisplayAnimationClock& GetDisplayAnimationClock();

// An animation driver's starting state.
struct SAnimationDriver {
    float First[2] = {0.0f, 1.0f};
    float Second[2] = {0.0f, 1.0f};
    uint8_t Flags[3] = {0, 0, 0};
};

}  // namespace ED
