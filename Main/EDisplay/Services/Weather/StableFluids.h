#pragma once
// The snow's wind field: a square velocity field of N x N cells with a
// one-cell border, stepped by the stable-fluids method (sources added,
// diffusion, projection to a divergence-free field, self-advection and a
// second projection).  Unlike the textbook borders, the field wraps around
// for the velocity component normal to a border: the left border cell of
// the x velocity copies the rightmost inner cell and the right border cell
// the leftmost one (the y velocity likewise across bottom and top); every
// other border cell copies its inner neighbour and each corner is the mean
// of its two neighbours.

#include <cstdint>
#include <vector>

namespace ED {

// (N + 2) x (N + 2) values, cell (i, j) at i + (N + 2) j.
using SFluidGrid = std::vector<float>;

// The border rule for a grid: 0 a plain value, 1 the x velocity, 2 the y
// velocity.
void SetFluidBorders(int32_t n, int32_t kind, SFluidGrid& x);

// One velocity step over the fields u, v with the sources us, vs (which
// are scratch afterwards).  Every grid must hold (n + 2)^2 values.
void StableFluidVelocityStep(int32_t n, SFluidGrid& u, SFluidGrid& v, SFluidGrid& us, SFluidGrid& vs, float viscosity,
                             float dt);

}  // namespace ED
