/*
 * Advances a square 2D velocity field by one time step, working back and forth between the
 * velocity grids and the source grids. StableFluidVelocityStep drives the passes in a fixed order:
 * sources in, diffusion and a projection into the source grids, then advection back and a second
 * projection. The solver, the advection and the projection each finish by refreshing the borders
 * through SetFluidBorders, because the passes after them read neighbours without special cases at
 * the edge.
 */
#include "EDisplay/Services/Weather/StableFluids.h"

#include <algorithm>
#include <utility>

namespace ED {

namespace {

constexpr int kFluidSweeps = 20;

// Both factors are widened before the multiplication, so the product is not formed in 32 bits.
// With n = 8, cell (3, 4) is 3 + 10 * 4 = 43.
inline size_t FluidAt(int32_t n, int32_t i, int32_t j) {
    return static_cast<size_t>(i) + static_cast<size_t>(n + 2) * static_cast<size_t>(j);
}

void FluidAddSource(SFluidGrid& x, const SFluidGrid& s, float dt) {
    for (size_t k = 0; k < x.size(); ++k) x[k] += dt * s[k];
}

// Gauss-Seidel sweeps of x = (x0 + a * (sum of the four neighbours)) / c.
void FluidLinearSolve(int32_t n, int32_t kind, SFluidGrid& x, const SFluidGrid& x0, float a, float c) {
    // The sweep count is fixed, with no convergence test, so the cost is constant. What x holds on
    // entry is the first guess.
    for (int sweep = 0; sweep < kFluidSweeps; ++sweep) {
        for (int32_t j = 1; j <= n; ++j) {
            for (int32_t i = 1; i <= n; ++i) {
                x[FluidAt(n, i, j)] = (x0[FluidAt(n, i, j)] + a * (x[FluidAt(n, i - 1, j)] + x[FluidAt(n, i + 1, j)] +
                                                                    x[FluidAt(n, i, j - 1)] + x[FluidAt(n, i, j + 1)])) /
                                      c;
            }
        }
        // Refreshed after every sweep so that the next one sees wrapped or copied values that
        // match the new inner cells.
        SetFluidBorders(n, kind, x);
    }
}

void FluidDiffuse(int32_t n, int32_t kind, SFluidGrid& x, const SFluidGrid& x0, float viscosity, float dt) {
    // Implicit step: n = 8, viscosity 0.15 and dt 0.025 give a = 0.24 and a divisor of 1.96, so
    // each result is a weighted mean of the old value and its neighbours.
    const float a = dt * viscosity * static_cast<float>(n) * static_cast<float>(n);
    FluidLinearSolve(n, kind, x, x0, a, 1.0f + 4.0f * a);
}

void FluidAdvect(int32_t n, int32_t kind, SFluidGrid& d, const SFluidGrid& d0, const SFluidGrid& u,
                 const SFluidGrid& v, float dt) {
    const float dt0 = dt * static_cast<float>(n);
    const float high = static_cast<float>(n) + 0.5f;
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = 1; i <= n; ++i) {
            // Traces the cell back along the velocity. The clamp keeps i0 within 0..n and i0 + 1
            // within n + 1, so the four reads below stay inside the grid; the trace stops at the
            // border instead of wrapping.
            const float x = std::clamp(static_cast<float>(i) - dt0 * u[FluidAt(n, i, j)], 0.5f, high);
            const float y = std::clamp(static_cast<float>(j) - dt0 * v[FluidAt(n, i, j)], 0.5f, high);
            const auto i0 = static_cast<int32_t>(x), j0 = static_cast<int32_t>(y);
            // Bilinear weights: x = 2.25 takes 0.75 from column 2 and 0.25 from column 3.
            const float s1 = x - static_cast<float>(i0), s0 = 1.0f - s1;
            const float t1 = y - static_cast<float>(j0), t0 = 1.0f - t1;
            d[FluidAt(n, i, j)] = s0 * (t0 * d0[FluidAt(n, i0, j0)] + t1 * d0[FluidAt(n, i0, j0 + 1)]) +
                                  s1 * (t0 * d0[FluidAt(n, i0 + 1, j0)] + t1 * d0[FluidAt(n, i0 + 1, j0 + 1)]);
        }
    }
    SetFluidBorders(n, kind, d);
}

