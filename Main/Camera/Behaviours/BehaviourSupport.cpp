/*
 * Guards loading: the first infinity or NaN among the given floats raises an error, while an empty
 * list passes.
 */
#include "Camera/Behaviours/BehaviourSupport.h"

#include "TwLib/Errors/Exception.h"

namespace ECam {

void RequireFinite(std::initializer_list<float> values) {
    for (float v : values) {
        if (!std::isfinite(v)) Tw::ThrowFormattedError("A stored camera value is not a finite number!");
    }
}

}  // namespace ECam
