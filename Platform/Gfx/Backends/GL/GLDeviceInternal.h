#pragma once
// Constants shared by the GL device's source files.

#include <epoxy/gl.h>

#include <cstdint>

namespace Platform::Gfx::GL {

// Groups of state a draw applies when they changed.
inline constexpr uint32_t kGdDirtyFramebuffer = 1u << 0;
inline constexpr uint32_t kGdDirtyViewport = 1u << 1;
inline constexpr uint32_t kGdDirtyScissor = 1u << 2;
inline constexpr uint32_t kGdDirtyBlend = 1u << 3;
inline constexpr uint32_t kGdDirtyDepth = 1u << 4;
inline constexpr uint32_t kGdDirtyStencil = 1u << 5;
inline constexpr uint32_t kGdDirtyCull = 1u << 6;
inline constexpr uint32_t kGdDirtyColorMask = 1u << 7;
inline constexpr uint32_t kGdDirtyBias = 1u << 8;
inline constexpr uint32_t kGdDirtyClipEnable = 1u << 9;
inline constexpr uint32_t kGdDirtyFill = 1u << 10;
inline constexpr uint32_t kGdDirtyProgram = 1u << 11;  // the program may change (shaders, fixed-function key)
inline constexpr uint32_t kGdDirtyPointSize = 1u << 12;

// The texture unit textures are bound to while they are made and filled,
// which draws never use (draws use units 0-15).
inline constexpr GLuint kGdScratchUnit = 31;

// Uniform-block bindings of the register blocks TwVsRegisters / TwPsRegisters.
inline constexpr GLuint kGdVertexRegisterBinding = 0;
inline constexpr GLuint kGdPixelRegisterBinding = 1;

// GL decides facing before the upper-left origin flips y (in the lower-left
// sense of its window), so a triangle clockwise on the screen (y down) is
// clockwise to GL too: with front faces clockwise, GL's front faces are the
// screen's clockwise triangles in every framebuffer.
inline constexpr GLenum kGdFrontFace = GL_CW;
// Sprite coordinate t = 0 at the image's top row (window y 0).
inline constexpr GLint kGdSpriteOrigin = GL_LOWER_LEFT;

}  // namespace Platform::Gfx::GL