// Makes (u, v) divergence-free; p and div are scratch.
void FluidProject(int32_t n, SFluidGrid& u, SFluidGrid& v, SFluidGrid& p, SFluidGrid& div) {
    const float h = static_cast<float>(n);
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = 1; i <= n; ++i) {
            div[FluidAt(n, i, j)] = -0.5f *
                                    (u[FluidAt(n, i + 1, j)] - u[FluidAt(n, i - 1, j)] + v[FluidAt(n, i, j + 1)] -
                                     v[FluidAt(n, i, j - 1)]) /
                                    h;
            // Scratch still holds old velocities, so the solver's first guess is cleared.
            p[FluidAt(n, i, j)] = 0.0f;
        }
    }
    SetFluidBorders(n, 0, div);
    SetFluidBorders(n, 0, p);
    FluidLinearSolve(n, 0, p, div, 1.0f, 4.0f);
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t i = 1; i <= n; ++i) {
            // Subtracting the pressure gradient removes the divergence measured above.
            u[FluidAt(n, i, j)] -= 0.5f * h * (p[FluidAt(n, i + 1, j)] - p[FluidAt(n, i - 1, j)]);
            v[FluidAt(n, i, j)] -= 0.5f * h * (p[FluidAt(n, i, j + 1)] - p[FluidAt(n, i, j - 1)]);
        }
    }
    SetFluidBorders(n, 1, u);
    SetFluidBorders(n, 2, v);
}

}  // namespace

void SetFluidBorders(int32_t n, int32_t kind, SFluidGrid& x) {
    for (int32_t k = 1; k <= n; ++k) {
        // Left and right borders.
        x[FluidAt(n, 0, k)] = kind == 1 ? x[FluidAt(n, n, k)] : x[FluidAt(n, 1, k)];
        x[FluidAt(n, n + 1, k)] = kind == 1 ? x[FluidAt(n, 1, k)] : x[FluidAt(n, n, k)];
        // Bottom and top borders.
        x[FluidAt(n, k, 0)] = kind == 2 ? x[FluidAt(n, k, n)] : x[FluidAt(n, k, 1)];
        x[FluidAt(n, k, n + 1)] = kind == 2 ? x[FluidAt(n, k, 1)] : x[FluidAt(n, k, n)];
    }
    // Corners come last because they average side cells written by the loop.
    x[FluidAt(n, 0, 0)] = 0.5f * (x[FluidAt(n, 1, 0)] + x[FluidAt(n, 0, 1)]);
    x[FluidAt(n, 0, n + 1)] = 0.5f * (x[FluidAt(n, 1, n + 1)] + x[FluidAt(n, 0, n)]);
    x[FluidAt(n, n + 1, 0)] = 0.5f * (x[FluidAt(n, n, 0)] + x[FluidAt(n, n + 1, 1)]);
    x[FluidAt(n, n + 1, n + 1)] = 0.5f * (x[FluidAt(n, n, n + 1)] + x[FluidAt(n, n + 1, n)]);
}

void StableFluidVelocityStep(int32_t n, SFluidGrid& u, SFluidGrid& v, SFluidGrid& us, SFluidGrid& vs, float viscosity,
                             float dt) {
    // Index of the last corner plus one, which is (n + 2)^2: 9 + 10 * 9 + 1 = 100 for n = 8.
    const size_t cells = FluidAt(n, n + 1, n + 1) + 1;
    if (n <= 0 || u.size() < cells || v.size() < cells || us.size() < cells || vs.size() < cells) return;
    // Must precede the diffusion, which overwrites us and vs.
    FluidAddSource(u, us, dt);
    FluidAddSource(v, vs, dt);
    // Diffused into the sources' grids, projected there with u, v as scratch.
    FluidDiffuse(n, 1, us, u, viscosity, dt);
    FluidDiffuse(n, 2, vs, v, viscosity, dt);
    FluidProject(n, us, vs, u, v);
    // Both advections read only us and vs, so the second is not affected by the u just written.
    FluidAdvect(n, 1, u, us, us, vs, dt);
    FluidAdvect(n, 2, v, vs, us, vs, dt);
    FluidProject(n, u, v, us, vs);
}

}  // namespace ED
