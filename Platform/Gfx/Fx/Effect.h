#pragma once
// Our effect: an effect file in the "tw-effect 1" format compiled for one
// device, with its parameter values (shared ones in the pool), its
// techniques and passes.
//
// What a pass sends, between Begin and End: its programs
// (SetVertexShader/SetPixelShader, null for fixed function), each state
// assignment in file order, for each sampler its GLSL names SetTexture at
// the sampler's stage and its sampler states, and for each register-bound
// parameter the pass uses SetVertexShaderConstantF (or ...PixelShader...)
// at its register.  With a state manager all of it goes to the manager and
// nothing to the device.  BeginPass sends everything; CommitChanges sends
// again only what takes its value from a parameter that changed since it
// was sent.  Plain uniforms are uploaded to the pass's programs when their
// value changed since the last upload to those programs.  The effect never
// saves or restores device state (Begin's flags are kept, not acted on).
//
// On a recording device every Set* call, every upload and every
// Begin/BeginPass/CommitChanges/EndPass/End is traced under group "fx" as
// "Effect.<Call>(<effect>,<parameter>,<values>)".  Programs are labelled
// "<effect>/<technique>/<pass>".
//
// Programs are compiled when a technique is validated or begun.  On a
// device with a program host (the GL device) both stages of each pass are
// compiled and linked by the driver then, a failure makes validation fail
// with the driver's messages (CompileErrors), and plain uniforms are
// uploaded to the linked program through the host.  With programs built on
// Begin (SetProgramsBuiltOnBegin) validation checks the technique's
// requirements only, and a technique's programs are compiled when it is
// first begun: Begin fails then with E_FAIL when one fails to build.

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Fx/EffectData.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"
#include "Platform/Gfx/Fx/EffectPool.h"
#include "Platform/Gfx/ProgramHost.h"

namespace Platform::Gfx::Recording {
class Device;
}

namespace Platform::Gfx::Fx {

enum class HandleKind : uint8_t { Parameter, Element, Technique, Pass, Annotation, Block };

struct HandleObject {
    HandleKind kind;
    uint32_t index;    // parameter, technique, or the technique of a pass
    uint32_t element;  // element or pass number
    const Annotation* annotation;
};

// Whether validation leaves the programs to the technique's first Begin
// (process-wide; off by default): a program that is never drawn is never
// built, which spares the driver most of its work while an application
// loads effects it does not draw yet.
void SetProgramsBuiltOnBegin(bool on);
bool ProgramsBuiltOnBegin();

// Creates the pool that effects share parameters through.
Result CreateEffectPool(IEffectPool** pool);

// Compiles an effect.  `name` is the file the caller read (folder and
// ".fx" are dropped for program labels; errors name it as given); `errors`
// receives "file(line): message" when compiling fails with E_FAIL.  Flags:
// FXCREATE_DEBUG defines TW_DEBUG; every flag is kept (Effect::CreateFlags).
Result CreateEffect(IDevice* device, const void* source, uint32_t bytes, const Macro* defines, IInclude* include,
                    uint32_t flags, IEffectPool* pool, IEffect** effect, std::string* errors = nullptr,
                    std::string_view name = {});

class Effect final : public RefCounted<IEffect> {
public:
    Effect(IDevice* device, EffectPool* pool, std::shared_ptr<const EffectData> data);
    // Our effect behind an interface pointer, or null.
    static Effect* From(IEffect* effect);

    const EffectData& Data() const { return *m_Data; }
    uint32_t CreateFlags() const { return m_Data->flags; }
    uint32_t BeginFlags() const { return m_BeginFlags; }
    // The compiled program text of a pass (empty for fixed function).
    std::string PassSource(Handle pass, bool vertex) const;
    // The driver's messages of the last pass that failed to compile or link
    // ("file(line): ..."), empty when none failed.
    const std::string& CompileErrors() const { return m_CompileErrors; }
    // Uniform values handed to the program host so far (each a value that
    // changed since its program last received it).
    uint64_t UniformUploads() const { return m_UniformUploads; }

    // ---- IUnknownLike
    Result QueryInterface(const InterfaceId& id, void** object) override;

