/*
 * Turns a building's logic state into numbers and particle changes for its display. The free
 * functions keep no state: clip height, night threshold and fire node split follow from their
 * arguments alone, and the particle functions work on a list the caller owns.
 * SBuildingConstruction carries its progress from call to call. CBuildingRandom has one generator
 * for both shake and collapse, so a collapse frame has to begin with BeginCollapseFrame before its
 * positions are asked for.
 */
#include "EDisplay/Services/DisplayEntities/BuildingDisplayRules.h"

#include <algorithm>
#include <cmath>

namespace ED {

float BuildingClipHeight(const SBuildingClipInput& in) {
    if (in.SwapPending || in.Progress >= 1.0f) return -1.0f;
    if (!in.HasSite) return in.StoredClip;
    // The site rises during the first 40 %, the building during the rest.
    if (in.Progress < 0.4f) return in.IsSite ? in.Progress / 0.4f * in.SiteHeight : 0.0f;
    // The remaining 60 % is stretched over the full height: at progress 0.7 a main clump 300 high
    // is clipped at 150. Other clumps, the finished site among them, are drawn whole.
    return in.IsMain ? (in.Progress - 0.4f) * in.MainHeight / 0.6f : -1.0f;
}

bool SBuildingConstruction::Update(float p, uint32_t turn, float time) {
    if (p >= 1.0f) return false;
    if (p <= 0.01f) {
        Shown = 0.0f;
    } else {
        // A turn lasts 0.1 seconds; a time before the turn's start counts as its start.
        const float share = std::max(0.0f, (time - static_cast<float>(turn) * 0.1f) / 0.1f);
        Shown = LastTurnProgress + (p - LastTurnProgress) * share;
    }
    // The next call starts from what was shown, not from the turn's first value: from 0.2 towards
    // 0.3, half a turn shows 0.25, and a call at three quarters then shows 0.2875.
    if (p != LastTurnProgress) LastTurnProgress = Shown;
    return true;
}

float BuildingNightThreshold(float x, float y, float width, float height) {
    const float extent = width + height;
    // Written as a negation so that a NaN extent also ends here, as zero and negative ones do.
    if (!(extent > 0.0f)) return 0.3f;
    // Ten half waves run along x + y, so buildings switch at different light levels, yet each
    // place keeps its own: a twentieth of the extent gives 0.8, a tenth gives 0.3.
    return 0.3f + 0.5f * std::fabs(std::sin((x + y) / extent * 31.415927f));
}

bool IsBuildingNightWanted(float threshold, float lights, float fireFraction, float healthFraction) {
    lights = std::clamp(lights, 0.0f, 1.0f);
    return threshold < lights && fireFraction <= 0.0f && healthFraction >= 1.0f;
}

void SplitBuildingFireNodes(uint32_t nodeCount, float upper, float lower, std::vector<int32_t>& upperNodes,
                            std::vector<int32_t>& lowerNodes) {
    const auto n = static_cast<float>(nodeCount);
    const auto f = static_cast<int32_t>(std::floor(n * lower));
    const auto g = static_cast<int32_t>(std::floor(n * upper));
    // With 8 nodes, lower 0.25 and upper 0.5, nodes 300 and 301 go to the lower list, 302 and 303
    // to the upper. The lists are appended to, not cleared, and upper gets nothing when it does
    // not exceed lower.
    for (int32_t i = 0; i < std::max(f, g); ++i) (i < f ? lowerNodes : upperNodes).push_back(300 + i);
}

void StopBuildingParticles(std::vector<SBuildingParticle>& list, IBuildingParticles& particles, bool fade) {
    for (const SBuildingParticle& particle : list) particles.Stop(particle.Handle, fade);
    list.clear();
}

void SyncBuildingParticles(std::vector<SBuildingParticle>& list, const std::vector<Platform::Kit::Frame*>& frames,
                           uint32_t effect, int32_t kind, bool atFront, IBuildingParticles& particles) {
    const auto gone = static_cast<size_t>(std::count_if(
        list.begin(), list.end(), [&](const SBuildingParticle& p) { return !particles.Exists(p.Handle); }));
    // Three dead out of four restart the list; exactly half do not, and those dead entries keep
    // their places in the count.
    if (gone * 2 > list.size()) StopBuildingParticles(list, particles, true);
    const size_t c = frames.size();
    if (list.empty()) {
        for (Platform::Kit::Frame* frame : frames) list.push_back({particles.Start(frame, effect, kind), frame});
        return;
    }
    if (list.size() > c) {
        while (list.size() > c) {
            const auto victim = atFront ? list.begin() : list.end() - 1;
            particles.Stop(victim->Handle, true);
            list.erase(victim);
        }
    } else if (list.size() < c) {
        const size_t b = list.size();
        if (atFront) {
            // Collected apart and inserted in one go, so the new entries stand in frame order
            // ahead of the old ones.
            std::vector<SBuildingParticle> added;
            for (size_t i = 0; i < c - b; ++i) added.push_back({particles.Start(frames[i], effect, kind), frames[i]});
            list.insert(list.begin(), added.begin(), added.end());
        } else {
            for (size_t i = b; i < c; ++i) list.push_back({particles.Start(frames[i], effect, kind), frames[i]});
        }
    }
}

Platform::Kit::Vec3 CBuildingRandom::ShakeOffset(uint32_t turn, float progress, float baseHeight,
                                                 float upgradeHeight) {
    // Seeding with the turn gives every frame of that turn the same offset.
    m_Random.Seed(turn);
    const auto r1 = static_cast<float>(m_Random.Next());
    const auto r2 = static_cast<float>(m_Random.Next());
    constexpr auto kMax = static_cast<float>(Platform::Rand15::kMax);
    return {r1 / kMax * 15.0f, r2 / kMax * 15.0f, baseHeight - upgradeHeight * (1.0f - progress)};
}

Platform::Kit::Vec3 CBuildingRandom::CollapsePosition(const Platform::Kit::Vec3& start, float x, float y,
                                                      float ground, float t) {
    constexpr auto kMax = static_cast<float>(Platform::Rand15::kMax);
    // Both draws happen for each particle, so particles must be asked for in the same order every
    // frame, or they would swap paths.
    const auto r1 = static_cast<float>(m_Random.Next());
    const auto r2 = static_cast<float>(m_Random.Next());
    const float d = start.z - ground;
    // The sideways reach lies between 0.6 m and m: a start 600 above the ground gives m = 400 and
    // a reach of 240 to 400.
    const float m = std::max(200.0f, d / 1.5f);
    const float r = m / 2.5f;
    const float vx = m - r1 / kMax * r;
    const float vy = m - r2 / kMax * r;
    const float root = std::sqrt(std::max(0.0f, t));
    const float sx = start.x - x > 0.0f ? 1.0f : -1.0f;
    const float sy = start.y - y > 0.0f ? 1.0f : -1.0f;
    // The square root spreads the smoke fast at first while the cube holds back the fall: at t =
    // 0.25 half the reach is covered but only 1/64 of the drop. At t = 1 the particle is at ground
    // height.
    return {start.x + sx * vx * root, start.y + sy * vy * root, start.z - d * t * t * t};
}

}  // namespace ED
