// The GL device's states: what Set* records, and what a draw sends to GL of
// the groups that changed.

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Backends/GL/GLDeviceInternal.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/PixelConvert.h"

namespace Platform::Gfx::GL {
namespace {

// Which groups a render state belongs to; `builtin` and `fixed` say whether
// it feeds the programs' alpha-test and clip uniforms or the fixed-function
// uniforms.
struct GsStateGroups {
    // Bits that SetRenderState ORs into m_Dirty. Zero means that no group is resent to GL for this
    // state.
    uint32_t dirty = 0;
    bool builtin = false;
    bool fixed = false;
};

// Maps a state to its groups with partly filled braces: the members left out keep their defaults,
// so {kGdDirtyDepth} means one dirty group and neither uniform stamp. A state that a draw must
// react to needs a case here; the default result records the value and triggers nothing.
GsStateGroups GsGroupsOf(uint32_t state) {
    switch (state) {
        case RS_ZENABLE:
        case RS_ZWRITEENABLE:
        case RS_ZFUNC: return {kGdDirtyDepth};
        case RS_SRCBLEND:
        case RS_DESTBLEND:
        case RS_ALPHABLENDENABLE:
        case RS_BLENDOP:
        case RS_SEPARATEALPHABLENDENABLE:
        case RS_SRCBLENDALPHA:
        case RS_DESTBLENDALPHA:
        case RS_BLENDOPALPHA:
        case RS_BLENDFACTOR: return {kGdDirtyBlend};
        case RS_CULLMODE: return {kGdDirtyCull};
        case RS_STENCILENABLE:
        case RS_STENCILFAIL:
        case RS_STENCILZFAIL:
        case RS_STENCILPASS:
        case RS_STENCILFUNC:
        case RS_STENCILREF:
        case RS_STENCILMASK:
        case RS_STENCILWRITEMASK:
        case RS_TWOSIDEDSTENCILMODE:
        case RS_CCW_STENCILFAIL:
        case RS_CCW_STENCILZFAIL:
        case RS_CCW_STENCILPASS:
        case RS_CCW_STENCILFUNC: return {kGdDirtyStencil};
        case RS_COLORWRITEENABLE: return {kGdDirtyColorMask};
        case RS_SCISSORTESTENABLE: return {kGdDirtyScissor};
        case RS_DEPTHBIAS:
        case RS_SLOPESCALEDEPTHBIAS: return {kGdDirtyBias};
        case RS_CLIPPLANEENABLE: return {kGdDirtyClipEnable, true, true};
        case RS_FILLMODE: return {kGdDirtyFill};
        // Switching the alpha test on or off marks the program dirty, while its function and
        // reference below only change uniform values, so they carry no dirty bit.
        case RS_ALPHATESTENABLE: return {kGdDirtyProgram, true, true};
        case RS_ALPHAFUNC:
        case RS_ALPHAREF: return {0, true, true};
        case RS_FOGENABLE:
        case RS_FOGTABLEMODE:
        case RS_FOGVERTEXMODE:
        case RS_RANGEFOGENABLE:
        case RS_SPECULARENABLE:
        case RS_SHADEMODE:
        case RS_POINTSPRITEENABLE:
        case RS_POINTSCALEENABLE: return {kGdDirtyProgram};
        // Point size has a dirty group of its own and also feeds the fixed-function uniforms, so
        // one change has to reach both.
        case RS_POINTSIZE: return {kGdDirtyPointSize, false, true};
        case RS_FOGCOLOR:
        case RS_FOGSTART:
        case RS_FOGEND:
        case RS_FOGDENSITY:
        case RS_TEXTUREFACTOR:
        case RS_POINTSIZE_MIN:
        case RS_POINTSIZE_MAX:
        case RS_POINTSCALE_A:
        case RS_POINTSCALE_B:
        case RS_POINTSCALE_C: return {0, false, true};
        default: return {};
    }
}

// Values outside the listed ones compare as GL_ALWAYS, so CMP_ALWAYS needs no case of its own.
// Both the depth and the stencil test use this mapping.
GLenum GsCompare(uint32_t func) {
    switch (func) {
        case CMP_NEVER: return GL_NEVER;
        case CMP_LESS: return GL_LESS;
        case CMP_EQUAL: return GL_EQUAL;
        case CMP_LESSEQUAL: return GL_LEQUAL;
        case CMP_GREATER: return GL_GREATER;
        case CMP_NOTEQUAL: return GL_NOTEQUAL;
        case CMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// Translates one factor on its own. The BOTH... factors have no case here and would come out as
// GL_ONE; GsBlendPair catches them on the source side before calling this.
GLenum GsBlend(uint32_t factor) {
    switch (factor) {
        case BLEND_ZERO: return GL_ZERO;
        case BLEND_ONE: return GL_ONE;
        case BLEND_SRCCOLOR: return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA: return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA: return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR: return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ONE;
    }
}

// BOTHSRCALPHA and BOTHINVSRCALPHA set both factors from the source one.
void GsBlendPair(uint32_t src, uint32_t dst, GLenum* s, GLenum* d) {
    // The destination argument is ignored in these two cases. With src BLEND_BOTHSRCALPHA and dst
    // BLEND_ZERO the result is still GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    if (src == BLEND_BOTHSRCALPHA) {
        *s = GL_SRC_ALPHA;
        *d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == BLEND_BOTHINVSRCALPHA) {
        *s = GL_ONE_MINUS_SRC_ALPHA;
        *d = GL_SRC_ALPHA;
    } else {
        *s = GsBlend(src);
        *d = GsBlend(dst);
    }
}

// Values that are not listed, BLENDOP_ADD among them, become GL_FUNC_ADD.
GLenum GsBlendOp(uint32_t op) {
    switch (op) {
        case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN: return GL_MIN;
        case BLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The names cross over: the SAT operations clamp at the ends of the range, which is what plain
// GL_INCR and GL_DECR do, while INCR and DECR wrap around and need the _WRAP forms.
GLenum GsStencilOp(uint32_t op) {
    switch (op) {
        case STENCILOP_ZERO: return GL_ZERO;
        case STENCILOP_REPLACE: return GL_REPLACE;
        case STENCILOP_INCRSAT: return GL_INCR;
        case STENCILOP_DECRSAT: return GL_DECR;
        case STENCILOP_INVERT: return GL_INVERT;
        case STENCILOP_INCR: return GL_INCR_WRAP;
        case STENCILOP_DECR: return GL_DECR_WRAP;
        default: return GL_KEEP;
    }
}

// Unlisted modes repeat, which also covers TADDRESS_WRAP.
GLenum GsAddress(uint32_t mode) {
    switch (mode) {
        case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case TADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

// GL holds the minifying and mip filters in one enum, so the two states are merged here. A point
// min filter with a linear mip filter gives GL_NEAREST_MIPMAP_LINEAR. Anisotropic counts as
// linear; its degree is set separately in SamplerObject.
GLenum GsMinFilter(uint32_t min, uint32_t mip) {
    const bool linear = min == TEXF_LINEAR || min == TEXF_ANISOTROPIC;
    // Without a mip filter the enum must be one of the two that do not use mipmaps, so that GL
    // samples the base level only.
    if (mip == TEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (mip == TEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

}  // namespace

// ------------------------------------------------------------------ render states
Result Device::SetRenderState(uint32_t state, uint32_t value) {
    // The state number indexes m_RenderStates directly, so this bound has to come before any
    // access. The value itself is not checked; the Gs... translators fall back to a default for
    // values they do not know.
    if (state >= kRenderStateCount) return ERR_INVALIDCALL;
    // Setting a value again costs nothing: no group becomes dirty and no stamp moves, so the next
    // draw sends nothing because of it.
    if (m_RenderStates[state] == value) return S_OK;
    m_RenderStates[state] = value;
    const GsStateGroups groups = GsGroupsOf(state);
    m_Dirty |= groups.dirty;
    // The stamps are counters rather than flags: each change moves them on, independently of the
    // bits in m_Dirty that ApplyRenderStates clears.
    if (groups.builtin) ++m_BuiltinStamp;
    if (groups.fixed) ++m_FixedStamp;
    return S_OK;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) {
    if (value == nullptr || state >= kRenderStateCount) return ERR_INVALIDCALL;
    *value = m_RenderStates[state];
    return S_OK;
}

Result Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    // Sampler numbers are not array indices. SamplerSlot turns them into one, and a negative slot
    // means the number names no sampler.
    const int slot = Recording::SamplerSlot(sampler);
    if (slot < 0 || type >= kSamplerStateCount) return ERR_INVALIDCALL;
    uint32_t& now = m_SamplerStates[static_cast<size_t>(slot)][type];
    if (now == value) return S_OK;
    now = value;
    // Only the first 16 slots have a bit in m_DirtyUnits, matching the 16 units that ApplyTextures
    // walks. Values for higher slots are recorded and can be read back, but mark no unit.
    if (slot < 16) m_DirtyUnits |= 1u << slot;
    return S_OK;
}

Result Device::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) {
    const int slot = Recording::SamplerSlot(sampler);
    if (value == nullptr || slot < 0 || type >= kSamplerStateCount) return ERR_INVALIDCALL;
    *value = m_SamplerStates[static_cast<size_t>(slot)][type];
    return S_OK;
}

Result Device::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    // Two limits apply: the device's advertised stage count, and the size of the array the stage
    // indexes. GetTextureStageState checks only the array size.
    if (stage >= m_Caps.MaxSimultaneousTextures || stage >= kStageCount || type >= kStageStateCount) {
        return ERR_INVALIDCALL;
    }
    uint32_t& now = m_StageStates[stage][type];
    if (now == value) return S_OK;
    now = value;
    // A stage state changes the program choice rather than a GL state, and only for the stages
    // that FixedFunction covers; beyond them the value is just recorded.
    if (stage < FixedFunction::kStages) m_Dirty |= kGdDirtyProgram;
    return S_OK;
}

Result Device::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) {
    if (value == nullptr || stage >= kStageCount || type >= kStageStateCount) return ERR_INVALIDCALL;
    *value = m_StageStates[stage][type];
    return S_OK;
}

Result Device::SetTexture(uint32_t stage, IBaseTexture* texture) {
    const int slot = Recording::SamplerSlot(stage);
    if (slot < 0) return ERR_INVALIDCALL;
    // The caps limit is applied only to numbers below DMAPSAMPLER. The special sampler numbers
    // from there on are judged by SamplerSlot alone.
    if (stage < DMAPSAMPLER && stage >= m_Caps.MaxSimultaneousTextures) return ERR_INVALIDCALL;
    auto* ours = dynamic_cast<GLTexture*>(texture);
    // A null texture passes and clears the slot. A texture that is not null must be a GLTexture
    // that IsOwn accepts, otherwise the call fails and the old binding stays.
    if (texture != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    GLTexture*& now = m_Textures[static_cast<size_t>(slot)];
    if (now == ours) return S_OK;
    // Read before the slot is overwritten, since replacing a depth texture matters as much as
    // setting one.
    const bool wasDepth = now != nullptr && now->IsDepth();
    now = ours;
    if (slot < 16) m_DirtyUnits |= 1u << slot;
    // Fixed-function programs read whether a stage has a (depth) texture.
    if (slot < static_cast<int>(FixedFunction::kStages)) m_Dirty |= kGdDirtyProgram;
    // Applies to every slot, also those past the fixed-function stages: ApplyTextures pairs a
    // depth texture with the program's shadowUnits, so going to or from a depth texture has to
    // bring the program up for another look.
    if (wasDepth || (ours != nullptr && ours->IsDepth())) m_Dirty |= kGdDirtyProgram;
    return S_OK;
}

Result Device::GetTexture(uint32_t stage, IBaseTexture** texture) {
    const int slot = Recording::SamplerSlot(stage);
    if (texture == nullptr || slot < 0) return ERR_INVALIDCALL;
    *texture = m_Textures[static_cast<size_t>(slot)];
    // The caller receives a reference of its own and must release it. An empty slot gives null and
    // S_OK, with nothing to release.
    if (*texture != nullptr) (*texture)->AddRef();
    return S_OK;
}

Result Device::SetTransform(uint32_t type, const Matrix& matrix) {
    const int slot = Recording::TransformSlot(type);
    if (slot < 0) return ERR_INVALIDCALL;
    Matrix& now = m_Transforms[static_cast<size_t>(slot)];
    // Compares bits, not numbers: 0.0 and -0.0 count as different, which costs one needless
    // update, and a matrix holding NaN still equals its own copy.
    if (std::memcmp(&now, &matrix, sizeof(Matrix)) == 0) return S_OK;
    now = matrix;
    // Transforms reach GL as fixed-function uniforms, so the stamp moves and no dirty group is
    // set.
    ++m_FixedStamp;
    return S_OK;
}

Result Device::GetTransform(uint32_t type, Matrix* matrix) {
    const int slot = Recording::TransformSlot(type);
    if (matrix == nullptr || slot < 0) return ERR_INVALIDCALL;
    *matrix = m_Transforms[static_cast<size_t>(slot)];
    return S_OK;
}

Result Device::SetClipPlane(uint32_t index, const float plane[4]) {
    // Both limits are needed: the caps bound what the device offers and kClipPlaneCount bounds the
    // array. GetClipPlane needs only the second.
    if (plane == nullptr || index >= m_Caps.MaxUserClipPlanes || index >= Recording::kClipPlaneCount) {
        return ERR_INVALIDCALL;
    }
    std::array<float, 4>& now = m_ClipPlanes[index];
    if (std::memcmp(now.data(), plane, sizeof(float) * 4) == 0) return S_OK;
    std::memcpy(now.data(), plane, sizeof(float) * 4);
    // Plane equations feed both kinds of uniforms, so both stamps move. Which planes are switched
    // on is a separate matter, held in RS_CLIPPLANEENABLE and sent by ApplyRenderStates.
    ++m_BuiltinStamp;
    ++m_FixedStamp;
    return S_OK;
}

Result Device::GetClipPlane(uint32_t index, float plane[4]) {
    if (plane == nullptr || index >= Recording::kClipPlaneCount) return ERR_INVALIDCALL;
    std::memcpy(plane, m_ClipPlanes[index].data(), sizeof(float) * 4);
    return S_OK;
}

Result Device::SetNPatchMode(float segments) {
    m_NPatchMode = segments;
    return S_OK;
}

// ------------------------------------------------------------------ framebuffers
uint32_t Device::Framebuffer(GLSurface* colour, GLSurface* depth) {
    // Returns the GL framebuffer for a pair of surfaces, making it at first use and keeping it in
    // m_Framebuffers. The key is built from AttachmentKey values and not from pointers, with 0
    // standing for a surface that is absent, so a depth-only pair has the key (0, depthKey).
    const uint64_t colourKey = colour != nullptr ? colour->AttachmentKey() : 0;
    const uint64_t depthKey = depth != nullptr ? depth->AttachmentKey() : 0;
    const auto key = std::make_pair(colourKey, depthKey);
    const auto it = m_Framebuffers.find(key);
    if (it != m_Framebuffers.end()) return it->second;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    // A surface that belongs to a texture is attached as that texture's mip level; one without a
    // container is attached as a renderbuffer. If the GL name is 0 nothing is attached.
    const auto attach = [](GLenum point, GLSurface* surface) {
        if (surface->Container() != nullptr) {
            if (surface->Container()->Name() != 0) {
                glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, surface->Container()->Name(),
                                       static_cast<GLint>(surface->Level()));
            }
        } else if (surface->Renderbuffer() != 0) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, surface->Renderbuffer());
        }
    };
    // A colour surface with key 0 or with a depth format gets no colour attachment; the
    // framebuffer then draws and reads GL_NONE.
    const bool hasColour = colour != nullptr && colourKey != 0 && !colour->IsDepth();
    if (hasColour) attach(GL_COLOR_ATTACHMENT0, colour);
    // A format with stencil has to use the combined attachment point, or the stencil test would
    // have no buffer to work on.
    if (depth != nullptr) attach(depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth);
    const GLenum drawBuffer = hasColour ? GL_COLOR_ATTACHMENT0 : GL_NONE;
    // The draw and read buffers are part of the framebuffer object, so setting them once at
    // creation is enough for later binds.
    glDrawBuffers(1, &drawBuffer);
    glReadBuffer(drawBuffer);
    // Making one leaves the device's binding as it was: a framebuffer made
    // to read a surface back must not become the one the next draws go to.
    glBindFramebuffer(GL_FRAMEBUFFER, m_BoundFramebuffer == ~0u ? 0 : m_BoundFramebuffer);
    m_Framebuffers.emplace(key, name);
    return name;
}

// Gives 0 without a depth surface, which ApplyRenderStates takes as a reason to leave polygon
// offset off.
uint32_t Device::DepthBits() const { return m_DepthStencil != nullptr ? DepthBitsOf(m_DepthStencil->FormatOf()) : 0; }

// Brings the framebuffer and then the viewport up to date. The value ~0u in m_BoundFramebuffer
// means that the current GL binding is not known, and forces a bind even when no target has
// changed.
void Device::ApplyFramebuffer() {
    if ((m_Dirty & kGdDirtyFramebuffer) != 0) {
        const uint32_t name = Framebuffer(m_RenderTargets[0], m_DepthStencil);
        // The test uses the binding from before the Framebuffer call, which holds because that
        // function restores it after making a new object. From ~0u the names differ, so the bind
        // happens.
        if (m_BoundFramebuffer != name) glBindFramebuffer(GL_FRAMEBUFFER, name);
        m_BoundFramebuffer = name;
        m_Dirty &= ~kGdDirtyFramebuffer;
        // A new target also resends the viewport; the block below picks the bit up in this same
        // call.
        m_Dirty |= kGdDirtyViewport;
        ++m_Stats.stateGroupApplications;
    } else if (m_BoundFramebuffer == ~0u) {
        // Marks the group dirty and runs again. The second call takes the first branch, which
        // clears the bit and stores a real name, so this goes one level deep.
        m_Dirty |= kGdDirtyFramebuffer;
        ApplyFramebuffer();
        return;
    }
    if ((m_Dirty & kGdDirtyViewport) != 0) {
        // Viewports are given from the top-left; with the upper-left origin
        // GL takes them as they are.
        glViewport(static_cast<GLint>(m_Viewport.X), static_cast<GLint>(m_Viewport.Y),
                   static_cast<GLsizei>(m_Viewport.Width), static_cast<GLsizei>(m_Viewport.Height));
        glDepthRange(m_Viewport.MinZ, m_Viewport.MaxZ);
        m_Dirty &= ~kGdDirtyViewport;
        ++m_Stats.stateGroupApplications;
    }
}

// ------------------------------------------------------------------ render states at a draw
void Device::ApplyRenderStates() {
    // Each block sends one group whole, then clears its bit, so the groups do not depend on each
    // other's order. The depth, stencil and bias blocks also read m_DepthStencil, so replacing
    // that surface must mark those three groups dirty even when no render state changes.
    const RenderStateArray& rs = m_RenderStates;
    if ((m_Dirty & kGdDirtyScissor) != 0) {
        if (rs[RS_SCISSORTESTENABLE] != 0) {
            glEnable(GL_SCISSOR_TEST);
            // GL wants a size instead of the right and bottom edges, and rejects negative sizes. A
            // rectangle with left 80 and right 50 becomes width 0, which lets no pixel through.
            glScissor(m_Scissor.left, m_Scissor.top, std::max(m_Scissor.right - m_Scissor.left, 0),
                      std::max(m_Scissor.bottom - m_Scissor.top, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        m_Dirty &= ~kGdDirtyScissor;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyBlend) != 0) {
        if (rs[RS_ALPHABLENDENABLE] != 0) {
            glEnable(GL_BLEND);
            GLenum src, dst, srcAlpha, dstAlpha;
            GsBlendPair(rs[RS_SRCBLEND], rs[RS_DESTBLEND], &src, &dst);
            // The alpha operation starts as a copy of the colour one and is replaced only when
            // separate alpha blending is on.
            GLenum op = GsBlendOp(rs[RS_BLENDOP]), opAlpha = op;
            if (rs[RS_SEPARATEALPHABLENDENABLE] != 0) {
                GsBlendPair(rs[RS_SRCBLENDALPHA], rs[RS_DESTBLENDALPHA], &srcAlpha, &dstAlpha);
                opAlpha = GsBlendOp(rs[RS_BLENDOPALPHA]);
            } else {
                srcAlpha = src;
                dstAlpha = dst;
            }
            glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
            glBlendEquationSeparate(op, opAlpha);
            // The factor is packed ARGB with 8 bits a channel; dividing by 255 gives GL's 0 to 1
            // range, so 0xFF becomes 1.0.
            const Rgba8 f = ArgbToRgba(rs[RS_BLENDFACTOR]);
            glBlendColor(f.r / 255.0f, f.g / 255.0f, f.b / 255.0f, f.a / 255.0f);
        } else {
            glDisable(GL_BLEND);
        }
        m_Dirty &= ~kGdDirtyBlend;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyDepth) != 0) {
        // Without a depth surface the test is off whatever RS_ZENABLE says.
        const bool test = rs[RS_ZENABLE] != ZB_FALSE && m_DepthStencil != nullptr;
        if (test) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GsCompare(rs[RS_ZFUNC]));
            glDepthMask(rs[RS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
        } else {
            glDisable(GL_DEPTH_TEST);
            // The mask is written in both branches, so a write setting from an earlier draw cannot
            // linger in GL.
            glDepthMask(GL_FALSE);
        }
        m_Dirty &= ~kGdDirtyDepth;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyStencil) != 0) {
        if (rs[RS_STENCILENABLE] != 0 && m_DepthStencil != nullptr && m_DepthStencil->HasStencil()) {
            glEnable(GL_STENCIL_TEST);
            // GL's front faces are the screen's clockwise ones; the CCW
            // states apply to the others when two-sided stencil is on.
            const bool twoSided = rs[RS_TWOSIDEDSTENCILMODE] != 0;
            // Only the low 8 bits of the reference are used, so 0x1FF is sent as 0xFF.
            const GLint ref = static_cast<GLint>(rs[RS_STENCILREF] & 0xFF);
            const GLuint mask = rs[RS_STENCILMASK];
            glStencilFuncSeparate(GL_FRONT, GsCompare(rs[RS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_FRONT, GsStencilOp(rs[RS_STENCILFAIL]), GsStencilOp(rs[RS_STENCILZFAIL]),
                                GsStencilOp(rs[RS_STENCILPASS]));
            glStencilFuncSeparate(GL_BACK, GsCompare(twoSided ? rs[RS_CCW_STENCILFUNC] : rs[RS_STENCILFUNC]), ref,
                                  mask);
            glStencilOpSeparate(GL_BACK, GsStencilOp(twoSided ? rs[RS_CCW_STENCILFAIL] : rs[RS_STENCILFAIL]),
                                GsStencilOp(twoSided ? rs[RS_CCW_STENCILZFAIL] : rs[RS_STENCILZFAIL]),
                                GsStencilOp(twoSided ? rs[RS_CCW_STENCILPASS] : rs[RS_STENCILPASS]));
            // glStencilMask sets the write mask of both faces; like the reference and the read
            // mask, it has no CCW variant here.
            glStencilMask(rs[RS_STENCILWRITEMASK]);
        } else {
            glDisable(GL_STENCIL_TEST);
            // Opens all 8 stencil bits again, so that a narrow write mask does not stay behind in
            // GL once the test is off.
            glStencilMask(0xFF);
        }
        m_Dirty &= ~kGdDirtyStencil;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyCull) != 0) {
        glFrontFace(kGdFrontFace);
        switch (rs[RS_CULLMODE]) {
            case CULL_CW:
                glEnable(GL_CULL_FACE);
                // GL's front faces are the clockwise ones on screen, so culling clockwise
                // triangles means culling GL_FRONT.
                glCullFace(GL_FRONT);
                break;
            case CULL_CCW:
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                break;
            default: glDisable(GL_CULL_FACE); break;
        }
        m_Dirty &= ~kGdDirtyCull;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyColorMask) != 0) {
        const uint32_t m = rs[RS_COLORWRITEENABLE];
        glColorMask((m & COLORWRITEENABLE_RED) != 0, (m & COLORWRITEENABLE_GREEN) != 0,
                    (m & COLORWRITEENABLE_BLUE) != 0, (m & COLORWRITEENABLE_ALPHA) != 0);
        m_Dirty &= ~kGdDirtyColorMask;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyBias) != 0) {
        // DEPTHBIAS is in depth units (0 .. 1); GL's units are steps of the
        // depth buffer, whose size depends on its format.
        const float bias = BitsFloat(rs[RS_DEPTHBIAS]);
        const float slope = BitsFloat(rs[RS_SLOPESCALEDEPTHBIAS]);
        const uint32_t bits = DepthBits();
        if ((bias != 0.0f || slope != 0.0f) && bits != 0) {
            // GL has a separate switch for each polygon mode. All three are set together, so a
            // change of RS_FILLMODE does not have to touch this group.
            glEnable(GL_POLYGON_OFFSET_FILL);
            glEnable(GL_POLYGON_OFFSET_LINE);
            glEnable(GL_POLYGON_OFFSET_POINT);
            // Multiplying by 2 to the power of the depth bits turns a depth value into buffer
            // steps. A bias of 1/65536 is 1 step with 16 bits and 256 steps with 24 bits. The
            // slope factor needs no scaling.
            glPolygonOffset(slope, bias * std::ldexp(1.0f, static_cast<int>(bits)));
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_POLYGON_OFFSET_LINE);
            glDisable(GL_POLYGON_OFFSET_POINT);
        }
        m_Dirty &= ~kGdDirtyBias;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyClipEnable) != 0) {
        for (uint32_t i = 0; i < Recording::kClipPlaneCount; ++i) {
            // One bit for each plane: bit CLIPPLANE0 << 2 controls GL_CLIP_DISTANCE0 + 2. Planes
            // whose bit is clear are disabled explicitly, so none stays on from an earlier draw.
            if ((rs[RS_CLIPPLANEENABLE] & (CLIPPLANE0 << i)) != 0) {
                glEnable(GL_CLIP_DISTANCE0 + i);
            } else {
                glDisable(GL_CLIP_DISTANCE0 + i);
            }
        }
        m_Dirty &= ~kGdDirtyClipEnable;
        ++m_Stats.stateGroupApplications;
    }
    if ((m_Dirty & kGdDirtyFill) != 0) {
        const uint32_t fill = rs[RS_FILLMODE];
        // Fill modes other than point and wireframe draw solid.
        glPolygonMode(GL_FRONT_AND_BACK, fill == FILL_POINT ? GL_POINT : fill == FILL_WIREFRAME ? GL_LINE : GL_FILL);
        m_Dirty &= ~kGdDirtyFill;
        ++m_Stats.stateGroupApplications;
    }
}

