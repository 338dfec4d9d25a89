#include "TwRwExt/Engine/EngineServices.h"

namespace TwRw {
namespace {

SEngineServiceMakers& ServiceMakers() {
    static SEngineServiceMakers makers = [] {
        SEngineServiceMakers m;
        m.CreateEffects = &CreateEffects;
        return m;
    }();
    return makers;
}

}  // namespace

void SetEngineServiceMakers(const SEngineServiceMakers& makers) { ServiceMakers() = makers; }

const SEngineServiceMakers& GetEngineServiceMakers() { return ServiceMakers(); }

}  // namespace TwRw
