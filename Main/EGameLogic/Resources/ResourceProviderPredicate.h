#pragma once
// EGL::CResourceProviderPredicate: accepts the entities whose resource
// yields the good (none for good 0) and can deliver it now; frozen-over and
// out-of-season resources only when asked to.  The availability of the
// last entity tested can be read afterwards.

#include <cstdint>

#include "EGameLogic/Entities/EntityPredicate.h"

namespace EGL {

class CResourceProviderPredicate final : public IEntityPredicate {
public:
    explicit CResourceProviderPredicate(uint32_t good) : m_Good(good) {}
    void SetAcceptFrozen(bool accept) { m_AcceptFrozen = accept; }
    void SetAcceptOutOfSeason(bool accept) { m_AcceptOutOfSeason = accept; }
    bool Test(CEntity* entity) const override;
    int32_t GetLastAvailability() const { return m_LastAvailability; }

private:
    uint32_t m_Good;
    bool m_AcceptFrozen = false;
    bool m_AcceptOutOfSeason = false;
    mutable int32_t m_LastAvailability = 0;
};

}  // namespace EGL
