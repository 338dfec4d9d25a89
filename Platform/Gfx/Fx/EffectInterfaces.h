#pragma once
// The effect interfaces, shaped like the D3DX effect framework that the
// display's effect code calls.  They are abstract and public so that code
// may implement them (a placeholder effect that does nothing, a state
// manager that passes states through a cache).  Our implementation is
// Fx::Effect (Effect.h), made by CreateEffect.
//
// Results: S_OK; ERR_INVALIDCALL for a null, foreign or unsuitable handle, a
// value of the wrong kind or size, or a call out of order; E_FAIL when
// compiling or validating fails; ERR_DEVICELOST from ValidateTechnique while
// the device is lost.

#include <cstdint>

#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Fx/FxTypes.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Gfx::Fx {

extern const InterfaceId IID_IInclude;
extern const InterfaceId IID_IStateManager;
extern const InterfaceId IID_IEffectPool;
extern const InterfaceId IID_IBaseEffect;
extern const InterfaceId IID_IEffect;

// Where #include directives are read from.  Open hands out the whole file;
// every successful Open is followed by one Close of the same data.  `parent`
// is the data of the including file (null for the effect's own source).
class IInclude {
public:
    virtual Result Open(uint32_t kind, const char* name, const void* parent, const void** data,
                        uint32_t* bytes) = 0;
    virtual Result Close(const void* data) = 0;

protected:
    ~IInclude() = default;
};

// Receives every device call an effect makes between Begin and End, in
// place of the device.
class IStateManager : public IUnknownLike {
public:
    virtual Result SetTransform(uint32_t state, const Matrix* matrix) = 0;
    virtual Result SetMaterial(const void* material) = 0;
    virtual Result SetLight(uint32_t index, const void* light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result SetTexture(uint32_t stage, IBaseTexture* texture) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual Result SetNPatchMode(float segments) = 0;
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result SetVertexShader(IVertexShader* shader) = 0;
    virtual Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) = 0;
    virtual Result SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) = 0;
    virtual Result SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
    virtual Result SetPixelShader(IPixelShader* shader) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) = 0;
    virtual Result SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t vec4Count) = 0;
    virtual Result SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) = 0;
};

// The storage of parameters declared `shared`, common to every effect
// created with the pool.
class IEffectPool : public IUnknownLike {};

// Descriptions, handles and values.
class IBaseEffect : public IUnknownLike {
public:
    virtual Result GetDesc(EffectDesc* desc) = 0;
    virtual Result GetParameterDesc(Handle parameter, ParameterDesc* desc) = 0;
    virtual Result GetTechniqueDesc(Handle technique, TechniqueDesc* desc) = 0;
    virtual Result GetPassDesc(Handle pass, PassDesc* desc) = 0;

    // `parent` null: the effect's parameters.
    virtual Handle GetParameter(Handle parent, uint32_t index) = 0;
    virtual Handle GetParameterByName(Handle parent, const char* name) = 0;
    virtual Handle GetParameterBySemantic(Handle parent, const char* semantic) = 0;  // any case
    virtual Handle GetParameterElement(Handle parameter, uint32_t index) = 0;
    virtual Handle GetTechnique(uint32_t index) = 0;
    virtual Handle GetTechniqueByName(const char* name) = 0;
    virtual Handle GetPass(Handle technique, uint32_t index) = 0;
    virtual Handle GetPassByName(Handle technique, const char* name) = 0;
    // Annotations of a parameter, technique or pass.
    virtual Handle GetAnnotation(Handle object, uint32_t index) = 0;
    virtual Handle GetAnnotationByName(Handle object, const char* name) = 0;

