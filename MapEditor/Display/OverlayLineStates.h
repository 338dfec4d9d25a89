#pragma once
// The kit render states the editor's lines over the map draw with (the
// brush's grid, the flow arrows): blended by the vertices' alpha, no depth
// test or write, no texture.  They hold for the life of the scope and are
// given back after it.

#include <cstdint>

namespace Editor {

class COverlayLineStates {
public:
    COverlayLineStates();
    ~COverlayLineStates();
    COverlayLineStates(const COverlayLineStates&) = delete;
    COverlayLineStates& operator=(const COverlayLineStates&) = delete;

private:
    uintptr_t m_Saved[6] = {};
};

}  // namespace Editor