    // ---- IBaseEffect
    Result GetDesc(EffectDesc* desc) override;
    Result GetParameterDesc(Handle parameter, ParameterDesc* desc) override;
    Result GetTechniqueDesc(Handle technique, TechniqueDesc* desc) override;
    Result GetPassDesc(Handle pass, PassDesc* desc) override;
    Handle GetParameter(Handle parent, uint32_t index) override;
    Handle GetParameterByName(Handle parent, const char* name) override;
    Handle GetParameterBySemantic(Handle parent, const char* semantic) override;
    Handle GetParameterElement(Handle parameter, uint32_t index) override;
    Handle GetTechnique(uint32_t index) override;
    Handle GetTechniqueByName(const char* name) override;
    Handle GetPass(Handle technique, uint32_t index) override;
    Handle GetPassByName(Handle technique, const char* name) override;
    Handle GetAnnotation(Handle object, uint32_t index) override;
    Handle GetAnnotationByName(Handle object, const char* name) override;
    Result SetValue(Handle parameter, const void* data, uint32_t bytes) override;
    Result GetValue(Handle parameter, void* data, uint32_t bytes) override;
    Result SetBool(Handle parameter, bool value) override;
    Result GetBool(Handle parameter, bool* value) override;
    Result SetBoolArray(Handle parameter, const bool* values, uint32_t count) override;
    Result GetBoolArray(Handle parameter, bool* values, uint32_t count) override;
    Result SetInt(Handle parameter, int32_t value) override;
    Result GetInt(Handle parameter, int32_t* value) override;
    Result SetIntArray(Handle parameter, const int32_t* values, uint32_t count) override;
    Result GetIntArray(Handle parameter, int32_t* values, uint32_t count) override;
    Result SetFloat(Handle parameter, float value) override;
    Result GetFloat(Handle parameter, float* value) override;
    Result SetFloatArray(Handle parameter, const float* values, uint32_t count) override;
    Result GetFloatArray(Handle parameter, float* values, uint32_t count) override;
    Result SetVector(Handle parameter, const Vec4* vector) override;
    Result GetVector(Handle parameter, Vec4* vector) override;
    Result SetVectorArray(Handle parameter, const Vec4* vectors, uint32_t count) override;
    Result GetVectorArray(Handle parameter, Vec4* vectors, uint32_t count) override;
    Result SetMatrix(Handle parameter, const Matrix* matrix) override;
    Result GetMatrix(Handle parameter, Matrix* matrix) override;
    Result SetMatrixArray(Handle parameter, const Matrix* matrices, uint32_t count) override;
    Result GetMatrixArray(Handle parameter, Matrix* matrices, uint32_t count) override;
    Result SetString(Handle parameter, const char* value) override;
    Result GetString(Handle parameter, const char** value) override;
    Result SetTexture(Handle parameter, IBaseTexture* texture) override;
    Result GetTexture(Handle parameter, IBaseTexture** texture) override;

    // ---- IEffect
    Result GetPool(IEffectPool** pool) override;
    Result SetTechnique(Handle technique) override;
    Handle GetCurrentTechnique() override;
    Result ValidateTechnique(Handle technique) override;
    Result FindNextValidTechnique(Handle start, Handle* next) override;
    bool IsParameterUsed(Handle parameter, Handle technique) override;
    Result Begin(uint32_t* passes, uint32_t flags) override;
    Result BeginPass(uint32_t pass) override;
    Result CommitChanges() override;
    Result EndPass() override;
    Result End() override;
    Result GetDevice(IDevice** device) override;
    Result OnLostDevice() override;
    Result OnResetDevice() override;
    Result SetStateManager(IStateManager* manager) override;
    Result GetStateManager(IStateManager** manager) override;
    Result BeginParameterBlock() override;
    Handle EndParameterBlock() override;
    Result ApplyParameterBlock(Handle block) override;
    Result DeleteParameterBlock(Handle block) override;
    Result CloneEffect(IDevice* device, IEffect** clone) override;

private:
    ~Effect() override;

