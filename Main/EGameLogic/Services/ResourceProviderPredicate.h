#pragma once
// EGL::CResourceProviderPredicate: accepts the entities whose resource
// yields the good (none for good 0).

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

class CResourceProviderPredicate final : public IEntityPredicate {
public:
    explicit CResourceProviderPredicate(uint32_t good) : m_Good(good) {}
    bool Test(CEntity* entity) const override;

private:
    uint32_t m_Good;
};

}  // namespace EGL
