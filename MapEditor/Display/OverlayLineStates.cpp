/*
 * Saves six render states on construction, sets the overlay values, and writes the saved values
 * back on destruction. An instance must therefore live around the draw calls it is meant for, and
 * nested scopes must end in reverse order.
 */
#include "MapEditor/Display/OverlayLineStates.h"

#include <iterator>

#include "Platform/Kit/D3D9/RenderState.h"

namespace Editor {
namespace {

namespace Kit = Platform::Kit;

// Paired by index with the values below; a new state also needs room in m_Saved, which the
// static_asserts check.
constexpr Kit::RS kOverlayLineStates[] = {Kit::RS::VertexAlphaEnable, Kit::RS::SrcBlend,     Kit::RS::DestBlend,
                                          Kit::RS::ZTestEnable,       Kit::RS::ZWriteEnable, Kit::RS::TextureRaster};
constexpr uintptr_t kOverlayLineValues[] = {1, Kit::BLEND_SRCALPHA, Kit::BLEND_INVSRCALPHA, 0, 0, 0};
static_assert(std::size(kOverlayLineStates) == std::size(kOverlayLineValues));

}  // namespace

COverlayLineStates::COverlayLineStates() {
    static_assert(std::size(kOverlayLineStates) == sizeof(m_Saved) / sizeof(m_Saved[0]));
    for (size_t i = 0; i < std::size(kOverlayLineStates); ++i) {
        Kit::RenderStateGet(kOverlayLineStates[i], &m_Saved[i]);
        Kit::RenderStateSet(kOverlayLineStates[i], kOverlayLineValues[i]);
    }
}

COverlayLineStates::~COverlayLineStates() {
    for (size_t i = 0; i < std::size(kOverlayLineStates); ++i) Kit::RenderStateSet(kOverlayLineStates[i], m_Saved[i]);
}

}  // namespace Editor