    // A value a handle reaches: a parameter (all elements) or one element.
    struct Target {
        uint32_t parameter;
        const Parameter* decl;
        ParameterValue* value;
        uint32_t firstWord;
        uint32_t elements;  // addressed (1 for an element or a plain parameter)
        int32_t element;    // the element a handle names, else -1
    };
    // Read access, also to annotations.
    struct View {
        Shape shape;
        uint32_t elements;
        const uint32_t* words;
        uint32_t wordCount;
        const std::string* text;
        IBaseTexture* texture;
        std::string name;
    };
    struct RecordedSet {
        uint32_t parameter;
        uint32_t firstWord;
        std::vector<uint32_t> words;
        bool isText = false, isTexture = false;
        std::string text;
        ComPtr<IBaseTexture> texture;
    };
    struct Block {
        HandleObject handle;
        std::vector<RecordedSet> sets;
    };
    struct PassPrograms {
        ComPtr<IVertexShader> vertex;
        ComPtr<IPixelShader> pixel;
        bool compiled = false;
    };

    void BuildHandles();
    const HandleObject* Check(Handle handle) const;
    bool Resolve(Handle handle, Target* target) const;
    bool Read(Handle handle, View* view) const;
    std::string ElementName(const Target& target) const;

    // The common end of every numeric set: compares, stores, counts the
    // change, records it in an open parameter block and the trace.
    Result Write(const Target& target, uint32_t wordOffset, const uint32_t* words, uint32_t count, const char* op);
    Result WriteText(const Target& target, const char* text);
    Result WriteTexture(const Target& target, IBaseTexture* texture, const char* op);

    // Techniques and passes.
    int32_t TechniqueIndex(Handle technique) const;
    bool DeviceLost() const;
    Result CompileTechnique(uint32_t technique);
    uint32_t PassNumber(uint32_t technique, uint32_t pass) const { return m_PassStart[technique] + pass; }
    uint32_t StateWord(const StateValue& value, ValueSet values) const;
    uint64_t VersionOf(const StateValue& value) const;
    void SendPass(bool all);
    void SendRegisters(uint32_t parameter);
    void Upload();

    // Where a pass's calls go: the state manager when one is set, else the
    // device.
    Result SendRenderState(uint32_t state, uint32_t value);
    Result SendStageState(uint32_t stage, uint32_t type, uint32_t value);
    Result SendSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    Result SendTexture(uint32_t stage, IBaseTexture* texture);
    Result SendVertexShader(IVertexShader* shader);
    Result SendPixelShader(IPixelShader* shader);
    Result SendConstants(RegisterFile file, uint32_t start, const float* data, uint32_t count);

    bool Tracing() const;
    void Record(const char* op, const std::string& args) const;

    ComPtr<IDevice> m_Device;
    Recording::Device* m_Recorder;  // m_Device when it records, else null
    IProgramHost* m_Host;           // m_Device's program host, else null
    std::string m_CompileErrors;
    uint64_t m_UniformUploads = 0;
    ComPtr<EffectPool> m_Pool;
    std::shared_ptr<const EffectData> m_Data;
    std::vector<std::shared_ptr<ParameterValue>> m_Values;
    std::unordered_map<std::string, uint32_t> m_ParameterIndex;

    // Handles: parameters, elements, techniques, passes, annotations.
    std::vector<HandleObject> m_Handles;
    std::vector<uint32_t> m_ElementStart;        // per parameter, first element handle
    uint32_t m_TechniqueStart = 0;
    std::vector<uint32_t> m_PassStart;           // per technique, first pass number
    uint32_t m_PassHandleStart = 0;              // handle of pass number 0
    std::vector<uint32_t> m_ParameterAnnotations;  // per parameter, first annotation handle
    std::vector<uint32_t> m_TechniqueAnnotations;
    std::vector<uint32_t> m_PassAnnotations;       // per pass number

    ComPtr<IStateManager> m_StateManager;
    int32_t m_Technique = -1;
    bool m_Begun = false;
    int32_t m_Pass = -1;
    uint32_t m_BeginFlags = 0;
    bool m_Lost = false;
    std::vector<PassPrograms> m_Programs;  // per pass number

    // What the open pass sent, by the version of the value it came from.
    std::vector<uint64_t> m_SentStates;
    std::vector<uint64_t> m_SentTextures;       // per sampler of the pass
    std::vector<uint64_t> m_SentSamplerStates;  // per state of the pass's samplers, in order
    std::vector<uint64_t> m_SentRegisters;      // per parameter
    // Per pass number and parameter: the version last uploaded to its programs.
    std::vector<std::vector<uint64_t>> m_Uploaded;
    std::vector<float> m_Scratch;

    std::list<Block> m_Blocks;
    Block* m_Recording = nullptr;
};

}  // namespace Platform::Gfx::Fx
