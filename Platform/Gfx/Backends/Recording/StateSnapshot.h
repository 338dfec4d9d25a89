#pragma once
// The device state the recording device keeps, and the snapshot of it that
// every draw records.  A snapshot is immutable and shared: draws with no
// state change between them share one, and a change copies only the group
// of state it touches (render states, one page of 16 constant registers,
// ...), so long runs stay small.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"

namespace Platform::Gfx::Recording {

class Device;

// Identity of a bound object: the interface pointer that was bound (compare
// it; never dereference it, the object may have died since) and the device's
// serial number of the object (never reused).
struct ObjectRef {
    const void* object = nullptr;
    uint64_t serial = 0;

    explicit operator bool() const { return object != nullptr; }
    bool Is(const void* p) const { return p != nullptr && p == object; }
    friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
        return a.object == b.object && a.serial == b.serial;
    }
};

struct StreamBinding {
    ObjectRef buffer;
    uint32_t offset = 0;
    uint32_t stride = 0;
    uint32_t frequency = 1;
    friend bool operator==(const StreamBinding&, const StreamBinding&) = default;
};

inline constexpr uint32_t kStreamCount = 16;
inline constexpr uint32_t kRenderTargetCount = 4;
inline constexpr uint32_t kVertexConstantsF = 256;
inline constexpr uint32_t kPixelConstantsF = 224;
inline constexpr uint32_t kConstantsIB = 16;
inline constexpr uint32_t kConstantPageSize = 16;
inline constexpr uint32_t kTransformSlots = 14;  // VIEW, PROJECTION, TEXTURE0-7, WORLD0-3
inline constexpr uint32_t kClipPlaneCount = 6;

// Slot of a transform type in the snapshot, -1 for an unknown type.
int TransformSlot(uint32_t type);
// Slot of a sampler number (0-15, DMAPSAMPLER, VERTEXTEXTURESAMPLER0-3), -1
// for an unknown one.
int SamplerSlot(uint32_t sampler);

namespace Detail {

// An array kept in pages that are shared between snapshots: writing an
// element copies only its page, and only when a snapshot shares it.
template <class T, size_t Count, size_t PageSize>
struct PagedArray {
    using Page = std::array<T, PageSize>;
    static constexpr size_t kPages = (Count + PageSize - 1) / PageSize;
    std::array<std::shared_ptr<Page>, kPages> pages;

    const T& operator[](size_t i) const { return (*pages[i / PageSize])[i % PageSize]; }
    T& Writable(size_t i) {
        std::shared_ptr<Page>& page = pages[i / PageSize];
        if (page.use_count() > 1) page = std::make_shared<Page>(*page);
        return (*page)[i % PageSize];
    }
    void Fill(const T& value) {
        for (std::shared_ptr<Page>& page : pages) {
            page = std::make_shared<Page>();
            page->fill(value);
        }
    }
};

using RenderStateBlock = PagedArray<uint32_t, kRenderStateCount, 32>;
using SamplerBlock = PagedArray<std::array<uint32_t, kSamplerStateCount>, kSamplerCount, 1>;
using StageBlock = PagedArray<std::array<uint32_t, kStageStateCount>, kStageCount, 1>;
using VertexConstantBlock = PagedArray<std::array<float, 4>, kVertexConstantsF, kConstantPageSize>;
using PixelConstantBlock = PagedArray<std::array<float, 4>, kPixelConstantsF, kConstantPageSize>;
struct BindingBlock {
    std::array<ObjectRef, kSamplerCount> textures{};
    std::array<StreamBinding, kStreamCount> streams{};
    ObjectRef indices;
    ObjectRef declaration;
    std::shared_ptr<const std::vector<VertexElement>> declarationElements;
    uint32_t fvf = 0;
    ObjectRef vertexShader;
    ObjectRef pixelShader;
    std::string vertexShaderLabel;
    std::string pixelShaderLabel;
    std::array<ObjectRef, kRenderTargetCount> renderTargets{};
    ObjectRef depthStencil;
};
struct FixedBlock {
    std::array<Matrix, kTransformSlots> transforms;
    Viewport viewport;
    Rect scissor;
    std::array<std::array<float, 4>, kClipPlaneCount> clipPlanes;
    float nPatchMode;
};
struct IntBoolConstantBlock {
    std::array<std::array<int32_t, 4>, kConstantsIB> vsI{};
    std::array<std::array<int32_t, 4>, kConstantsIB> psI{};
    std::array<int32_t, kConstantsIB> vsB{};
    std::array<int32_t, kConstantsIB> psB{};
};

// One shared pointer per group.  The live state and every snapshot hold
// these; the device copies a group (and, for paged groups, the page it
// writes) before changing it when a snapshot shares it.
struct StateBlocks {
    std::shared_ptr<RenderStateBlock> renderStates;
    std::shared_ptr<SamplerBlock> samplers;
    std::shared_ptr<StageBlock> stages;
    std::shared_ptr<BindingBlock> bindings;
    std::shared_ptr<FixedBlock> fixed;
    std::shared_ptr<VertexConstantBlock> vsConstants;
    std::shared_ptr<PixelConstantBlock> psConstants;
    std::shared_ptr<IntBoolConstantBlock> intBoolConstants;
};

}  // namespace Detail

class StateSnapshot {
public:
    uint32_t RenderState(uint32_t state) const;
    float RenderStateFloat(uint32_t state) const { return BitsFloat(RenderState(state)); }
    uint32_t SamplerState(uint32_t sampler, uint32_t type) const;
    float SamplerStateFloat(uint32_t sampler, uint32_t type) const { return BitsFloat(SamplerState(sampler, type)); }
    uint32_t StageState(uint32_t stage, uint32_t type) const;
    ObjectRef Texture(uint32_t sampler) const;
    const StreamBinding& Stream(uint32_t stream) const;
    ObjectRef Indices() const;
    ObjectRef Declaration() const;
    // The bound declaration's elements (empty without one).
    const std::vector<VertexElement>& DeclarationElements() const;
    uint32_t Fvf() const;
    ObjectRef VertexShader() const;
    ObjectRef PixelShader() const;
    const std::string& VertexShaderLabel() const;
    const std::string& PixelShaderLabel() const;
    ObjectRef RenderTarget(uint32_t index) const;
    ObjectRef DepthStencil() const;
    Vec4 VertexConstantF(uint32_t reg) const;
    Vec4 PixelConstantF(uint32_t reg) const;
    // `count` registers from `start` (registers past the end read as 0).
    std::vector<Vec4> VertexConstantsF(uint32_t start, uint32_t count) const;
    std::vector<Vec4> PixelConstantsF(uint32_t start, uint32_t count) const;
    std::array<int32_t, 4> VertexConstantI(uint32_t reg) const;
    std::array<int32_t, 4> PixelConstantI(uint32_t reg) const;
    bool VertexConstantB(uint32_t reg) const;
    bool PixelConstantB(uint32_t reg) const;
    const Matrix& Transform(uint32_t type) const;
    const Viewport& GetViewport() const;
    const Rect& GetScissorRect() const;
    std::array<float, 4> ClipPlane(uint32_t index) const;
    float NPatchMode() const;

private:
    friend class Device;
    Detail::StateBlocks m_Blocks;
};

}  // namespace Platform::Gfx::Recording
