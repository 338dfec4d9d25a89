/*
 * Implements the whole effect interface without any compiled effect or state behind it. The null
 * handle is what ties the methods together: the technique queries hand it out, and SetTechnique
 * and ValidateTechnique accept exactly that value, so a caller can look up, validate, set and
 * begin a technique and run its single pass without an error. Nothing is remembered between calls,
 * so no order of calls is enforced. Parameter setters and getters report failure and leave their
 * output arguments untouched.
 */
#pragma once
// The placeholder effect: an effect that does nothing.  Handle queries give
// null, only the empty technique can be set and validated, Begin reports one
// pass and the pass calls succeed; everything else fails, so code that
// reaches it by mistake learns so instead of drawing with made-up values.

#include "Platform/Gfx/Fx/EffectInterfaces.h"

namespace TwRw {

class CD3DXEffectNop final : public Platform::RefCounted<Platform::Gfx::Fx::IEffect> {
public:
    using Handle = Platform::Gfx::Fx::Handle;
    using Result = Platform::Result;
    using Vec4 = Platform::Gfx::Vec4;
    using Matrix = Platform::Gfx::Matrix;
    using IBaseTexture = Platform::Gfx::IBaseTexture;

    CD3DXEffectNop() = default;

    Result QueryInterface(const Platform::InterfaceId& id, void** object) override;

    Result GetDesc(Platform::Gfx::Fx::EffectDesc*) override { return Platform::E_FAIL; }
    Result GetParameterDesc(Handle, Platform::Gfx::Fx::ParameterDesc*) override { return Platform::E_FAIL; }
    Result GetTechniqueDesc(Handle, Platform::Gfx::Fx::TechniqueDesc*) override { return Platform::E_FAIL; }
    Result GetPassDesc(Handle, Platform::Gfx::Fx::PassDesc*) override { return Platform::E_FAIL; }
    Handle GetParameter(Handle, uint32_t) override { return nullptr; }
    // Code that sets a parameter only when its handle exists, as StoreEffectFloat is declared to
    // do, sees null here and does not get to the failing setters below.
    Handle GetParameterByName(Handle, const char*) override { return nullptr; }
    Handle GetParameterBySemantic(Handle, const char*) override { return nullptr; }
    Handle GetParameterElement(Handle, uint32_t) override { return nullptr; }
    Handle GetTechnique(uint32_t) override { return nullptr; }
    Handle GetTechniqueByName(const char*) override { return nullptr; }
    Handle GetPass(Handle, uint32_t) override { return nullptr; }
    Handle GetPassByName(Handle, const char*) override { return nullptr; }
    Handle GetAnnotation(Handle, uint32_t) override { return nullptr; }
    Handle GetAnnotationByName(Handle, const char*) override { return nullptr; }
    Result SetValue(Handle, const void*, uint32_t) override { return Platform::E_FAIL; }
    Result GetValue(Handle, void*, uint32_t) override { return Platform::E_FAIL; }
    Result SetBool(Handle, bool) override { return Platform::E_FAIL; }
    // Like the other value getters, this leaves the caller's variable as it was; a default stored
    // there beforehand survives the call.
    Result GetBool(Handle, bool*) override { return Platform::E_FAIL; }
    Result SetBoolArray(Handle, const bool*, uint32_t) override { return Platform::E_FAIL; }
    Result GetBoolArray(Handle, bool*, uint32_t) override { return Platform::E_FAIL; }
    Result SetInt(Handle, int32_t) override { return Platform::E_FAIL; }
    Result GetInt(Handle, int32_t*) override { return Platform::E_FAIL; }
    Result SetIntArray(Handle, const int32_t*, uint32_t) override { return Platform::E_FAIL; }
    Result GetIntArray(Handle, int32_t*, uint32_t) override { return Platform::E_FAIL; }
    Result SetFloat(Handle, float) override { return Platform::E_FAIL; }
    Result GetFloat(Handle, float*) override { return Platform::E_FAIL; }
    Result SetFloatArray(Handle, const float*, uint32_t) override { return Platform::E_FAIL; }
    Result GetFloatArray(Handle, float*, uint32_t) override { return Platform::E_FAIL; }
    Result SetVector(Handle, const Vec4*) override { return Platform::E_FAIL; }
    Result GetVector(Handle, Vec4*) override { return Platform::E_FAIL; }
    Result SetVectorArray(Handle, const Vec4*, uint32_t) override { return Platform::E_FAIL; }
    Result GetVectorArray(Handle, Vec4*, uint32_t) override { return Platform::E_FAIL; }
    Result SetMatrix(Handle, const Matrix*) override { return Platform::E_FAIL; }
    Result GetMatrix(Handle, Matrix*) override { return Platform::E_FAIL; }
    Result SetMatrixArray(Handle, const Matrix*, uint32_t) override { return Platform::E_FAIL; }
    Result GetMatrixArray(Handle, Matrix*, uint32_t) override { return Platform::E_FAIL; }
    Result SetString(Handle, const char*) override { return Platform::E_FAIL; }
    Result GetString(Handle, const char**) override { return Platform::E_FAIL; }
    Result SetTexture(Handle, IBaseTexture*) override { return Platform::E_FAIL; }
    Result GetTexture(Handle, IBaseTexture**) override { return Platform::E_FAIL; }

