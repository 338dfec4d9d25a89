#pragma once
// EGL::IPasture: what the logic asks of a pasture building (the fenced
// field of a farm where its animals graze and drink): whether its water has
// run out while animals are inside.  The pasture class answers it.

namespace EGL {

class IPasture {
public:
    virtual ~IPasture() = default;
    // The pasture's stock holds no water while at least one animal is
    // inside; false without a stock.
    virtual bool NeedsWater() const = 0;
};

}  // namespace EGL
