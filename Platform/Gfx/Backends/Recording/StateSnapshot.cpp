/*
 * Answers queries about one recorded set of device state: each accessor goes to the block that
 * holds its group and returns a value or a reference into it. Sparse type and sampler numbers are
 * first turned into array slots by the two slot functions, where -1 means unknown. An index out of
 * range gets a neutral answer instead of a read past an array: zero, an empty reference, the
 * identity matrix. The blocks are dereferenced without a null test, so they must be filled before
 * a snapshot is queried.
 */
#include "Platform/Gfx/Backends/Recording/StateSnapshot.h"

namespace Platform::Gfx::Recording {
namespace {

// Accessors that return a reference need a fallback object that outlives the call, so these
// defaults live at namespace scope.
const std::vector<VertexElement> kSnapshotNoElements;
const Matrix kSnapshotIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
const StreamBinding kSnapshotNoStream{};

template <class Block>
Vec4 SnapshotConstant(const Block& block, uint32_t reg, uint32_t registers) {
    // The paged array does no range check of its own, so this test must come before the index.
    if (reg >= registers) return Vec4{0, 0, 0, 0};
    const auto& r = block[reg];
    return Vec4{r[0], r[1], r[2], r[3]};
}

}  // namespace

// Texture matrices follow view and projection and world matrices come last, so slots run from 0 to
// 13 and must fit kTransformSlots. TS_TEXTURE0 + 3 gives 5 and TS_WORLD + 1 gives 11.
int TransformSlot(uint32_t type) {
    if (type == TS_VIEW) return 0;
    if (type == TS_PROJECTION) return 1;
    if (type >= TS_TEXTURE0 && type < TS_TEXTURE0 + 8) return 2 + static_cast<int>(type - TS_TEXTURE0);
    if (type >= TS_WORLD && type < TS_WORLD + 4) return 10 + static_cast<int>(type - TS_WORLD);
    return -1;
}

// Packs the sampler numbers into slots 0 to 20 of the sampler and texture arrays;
// VERTEXTEXTURESAMPLER0 + 2 gives 19.
int SamplerSlot(uint32_t sampler) {
    if (sampler < 16) return static_cast<int>(sampler);
    if (sampler == DMAPSAMPLER) return 16;
    if (sampler >= VERTEXTEXTURESAMPLER0 && sampler < VERTEXTEXTURESAMPLER0 + 4) {
        return 17 + static_cast<int>(sampler - VERTEXTEXTURESAMPLER0);
    }
    return -1;
}

uint32_t StateSnapshot::RenderState(uint32_t state) const {
    return state < kRenderStateCount ? (*m_Blocks.renderStates)[state] : 0;
}

uint32_t StateSnapshot::SamplerState(uint32_t sampler, uint32_t type) const {
    const int slot = SamplerSlot(sampler);
    // The slot is tested before the cast to size_t, which would turn -1 into a huge index.
    if (slot < 0 || type >= kSamplerStateCount) return 0;
    return (*m_Blocks.samplers)[static_cast<size_t>(slot)][type];
}

uint32_t StateSnapshot::StageState(uint32_t stage, uint32_t type) const {
    if (stage >= kStageCount || type >= kStageStateCount) return 0;
    return (*m_Blocks.stages)[stage][type];
}

ObjectRef StateSnapshot::Texture(uint32_t sampler) const {
    const int slot = SamplerSlot(sampler);
    return slot < 0 ? ObjectRef{} : m_Blocks.bindings->textures[static_cast<size_t>(slot)];
}

const StreamBinding& StateSnapshot::Stream(uint32_t stream) const {
    return stream < kStreamCount ? m_Blocks.bindings->streams[stream] : kSnapshotNoStream;
}

ObjectRef StateSnapshot::Indices() const { return m_Blocks.bindings->indices; }
ObjectRef StateSnapshot::Declaration() const { return m_Blocks.bindings->declaration; }

const std::vector<VertexElement>& StateSnapshot::DeclarationElements() const {
    const auto& elements = m_Blocks.bindings->declarationElements;
    // The returned reference points into shared data, so it is good only while something still
    // holds that element list.
    return elements ? *elements : kSnapshotNoElements;
}

uint32_t StateSnapshot::Fvf() const { return m_Blocks.bindings->fvf; }
ObjectRef StateSnapshot::VertexShader() const { return m_Blocks.bindings->vertexShader; }
ObjectRef StateSnapshot::PixelShader() const { return m_Blocks.bindings->pixelShader; }
const std::string& StateSnapshot::VertexShaderLabel() const { return m_Blocks.bindings->vertexShaderLabel; }
const std::string& StateSnapshot::PixelShaderLabel() const { return m_Blocks.bindings->pixelShaderLabel; }

ObjectRef StateSnapshot::RenderTarget(uint32_t index) const {
    return index < kRenderTargetCount ? m_Blocks.bindings->renderTargets[index] : ObjectRef{};
}

ObjectRef StateSnapshot::DepthStencil() const { return m_Blocks.bindings->depthStencil; }

Vec4 StateSnapshot::VertexConstantF(uint32_t reg) const { return SnapshotConstant(*m_Blocks.vsConstants, reg, kVertexConstantsF); }
Vec4 StateSnapshot::PixelConstantF(uint32_t reg) const { return SnapshotConstant(*m_Blocks.psConstants, reg, kPixelConstantsF); }

// Each register goes through the single-register read, so the result has `count` entries even past
// the end: start 254 and count 4 give registers 254 and 255, then two zero vectors.
std::vector<Vec4> StateSnapshot::VertexConstantsF(uint32_t start, uint32_t count) const {
    std::vector<Vec4> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(VertexConstantF(start + i));
    return out;
}

std::vector<Vec4> StateSnapshot::PixelConstantsF(uint32_t start, uint32_t count) const {
    std::vector<Vec4> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(PixelConstantF(start + i));
    return out;
}

std::array<int32_t, 4> StateSnapshot::VertexConstantI(uint32_t reg) const {
    return reg < kConstantsIB ? m_Blocks.intBoolConstants->vsI[reg] : std::array<int32_t, 4>{};
}

std::array<int32_t, 4> StateSnapshot::PixelConstantI(uint32_t reg) const {
    return reg < kConstantsIB ? m_Blocks.intBoolConstants->psI[reg] : std::array<int32_t, 4>{};
}

bool StateSnapshot::VertexConstantB(uint32_t reg) const {
    // Booleans are stored as 32-bit integers, so any non-zero value reads as true.
    return reg < kConstantsIB && m_Blocks.intBoolConstants->vsB[reg] != 0;
}

bool StateSnapshot::PixelConstantB(uint32_t reg) const {
    return reg < kConstantsIB && m_Blocks.intBoolConstants->psB[reg] != 0;
}

const Matrix& StateSnapshot::Transform(uint32_t type) const {
    const int slot = TransformSlot(type);
    return slot < 0 ? kSnapshotIdentity : m_Blocks.fixed->transforms[static_cast<size_t>(slot)];
}

const Viewport& StateSnapshot::GetViewport() const { return m_Blocks.fixed->viewport; }
const Rect& StateSnapshot::GetScissorRect() const { return m_Blocks.fixed->scissor; }

std::array<float, 4> StateSnapshot::ClipPlane(uint32_t index) const {
    return index < kClipPlaneCount ? m_Blocks.fixed->clipPlanes[index] : std::array<float, 4>{};
}

float StateSnapshot::NPatchMode() const { return m_Blocks.fixed->nPatchMode; }

}  // namespace Platform::Gfx::Recording
