/*
 * Reaches the display's effect options and facial animation list through the shared globals, and
 * computes the grey ramp of the water's Fresnel texture. The two lookups fetch the globals on each
 * call and give up quietly when a pointer on the way is null. A facial duration is sought in the
 * globals' list first and then in the actor cache, whose answers are added to that list. The
 * Fresnel functions keep no state.
 */
#include "EDisplay/Services/Display/FrameServices.h"

#include <cmath>
#include <string>

#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

void SetEffectOption(const char* name, int32_t value) {
    const CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals == nullptr || globals->Effects == nullptr || name == nullptr) return;
    TwRw::IEffectOptions* options = globals->Effects->GetOptions();
    if (options != nullptr) options->SetOption(name, value);
}

float GetFaceFxDuration(int32_t entityType, const char* group, const char* animation) {
    const CGlobalsBaseEx* globals = GetGlobalsBase();
    if (globals == nullptr || globals->FacialAnimations == nullptr || group == nullptr || animation == nullptr) {
        return -1.0f;
    }
    std::string lower(animation);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const SFacialAnimationEntry& entry : *globals->FacialAnimations) {
        if (static_cast<int64_t>(entry.Number) == entityType && entry.Group == group && entry.Animation == lower) {
            return entry.Duration;
        }
    }
    // Else from the actor itself, remembered for the next question.
    CFacialActorCache& actors = CFacialActorCache::Get();
    // A negative type has to stop here, because the cast below would turn -1 into 4294967295.
    if (entityType < 0) return -1.0f;
    const float duration =
        actors.GetAnimationDuration(actors.GetEntityTypes(), static_cast<uint32_t>(entityType), group, lower);
    // Only a found duration is stored, so a failed lookup is tried again at the next call.
    if (duration >= 0.0f) globals->FacialAnimations->push_back({static_cast<uint32_t>(entityType), group, lower, duration});
    return duration;
}

float FresnelPower(float base, float exponent) {
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// Texel 0 has a term of 1 and gives 150; texel 255 has a term of 0 and gives 37.5, cut to 37.
uint8_t FresnelTexel(int32_t i) {
    i = i < 0 ? 0 : i > 255 ? 255 : i;
    const float term = FresnelPower(1.0f - static_cast<float>(i) / 255.0f, 15.0f);
    return static_cast<uint8_t>(150.0f * (0.25f + 0.75f * term));
}

}  // namespace ED
