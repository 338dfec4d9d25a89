#pragma once
// Waits for the kit's device to finish what it was given: one read of the
// back buffer (both sides of a drawing benchmark pay it), which it answers.

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Kit/Core/Engine.h"

namespace TwBench {

inline Platform::Gfx::Image FinishDrawing() {
    Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
    Platform::ComPtr<Platform::Gfx::ISurface> back;
    device->GetBackBuffer(back.ReleaseAndGetAddressOf());
    Platform::Gfx::Image image;
    device->ReadPixels(back.Get(), &image);
    return image;
}

}  // namespace TwBench
