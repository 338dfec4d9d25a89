#pragma once
// kitview's drawing through the render extension (--effects): what a model
// scene calls around its engine when it draws through the effect pipeline.

namespace KitView {

// The shared camera parameters after the camera began its update.
void EffectCameraChanged();
// Releases the render extension's engine (the kit stops with it).
void StopEffectEngine();

}  // namespace KitView