    // Numeric values as raw bytes (at most the parameter's size); textures
    // as an IBaseTexture* (sizeof a pointer).
    virtual Result SetValue(Handle parameter, const void* data, uint32_t bytes) = 0;
    virtual Result GetValue(Handle parameter, void* data, uint32_t bytes) = 0;
    // Scalars of bool, int or float, converted between them.
    virtual Result SetBool(Handle parameter, bool value) = 0;
    virtual Result GetBool(Handle parameter, bool* value) = 0;
    virtual Result SetBoolArray(Handle parameter, const bool* values, uint32_t count) = 0;
    virtual Result GetBoolArray(Handle parameter, bool* values, uint32_t count) = 0;
    virtual Result SetInt(Handle parameter, int32_t value) = 0;
    virtual Result GetInt(Handle parameter, int32_t* value) = 0;
    virtual Result SetIntArray(Handle parameter, const int32_t* values, uint32_t count) = 0;
    virtual Result GetIntArray(Handle parameter, int32_t* values, uint32_t count) = 0;
    virtual Result SetFloat(Handle parameter, float value) = 0;
    virtual Result GetFloat(Handle parameter, float* value) = 0;
    virtual Result SetFloatArray(Handle parameter, const float* values, uint32_t count) = 0;
    virtual Result GetFloatArray(Handle parameter, float* values, uint32_t count) = 0;
    // A vector writes as many components as the parameter has (3 for a
    // float3); arrays take at most their element count.
    virtual Result SetVector(Handle parameter, const Vec4* vector) = 0;
    virtual Result GetVector(Handle parameter, Vec4* vector) = 0;
    virtual Result SetVectorArray(Handle parameter, const Vec4* vectors, uint32_t count) = 0;
    virtual Result GetVectorArray(Handle parameter, Vec4* vectors, uint32_t count) = 0;
    virtual Result SetMatrix(Handle parameter, const Matrix* matrix) = 0;
    virtual Result GetMatrix(Handle parameter, Matrix* matrix) = 0;
    virtual Result SetMatrixArray(Handle parameter, const Matrix* matrices, uint32_t count) = 0;
    virtual Result GetMatrixArray(Handle parameter, Matrix* matrices, uint32_t count) = 0;
    virtual Result SetString(Handle parameter, const char* value) = 0;
    // The text stays valid until the value changes or the effect goes.
    virtual Result GetString(Handle parameter, const char** value) = 0;
    virtual Result SetTexture(Handle parameter, IBaseTexture* texture) = 0;
    // A new reference (null when none is set).
    virtual Result GetTexture(Handle parameter, IBaseTexture** texture) = 0;
};

class IEffect : public IBaseEffect {
public:
    virtual Result GetPool(IEffectPool** pool) = 0;
    virtual Result SetTechnique(Handle technique) = 0;
    virtual Handle GetCurrentTechnique() = 0;
    virtual Result ValidateTechnique(Handle technique) = 0;
    // The first technique after `start` (null: from the first) that
    // validates; null when none does.
    virtual Result FindNextValidTechnique(Handle start, Handle* next) = 0;
    virtual bool IsParameterUsed(Handle parameter, Handle technique) = 0;

    virtual Result Begin(uint32_t* passes, uint32_t flags) = 0;
    virtual Result BeginPass(uint32_t pass) = 0;
    virtual Result CommitChanges() = 0;
    virtual Result EndPass() = 0;
    virtual Result End() = 0;

    virtual Result GetDevice(IDevice** device) = 0;
    virtual Result OnLostDevice() = 0;
    virtual Result OnResetDevice() = 0;
    virtual Result SetStateManager(IStateManager* manager) = 0;
    virtual Result GetStateManager(IStateManager** manager) = 0;

    // Set calls between Begin and EndParameterBlock are recorded (and made);
    // ApplyParameterBlock makes them again.
    virtual Result BeginParameterBlock() = 0;
    virtual Handle EndParameterBlock() = 0;
    virtual Result ApplyParameterBlock(Handle block) = 0;
    virtual Result DeleteParameterBlock(Handle block) = 0;

    // A copy with its own values (shared parameters stay in the pool), on
    // the same device.
    virtual Result CloneEffect(IDevice* device, IEffect** clone) = 0;
};

}  // namespace Platform::Gfx::Fx
