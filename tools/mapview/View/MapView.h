#pragma once
// The map view: a map folder loaded into a game logic over the data's type
// data, the display made on a headless GL engine with the logic attached,
// the main camera placed by the strategy camera, one update and one
// main-view frame read back as a picture.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "View/StrategyView.h"

namespace MapView {

struct SPicture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // rows top down
};

struct SError {
    std::string File;    // what failed (the map, the picture or the data)
    std::string Reason;
};

// Drawn over the frame before it is read back, inside the camera's update
// (markers); the camera manager still hosts the strategy camera then.
using TOverlay = std::function<void(Platform::Kit::Camera& camera)>;

// Renders the map folder into a square picture of `size` pixels as the
// strategy camera shows it; the data root is TW_DATA_ROOT or the build's
// Data beside the program.  False with the error filled in.
bool RenderMap(const std::string& mapFolder, uint32_t size, const SStrategyView& view, SPicture& picture,
               SError& error, const TOverlay& overlay = {});

// Writes the picture as PNG; false with the reason.
bool WritePicture(const SPicture& picture, const std::string& path, std::string& reason);

}  // namespace MapView
