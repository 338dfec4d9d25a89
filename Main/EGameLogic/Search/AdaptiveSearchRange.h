#pragma once
// EGL::CAdaptiveSearchRange: a search radius that grows in steps while a
// repeated search finds nothing and shrinks to the step of the nearest find,
// with a turn interval per step, so that an entity searching every so often
// looks near at first and seldom far.
//
// Stored as a member object: "MinRange" (the first radius and the step
// between radii), "MinSearchFrequency" (the interval factor), "LastSearchTurn",
// "RangeIndex" (the current step), "ClosestIndex" (the step of the nearest
// find of the running search), "Logarithmic", "Searching" and "ForceSearch".
// The list of steps is rebuilt, not stored.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CAdaptiveSearchRange {
public:
    struct SRange {
        float SquaredRadius = 0.0f;
        float Radius = 0.0f;
        int32_t Interval = 0;
    };

    // 0 means no steps; any other value is clamped to one grid cell .. the
    // largest search radius.  The steps are rebuilt when the value changes.
    void SetMinRange(float radius);
    // At least 1; the steps are rebuilt when the value changes.
    void SetMinSearchFrequency(int32_t frequency);
    void SetLogarithmic(bool logarithmic);
    // The steps end at this radius (0: at the largest search radius).  Not
    // stored: an owner sets it again after loading.
    void SetMaxRange(float radius);
    // The next search starts at the smallest step, whatever its interval.
    void ResetToSmallest();

    // Starts a search at the turn: refused while one runs, without steps, or
    // (unless forced) before the current step's interval has passed since
    // the last search.
    bool BeginSearch(int32_t turn);
    int32_t GetNextSearchTurn() const;
    // Moves the last search so that the current step's next search falls
    // on the turn.
    void SetNextSearchTurn(int32_t turn);
    // The current step's radius, 0 without steps.
    float GetRange() const;
    void NoteFoundDistance(float distance) { NoteFoundSquaredDistance(distance * distance); }
    void NoteFoundSquaredDistance(float squaredDistance);
    // Ends the running search: one step out when nothing was found within
    // the current step, else to the step below the nearest find.
    void Adapt();

    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    const std::vector<SRange>& GetRanges() const { return m_Ranges; }

    float MinRange = 0.0f;
    int32_t MinSearchFrequency = 0;
    int32_t LastSearchTurn = 0;
    uint32_t RangeIndex = 0;
    uint32_t ClosestIndex = 0;
    bool Logarithmic = false;
    bool Searching = false;
    bool ForceSearch = false;

private:
    void Rebuild();
    std::vector<SRange> m_Ranges;
    float m_MaxRange = 0.0f;
};

}  // namespace EGL