    // No pool pointer is stored, so the caller's pointer keeps its earlier value and must not be
    // released on the strength of this call.
    Result GetPool(Platform::Gfx::Fx::IEffectPool**) override { return Platform::E_FAIL; }
    // Null is the handle GetTechnique gives for any index, so setting the result of a lookup
    // succeeds while a handle from another effect is refused.
    Result SetTechnique(Handle technique) override { return technique == nullptr ? Platform::S_OK : Platform::E_FAIL; }
    Handle GetCurrentTechnique() override { return nullptr; }
    Result ValidateTechnique(Handle technique) override {
        return technique == nullptr ? Platform::S_OK : Platform::E_FAIL;
    }
    Result FindNextValidTechnique(Handle, Handle* next) override;
    bool IsParameterUsed(Handle, Handle) override { return false; }
    Result Begin(uint32_t* passes, uint32_t) override;
    // Any pass number is accepted, even one past the single pass Begin reports, and no earlier
    // Begin is required.
    Result BeginPass(uint32_t) override { return Platform::S_OK; }
    Result CommitChanges() override { return Platform::S_OK; }
    Result EndPass() override { return Platform::S_OK; }
    Result End() override { return Platform::S_OK; }
    Result GetDevice(Platform::Gfx::IDevice**) override { return Platform::E_FAIL; }
    // Both device notifications succeed because there are no device resources to give up or
    // recreate.
    Result OnLostDevice() override { return Platform::S_OK; }
    Result OnResetDevice() override { return Platform::S_OK; }
    // The manager is refused and no reference is kept, so its OnBegin and OnEnd hooks are never
    // called from here.
    Result SetStateManager(Platform::Gfx::Fx::IStateManager*) override { return Platform::E_FAIL; }
    Result GetStateManager(Platform::Gfx::Fx::IStateManager**) override { return Platform::E_FAIL; }
    Result BeginParameterBlock() override { return Platform::E_FAIL; }
    Handle EndParameterBlock() override { return nullptr; }
    Result ApplyParameterBlock(Handle) override { return Platform::E_FAIL; }
    // The one call that answers ERR_INVALIDCALL instead of E_FAIL; tests for failure should not
    // compare with E_FAIL alone.
    Result DeleteParameterBlock(Handle) override { return Platform::ERR_INVALIDCALL; }
    Result CloneEffect(Platform::Gfx::IDevice*, Platform::Gfx::Fx::IEffect**) override { return Platform::E_FAIL; }

private:
    // Private, so an instance cannot live on the stack or be deleted through this type; it has to
    // be made with new and given up through its references.
    ~CD3DXEffectNop() override = default;
};

}  // namespace TwRw
