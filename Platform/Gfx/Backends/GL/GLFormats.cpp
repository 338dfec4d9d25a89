/*
 * Translates the device's pixel formats into what GL needs to store and upload them. GLFormatOf
 * picks a case by format and builds the answer with small helpers, each starting from a default
 * GLFormat and filling in only what its kind of format needs. A format without a case comes back
 * with internalFormat 0, which callers must test before creating storage. Nothing here calls GL or
 * keeps state.
 */
#include "Platform/Gfx/Backends/GL/GLFormats.h"

#include <epoxy/gl.h>

#include "Platform/Gfx/Types.h"

namespace Platform::Gfx::GL {
namespace {

// Leaves the swizzle at 0 and the compressed, depth and stencil flags false, which describes a
// plain colour format.
GLFormat GlfMake(uint32_t internalFormat, uint32_t format, uint32_t type, bool renderable) {
    GLFormat f;
    f.internalFormat = internalFormat;
    f.format = format;
    f.type = type;
    f.renderable = renderable;
    return f;
}

// Works on its own copy of f, so it can wrap a GlfMake call directly. A 0 leaves that channel as
// GL has it.
GLFormat GlfSwizzled(GLFormat f, int32_t r, int32_t g, int32_t b, int32_t a) {
    f.swizzle[0] = r;
    f.swizzle[1] = g;
    f.swizzle[2] = b;
    f.swizzle[3] = a;
    return f;
}

GLFormat GlfDepth(uint32_t internalFormat, uint32_t format, uint32_t type, bool stencil) {
    GLFormat f = GlfMake(internalFormat, format, type, true);
    f.depth = true;
    f.stencil = stencil;
    return f;
}

// The upload format and type stay 0, since GL takes compressed blocks by internal format alone.
GLFormat GlfCompressed(uint32_t internalFormat) {
    GLFormat f;
    f.internalFormat = internalFormat;
    f.compressed = true;
    return f;
}

}  // namespace

GLFormat GLFormatOf(uint32_t format, bool decodeCompressed) {
    switch (format) {
        // GL_BGRA with bytes matches the memory order of a little-endian pixel: 0x80FF0000 is
        // stored as 00 00 FF 80, read as B 0, G 0, R 255, A 128.
        case FMT_A8R8G8B8: return GlfMake(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true);
        // Without alpha storage, so that blending reads a destination alpha
        // of 1 as it does for this format.
        case FMT_X8R8G8B8: return GlfMake(GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, true);
        case FMT_A8B8G8R8: return GlfMake(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true);
        case FMT_X8B8G8R8: return GlfMake(GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, true);
        case FMT_R5G6B5: return GlfMake(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true);
        // The spare bit lands in the alpha of GL_RGB5_A1, and the swizzle makes sampling return 1
        // whatever that bit holds.
        case FMT_X1R5G5B5:
            return GlfSwizzled(GlfMake(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true), 0, 0, 0, GL_ONE);
        case FMT_A1R5G5B5: return GlfMake(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true);
        // _REV puts the first component in the lowest bits: 0xF123 gives B 3, G 2, R 1, A 15.
        case FMT_A4R4G4B4: return GlfMake(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true);
        case FMT_X4R4G4B4:
            return GlfSwizzled(GlfMake(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true), 0, 0, 0, GL_ONE);
        case FMT_R3G3B2: return GlfMake(GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false);
        case FMT_L8: return GlfSwizzled(GlfMake(GL_R8, GL_RED, GL_UNSIGNED_BYTE, false), GL_RED, GL_RED, GL_RED, GL_ONE);
        case FMT_A8:
            return GlfSwizzled(GlfMake(GL_R8, GL_RED, GL_UNSIGNED_BYTE, false), GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        // Luminance is the first byte and alpha the second, so bytes 40 FF sample as (40, 40, 40,
        // FF).
        case FMT_A8L8:
            return GlfSwizzled(GlfMake(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false), GL_RED, GL_RED, GL_RED, GL_GREEN);
        case FMT_R32F: return GlfMake(GL_R32F, GL_RED, GL_FLOAT, true);
        // When decoding, compressed stays false and the storage is ordinary RGBA8, so the uploader
        // must expand the blocks to four bytes per pixel first.
        case FMT_DXT1:
            return decodeCompressed ? GlfMake(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false)
                                    : GlfCompressed(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
        case FMT_DXT3:
            return decodeCompressed ? GlfMake(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false)
                                    : GlfCompressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT);
        case FMT_DXT5:
            return decodeCompressed ? GlfMake(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false)
                                    : GlfCompressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
        case FMT_D16:
        case FMT_D16_LOCKABLE: return GlfDepth(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false);
        case FMT_D24X8: return GlfDepth(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false);
        case FMT_D24S8: return GlfDepth(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true);
        case FMT_D32: return GlfDepth(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false);
        default: return GLFormat{};
    }
}

// Answers from the device format, not from the GL storage chosen above, so a new depth format
// needs an entry in both switches.
uint32_t DepthBitsOf(uint32_t format) {
    switch (format) {
        case FMT_D16:
        case FMT_D16_LOCKABLE:
        case FMT_D15S1: return 16;
        case FMT_D24S8:
        case FMT_D24X8:
        case FMT_D32: return 24;
        default: return 0;
    }
}

}  // namespace Platform::Gfx::GL
