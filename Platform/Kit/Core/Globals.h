#pragma once
// Kit-internal: each family keeps its process-wide state in its own file and
// offers a reset here; Engine::Term calls every one of them, so a program
// (or a test) that terminates the kit starts the next life from nothing.

namespace Platform::Kit::Detail {

void ResetErrorGlobals();
void ResetPluginGlobals();
void ResetDriverGlobals();
void ResetFileSystemGlobals();
void ResetRasterGlobals();
void ResetTextureGlobals();
void ResetImageGlobals();
void ResetCameraGlobals();
void ResetIm3DGlobals();
void ResetRenderStateGlobals();

inline void ResetAllGlobals() {
    ResetPluginGlobals();
    ResetDriverGlobals();
    ResetFileSystemGlobals();
    ResetTextureGlobals();
    ResetRasterGlobals();
    ResetImageGlobals();
    ResetCameraGlobals();
    ResetIm3DGlobals();
    ResetRenderStateGlobals();
    ResetErrorGlobals();
}

}  // namespace Platform::Kit::Detail
