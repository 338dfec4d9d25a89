#pragma once
// The colour-set editor: one tuning dialog for the colour set being
// edited, its four season colours and its wet factor as sliders over
// 0 .. 1.  Sliders change the set in the colour-set cache, so everything
// tinted by it shows the change at once; Save writes the set's file, Reset
// puts the defaults back (grey 0.5, alpha 0, wet factor 0), Close hides
// the dialog.

#include <cstdint>

#include "EDisplay/Services/Tuning/ParameterDialog.h"

namespace Tw {
class CStr;
}

namespace ED {

// The colour set the editor edits (0 at start).
uint32_t GetEditedColorSet();
void SetEditedColorSet(uint32_t id);

enum class ESeasonColor { Spring, Summer, Fall, Winter };

// One channel of a season colour of the edited set (read through the
// cache, which loads the set; written into the cached set).
template <ESeasonColor Season, int Channel>
struct SSeasonColorValue {
    static float Get();
    static void Set(float value);
};
template <int Channel>
using SGetSpringColor = SSeasonColorValue<ESeasonColor::Spring, Channel>;
template <int Channel>
using SGetSummerColor = SSeasonColorValue<ESeasonColor::Summer, Channel>;
template <int Channel>
using SGetFallColor = SSeasonColorValue<ESeasonColor::Fall, Channel>;
template <int Channel>
using SGetWinterColor = SSeasonColorValue<ESeasonColor::Winter, Channel>;

struct SGetWetFactor {
    static float Get();
    static void Set(float value);
};

class CSeasonColorSetEditor final : public CParameterDialog {
public:
    explicit CSeasonColorSetEditor(IGUIManager* manager);
    // The title static: "Color Set Editor: " and the set's name.
    void SetTitle(const Tw::CStr& name);

    class CSaveButton;
    class CEditorButton;
    class CResetButton;
    class CCloseButton;
};

// Opens the editor on the set of that name, or closes it when it shows
// already; a name the colour-set names do not know does nothing.
void EditColorSet(const char* name);

}  // namespace ED