// ------------------------------------------------------------------ textures and samplers
uint32_t Device::SamplerObject(const SamplerStateArray& states, bool compare) {
    // Sampler objects are shared: units with equal states and the same compare flag get the same
    // GL name. The key is a copy, so the changes below leave the device's recorded states alone.
    SamplerKey key{states, compare};
    // States that do not change GL's sampling are left out of the key.
    key.states[SAMP_SRGBTEXTURE] = key.states[SAMP_ELEMENTINDEX] = key.states[SAMP_DMAPOFFSET] = 0;
    // FOURCC_GET4 in this state is a marker and not a bias. Left in place, its bits would be read
    // as a float and sent as a LOD bias.
    if (key.states[SAMP_MIPMAPLODBIAS] == FOURCC_GET4) key.states[SAMP_MIPMAPLODBIAS] = 0;
    const auto it = m_SamplerObjects.find(key);
    if (it != m_SamplerObjects.end()) return it->second;
    GLuint name = 0;
    glGenSamplers(1, &name);
    // Parameters are read from the cleaned key and not from the argument, so what the object holds
    // matches the key it is stored under.
    const SamplerStateArray& s = key.states;
    glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(GsAddress(s[SAMP_ADDRESSU])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(GsAddress(s[SAMP_ADDRESSV])));
    glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(GsAddress(s[SAMP_ADDRESSW])));
    const Rgba8 border = ArgbToRgba(s[SAMP_BORDERCOLOR]);
    const float borderColour[4] = {border.r / 255.0f, border.g / 255.0f, border.b / 255.0f, border.a / 255.0f};
    glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, borderColour);
    const uint32_t mag = s[SAMP_MAGFILTER];
    glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, mag == TEXF_LINEAR || mag == TEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GsMinFilter(s[SAMP_MINFILTER], s[SAMP_MIPFILTER])));
    glSamplerParameterf(name, GL_TEXTURE_LOD_BIAS, BitsFloat(s[SAMP_MIPMAPLODBIAS]));
    // SAMP_MAXMIPLEVEL names the most detailed level allowed, which is a lower limit on GL's LOD:
    // a value of 2 keeps levels 0 and 1 from being used.
    glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, static_cast<float>(s[SAMP_MAXMIPLEVEL]));
    if (m_MaxAnisotropy > 1.0f) {
        const bool anisotropic = s[SAMP_MINFILTER] == TEXF_ANISOTROPIC || mag == TEXF_ANISOTROPIC;
        // The requested degree counts only if one of the filters is anisotropic, and is raised to
        // at least 1. The smallest of the request and the two limits wins: 16 wanted with limits
        // of 8 and 16 gives 8.
        const float wanted = anisotropic ? static_cast<float>(std::max<uint32_t>(s[SAMP_MAXANISOTROPY], 1)) : 1.0f;
        glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY,
                            std::min({wanted, m_MaxAnisotropy, static_cast<float>(m_Caps.MaxAnisotropy)}));
    }
    if (compare) {
        // Makes the sampler return the result of a comparison instead of the stored depth; it
        // passes where the reference is less than or equal to the texel.
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    m_SamplerObjects.emplace(key, name);
    return name;
}

