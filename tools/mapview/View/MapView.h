#pragma once
// The map view: a map folder loaded into a game logic over the data's type
// data, the display made on a headless GL engine with the logic attached,
// the main camera over the map's centre, one update and one main-view frame
// read back as a picture.

#include <cstdint>
#include <string>
#include <vector>

namespace MapView {

struct SPicture {
    uint32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba;  // rows top down
};

struct SError {
    std::string File;    // what failed (the map, the picture or the data)
    std::string Reason;
};

// The height above the map's centre the camera looks down from.
inline constexpr float kCameraHeight = 9000.0f;

// Renders the map folder into a square picture of `size` pixels; the data
// root is TW_DATA_ROOT or the build's Data beside the program.  False with
// the error filled in.
bool RenderMap(const std::string& mapFolder, uint32_t size, SPicture& picture, SError& error);

// Writes the picture as PNG; false with the reason.
bool WritePicture(const SPicture& picture, const std::string& path, std::string& reason);

}  // namespace MapView
