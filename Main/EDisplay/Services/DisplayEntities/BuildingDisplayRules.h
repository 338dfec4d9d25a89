#pragma once
// The rules by which a building's display follows its logic: how far the
// construction site and the building are drawn while it is built, how the
// shown progress closes on the logic's within a turn, when the night model
// is wanted, which fire nodes carry fire and which damage, how a list of
// particles follows a changing set of nodes, and the jitter of an upgrade
// and the drift of the collapse smoke.  The shake and the collapse draw
// from a generator of their own (the 15-bit generator the game's numbers
// come from), so that other users of random numbers are not disturbed.

#include <cstdint>
#include <vector>

#include "Platform/Common/Rand15.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Frame;
}

namespace ED {

// What GetClipHeight answers for a clump of the building: -1 draws it
// whole, 0 not at all.
struct SBuildingClipInput {
    float Progress = 1.0f;
    bool SwapPending = false;
    bool HasSite = false;     // a construction-site clump exists
    bool IsSite = false;      // the clump asked about is that site
    bool IsMain = false;      // the clump asked about is the main clump
    float SiteHeight = 0.0f;
    float MainHeight = 0.0f;
    float StoredClip = -1.0f;  // the clip height set last
};
float BuildingClipHeight(const SBuildingClipInput& in);

// The shown construction progress: within a turn it closes the given share
// of the gap to the logic's progress.
struct SBuildingConstruction {
    float Shown = 1.0f;
    float LastTurnProgress = 0.0f;

    // For a logic progress p below 1: the progress to show at the time.
    // Returns false (nothing shown changes) for p >= 1.
    bool Update(float p, uint32_t turn, float time);
};

// The light level above which a building at (x, y) shows its night model:
// 0.3 .. 0.8 over a map of width w and height h.
float BuildingNightThreshold(float x, float y, float width, float height);
bool IsBuildingNightWanted(float threshold, float lights, float fireFraction, float healthFraction);

// Splits the first n fire nodes (300 + i): i below floor(n * lower) go to
// the lower list, the rest below floor(n * upper) to the upper list.
void SplitBuildingFireNodes(uint32_t nodeCount, float upper, float lower, std::vector<int32_t>& upperNodes,
                            std::vector<int32_t>& lowerNodes);

// One particle effect of a building at a node frame.
struct SBuildingParticle {
    uint32_t Handle = 0;
    Platform::Kit::Frame* Frame = nullptr;
    Platform::Kit::Vec3 Start{0.0f, 0.0f, 0.0f};  // where it was started
};
// Starts, stops and finds the building's particle effects.
class IBuildingParticles {
public:
    virtual ~IBuildingParticles() = default;
    virtual uint32_t Start(Platform::Kit::Frame* frame, uint32_t effect, int32_t kind) = 0;
    virtual void Stop(uint32_t handle, bool fade) = 0;
    virtual bool Exists(uint32_t handle) const = 0;
    // Moves a particle effect (the collapse smoke drifts).
    virtual void Move(uint32_t handle, const Platform::Kit::Vec3& position) = 0;
    // The world height a particle effect may not rise above, its start
    // height being the highest (the construction dust stays on the part of
    // the building risen so far; infinity: no limit).
    virtual void SetHeightLimit(uint32_t handle, float height) = 0;
};
void StopBuildingParticles(std::vector<SBuildingParticle>& list, IBuildingParticles& particles, bool fade);
// Makes the list hold one particle per frame: a list that lost more than
// half of its particles starts anew; surplus particles go from the front
// (atFront) or the back, missing ones are started on the first frames at
// the front or on the frames past the list's end at the back.
void SyncBuildingParticles(std::vector<SBuildingParticle>& list, const std::vector<Platform::Kit::Frame*>& frames,
                           uint32_t effect, int32_t kind, bool atFront, IBuildingParticles& particles);

// The upgrade shake and the collapse drift.
class CBuildingRandom {
public:
    static constexpr uint32_t kCollapseSeed = 863204;
    static constexpr float kCollapseSeconds = 2.0f;

    // The main clump's offset in a turn of the upgrade: up to 15 units in x
    // and y (the same for the whole turn), sunk by the part still to build.
    Platform::Kit::Vec3 ShakeOffset(uint32_t turn, float progress, float baseHeight, float upgradeHeight);
    // Starts a frame of the collapse: every frame draws the same numbers.
    void BeginCollapseFrame() { m_Random.Seed(kCollapseSeed); }
    // Where a smoke particle that started at `start` is at burst time t
    // (0 .. 1 over the 2 seconds), drifting away from the building at
    // (x, y) over the ground height; two draws a particle.
    Platform::Kit::Vec3 CollapsePosition(const Platform::Kit::Vec3& start, float x, float y, float ground, float t);

private:
    Platform::Rand15 m_Random;
};

}  // namespace ED