void Device::ApplyTextures() {
    // The program decides which units do shadow comparison, so m_Program must already be the one
    // for this draw. Without a program no unit compares.
    const uint32_t shadowUnits = m_Program != nullptr ? m_Program->shadowUnits : 0;
    uint32_t dirty = m_DirtyUnits;
    m_DirtyUnits = 0;
    // The mask shifts along with the unit and the loop ends when no bits are left. With 0b101,
    // units 0 and 2 are handled, unit 1 is skipped and the loop stops after unit 2.
    for (uint32_t unit = 0; dirty != 0 && unit < 16; ++unit, dirty >>= 1) {
        if ((dirty & 1u) == 0) continue;
        GLTexture* texture = m_Textures[unit];
        const uint32_t name = texture != nullptr ? texture->Name() : 0;
        // A depth texture on a unit that the program does not list as a shadow unit is sampled
        // without comparison.
        const bool compare = texture != nullptr && texture->IsDepth() && (shadowUnits & (1u << unit)) != 0;
        const uint32_t sampler = SamplerObject(m_SamplerStates[unit], compare);
        Unit& bound = m_Units[unit];
        // m_Units mirrors what GL has bound and saves repeated binds. Code that binds textures or
        // samplers by another route has to keep it in step, or a needed bind would be skipped
        // here.
        if (bound.texture != name) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, name);
            bound.texture = name;
        }
        if (bound.sampler != sampler) {
            // Takes the unit number directly, unlike glBindTexture, which acts on the unit chosen
            // by glActiveTexture.
            glBindSampler(unit, sampler);
            bound.sampler = sampler;
        }
        ++m_Stats.stateGroupApplications;
    }
}

}  // namespace Platform::Gfx::GL
