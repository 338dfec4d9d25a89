#include "TwRwExt/Engine/EngineServices.h"

#include "TwRwExt/Resources/DynamicIB16.h"

namespace TwRw {
namespace {

SEngineServiceMakers& ServiceMakers() {
    static SEngineServiceMakers makers = [] {
        SEngineServiceMakers m;
        m.CreateEffects = &CreateEffects;
        m.CreateDynamicIB16 = &CreateDynamicIB16;
        return m;
    }();
    return makers;
}

}  // namespace

void SetEngineServiceMakers(const SEngineServiceMakers& makers) { ServiceMakers() = makers; }

const SEngineServiceMakers& GetEngineServiceMakers() { return ServiceMakers(); }

}  // namespace TwRw
