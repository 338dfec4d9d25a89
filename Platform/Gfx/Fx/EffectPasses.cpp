// Techniques of Effect: choice, validation against the device, compiling
// the programs, and what Begin, BeginPass, CommitChanges, EndPass and End
// send.

#include <cstring>

#include "Platform/Common/Log.h"

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Fx/ProgramSource.h"

namespace Platform::Gfx::Fx {
namespace {

// Keeps the low 16 bits of a caps version, since Direct3D puts a shader type tag in the high half.
// 0xFFFE0300 becomes 0x0300, which compares directly with the plain version words a technique
// requires.
uint32_t EpVersionWord(uint32_t version) { return version & 0xFFFFu; }

// One switch for every effect in the process. While it is false, ValidateTechnique also compiles,
// so a technique whose programs cannot be built fails validation. While it is true, validation
// stops after the caps and format checks, and a build failure first shows in Begin.
bool g_EpProgramsBuiltOnBegin = false;

// A parameter that lives in registers or is not numeric gets a default description instead of
// being left out. CompileTechnique adds one description per parameter, so a position in the
// uniform list equals the parameter index that Upload later passes to SetProgramUniform.
UniformDesc EpUniform(const Parameter& p) {
    UniformDesc u;
    if (p.registerFile != RegisterFile::None || !p.shape.Numeric()) return u;
    u.name = p.name;
    u.kind = p.shape.type == ValueType::Float ? UniformKind::Float
             : p.shape.type == ValueType::Int ? UniformKind::Int
                                              : UniformKind::Bool;
    u.rows = p.shape.rows;
    u.columns = p.shape.columns;
    u.elements = p.elements;
    return u;
}

}  // namespace

// ------------------------------------------------------------------ techniques

void SetProgramsBuiltOnBegin(bool on) { g_EpProgramsBuiltOnBegin = on; }

bool ProgramsBuiltOnBegin() { return g_EpProgramsBuiltOnBegin; }

// Answers -1 both for a handle that Check rejects and for a handle of another kind, so callers
// only test for a negative index.
int32_t Effect::TechniqueIndex(Handle technique) const {
    const HandleObject* h = Check(technique);
    return h != nullptr && h->kind == HandleKind::Technique ? static_cast<int32_t>(h->index) : -1;
}

// Refused between Begin and End, because the open pass number and the sent-version arrays all
// refer to the passes of the current technique.
Result Effect::SetTechnique(Handle technique) {
    const int32_t t = TechniqueIndex(technique);
    if (t < 0 || m_Begun) return ERR_INVALIDCALL;
    m_Technique = t;
    return S_OK;
}

// Technique handles lie side by side in m_Handles from m_TechniqueStart, in the order of
// m_Data->techniques, so an index converts to a handle by addition.
Handle Effect::GetCurrentTechnique() {
    return m_Technique >= 0 ? &m_Handles[m_TechniqueStart + m_Technique] : nullptr;
}

bool Effect::DeviceLost() const { return m_Lost || (m_Recorder != nullptr && m_Recorder->IsLost()); }

// Runs the checks in order: handle, lost device, shader versions, formats, instancing, and last
// the build of the programs. A lost device has its own result so that FindNextValidTechnique can
// tell it from a technique that does not fit.
Result Effect::ValidateTechnique(Handle technique) {
    const int32_t t = TechniqueIndex(technique);
    if (t < 0) return ERR_INVALIDCALL;
    if (DeviceLost()) return ERR_DEVICELOST;
    const Requirements& r = m_Data->techniques[t].requirements;
    Caps caps{};
    if (Failed(m_Device->GetDeviceCaps(&caps))) return E_FAIL;
    // A requirement of zero means the technique asks nothing of that stage. A required 0x300
    // against caps of 0xFFFE0200 fails, because 0x200 is less than 0x300.
    if (r.vertexShader != 0 && EpVersionWord(caps.VertexShaderVersion) < r.vertexShader) return E_FAIL;
    if (r.pixelShader != 0 && EpVersionWord(caps.PixelShaderVersion) < r.pixelShader) return E_FAIL;
    for (uint32_t format : r.formats) {
        const FormatInfo* info = GetFormatInfo(format);
        // The format is asked about in the role it would play: FMT_NULL as a render target, depth
        // formats as depth-stencil textures, and others, including those GetFormatInfo does not
        // know, as plain textures with no usage.
        const uint32_t usage = format == FMT_NULL                               ? USAGE_RENDERTARGET
                               : info != nullptr && info->kind == FormatKind::Depth ? USAGE_DEPTHSTENCIL
                                                                                    : 0;
        if (m_Device->CheckDeviceFormat(usage, RTYPE_TEXTURE, static_cast<Format>(format)) != S_OK) return E_FAIL;
    }
    // Instancing: shader model 3 vertex programs, or the INST switch of
    // older cards.
    if (r.instancing && EpVersionWord(caps.VertexShaderVersion) < 0x300 &&
        m_Device->CheckDeviceFormat(0, RTYPE_SURFACE, FMT_INST) != S_OK) {
        return E_FAIL;
    }
    if (g_EpProgramsBuiltOnBegin) return S_OK;
    // Programs built here are kept, so a later Begin of the same technique finds its passes
    // compiled and builds nothing.
    return CompileTechnique(static_cast<uint32_t>(t));
}

// Looks only at techniques after `start`, or from the first when `start` is null. With three
// techniques and the handle of index 1, only index 2 is tried. Each try is a full
// ValidateTechnique, so it may compile programs as a side effect.
Result Effect::FindNextValidTechnique(Handle start, Handle* next) {
    if (next == nullptr) return ERR_INVALIDCALL;
    *next = nullptr;
    uint32_t from = 0;
    if (start != nullptr) {
        const int32_t t = TechniqueIndex(start);
        if (t < 0) return ERR_INVALIDCALL;
        from = static_cast<uint32_t>(t) + 1;
    }
    for (uint32_t t = from; t < m_Data->techniques.size(); ++t) {
        const Handle candidate = &m_Handles[m_TechniqueStart + t];
        const Result r = ValidateTechnique(candidate);
        // A lost device would fail every remaining technique too, so the search stops and reports
        // it instead of answering that none is valid.
        if (r == ERR_DEVICELOST) return r;
        if (r == S_OK) {
            *next = candidate;
            return S_OK;
        }
    }
    // Finding nothing is still a success; the caller must look at `*next`, which stays null.
    return S_OK;
}

// An element handle carries the index of its whole parameter, so asking about one element answers
// for the entire array. A null technique means the current one, and with none chosen the answer is
// false.
bool Effect::IsParameterUsed(Handle parameter, Handle technique) {
    const HandleObject* p = Check(parameter);
    if (p == nullptr || (p->kind != HandleKind::Parameter && p->kind != HandleKind::Element)) return false;
    const int32_t t = technique != nullptr ? TechniqueIndex(technique) : m_Technique;
    if (t < 0) return false;
    return m_Data->techniques[t].uses[p->index];
}

// Builds the programs of each pass that lacks them. Progress is marked per pass, so after a
// failure the passes already built stay, and the next call resumes at the one that failed.
Result Effect::CompileTechnique(uint32_t technique) {
    const Technique& tech = m_Data->techniques[technique];
    for (uint32_t i = 0; i < tech.passes.size(); ++i) {
        const Pass& pass = tech.passes[i];
        PassPrograms& programs = m_Programs[PassNumber(technique, i)];
        if (programs.compiled) continue;
        // A pass without a program index has nothing to build. It is still marked compiled below,
        // and BeginPass then sends null shaders for it.
        if (pass.vertexProgram >= 0) {
            const std::string label = ProgramLabel(*m_Data, tech, pass);
            const std::string vertex = ProgramSource(*m_Data, pass, true);
            const std::string fragment = ProgramSource(*m_Data, pass, false);
            if (m_Host != nullptr) {
                const std::vector<std::string> vertexOrigins = ProgramLineOrigins(*m_Data, pass, true);
                const std::vector<std::string> fragmentOrigins = ProgramLineOrigins(*m_Data, pass, false);
                ProgramDesc desc;
                desc.label = label;
                desc.vertexSource = vertex;
                desc.fragmentSource = fragment;
                // These pointers refer to vectors local to this block, so they are valid only
                // during the CreateProgram call.
                desc.vertexOrigins = &vertexOrigins;
                desc.fragmentOrigins = &fragmentOrigins;
                for (uint32_t stage = 0; stage < pass.samplers.size(); ++stage) {
                    // The stage is the sampler's position in the pass, the same number SendPass
                    // uses for textures and sampler states. The two must stay in step, or a
                    // program would sample from the wrong stage.
                    desc.samplers.push_back(SamplerBinding{m_Data->samplers[pass.samplers[stage]].name, stage});
                }
                // Every parameter is added, even one that is no uniform, because the list position
                // serves as the parameter index.
                for (const Parameter& p : m_Data->parameters) desc.uniforms.push_back(EpUniform(p));
                std::string log;
                if (Failed(m_Host->CreateProgram(desc, programs.vertex.ReleaseAndGetAddressOf(),
                                                 programs.pixel.ReleaseAndGetAddressOf(), &log))) {
                    // Both halves are dropped on failure so that a pass never keeps a vertex
                    // program without its pixel program.
                    programs.vertex = nullptr;
                    programs.pixel = nullptr;
                    // The host's log is kept when there is one; otherwise a message with the pass
                    // label stands in, so the error text is not empty.
                    m_CompileErrors = log.empty() ? label + ": the program could not be made" : log;
                    Platform::Log(LOG_ERROR, "Effect %s: %s", label.c_str(), m_CompileErrors.c_str());
                    return E_FAIL;
                }
            } else if (Failed(m_Device->CreateVertexShader(ShaderSource{label, vertex},
                                                           programs.vertex.ReleaseAndGetAddressOf())) ||
                       Failed(m_Device->CreatePixelShader(ShaderSource{label, fragment},
                                                          programs.pixel.ReleaseAndGetAddressOf()))) {
                programs.vertex = nullptr;
                programs.pixel = nullptr;
                return E_FAIL;
            }
        }
        programs.compiled = true;
    }
    return S_OK;
}

// ------------------------------------------------------------------ begin and passes

Result Effect::Begin(uint32_t* passes, uint32_t flags) {
    // Needs a chosen technique and no Begin still open; nested calls are refused.
    if (m_Begun || m_Technique < 0) return ERR_INVALIDCALL;
    // Compiling comes before m_Begun is set, so a failed Begin leaves the effect closed and needs
    // no End.
    if (Failed(CompileTechnique(static_cast<uint32_t>(m_Technique)))) return E_FAIL;
    m_Begun = true;
    m_Pass = -1;
    m_BeginFlags = flags;
    if (passes != nullptr) *passes = static_cast<uint32_t>(m_Data->techniques[m_Technique].passes.size());
    if (Tracing()) Record("Effect.Begin", m_Data->name + "," + m_Data->techniques[m_Technique].name + "," + std::to_string(flags));
    return S_OK;
}

Result Effect::BeginPass(uint32_t pass) {
    // Only one pass may be open at a time, so a second BeginPass without EndPass fails, as does a
    // pass number at or past the technique's pass count.
    if (!m_Begun || m_Pass >= 0 || pass >= m_Data->techniques[m_Technique].passes.size()) return ERR_INVALIDCALL;
    m_Pass = static_cast<int32_t>(pass);
    const Technique& tech = m_Data->techniques[m_Technique];
    if (Tracing()) Record("Effect.BeginPass", ProgramLabel(*m_Data, tech, tech.passes[pass]));
    const PassPrograms& programs = m_Programs[PassNumber(m_Technique, pass)];
    // Shaders go first, then the full set of states, textures and constants. Everything is sent
    // without regard to earlier passes, as other code may have changed the device in between.
    SendVertexShader(programs.vertex.Get());
    SendPixelShader(programs.pixel.Get());
    SendPass(true);
    return S_OK;
}

// For values set while a pass is open: sends only what depends on a changed parameter. It relies
// on the arrays that BeginPass sized through SendPass(true), hence the check for an open pass.
Result Effect::CommitChanges() {
    if (m_Pass < 0) return ERR_INVALIDCALL;
    if (Tracing()) Record("Effect.CommitChanges", m_Data->name);
    SendPass(false);
    return S_OK;
}

// Closes the pass without sending anything, so the states and shaders it set stay on the device.
Result Effect::EndPass() {
    if (m_Pass < 0) return ERR_INVALIDCALL;
    if (Tracing()) Record("Effect.EndPass", m_Data->name);
    m_Pass = -1;
    return S_OK;
}

Result Effect::End() {
    if (!m_Begun) return ERR_INVALIDCALL;
    // A pass left open is closed first, so End also works without a matching EndPass and the trace
    // still shows both.
    if (m_Pass >= 0) EndPass();
    m_Begun = false;
    if (Tracing()) Record("Effect.End", m_Data->name);
    return S_OK;
}

// Turns a state's value into the 32-bit word a Set*State call takes. A literal is passed on as
// stored; a parameter gives its first word, converted when its type differs from what the state
// expects.
uint32_t Effect::StateWord(const StateValue& value, ValueSet values) const {
    if (!value.isParameter) return value.literal;
    const Parameter& p = m_Data->parameters[value.parameter];
    const uint32_t word = m_Values[value.parameter]->words[0];
    if (values == ValueSet::Float) {
        // Float states travel as the bits of a float. An int parameter of 2 is sent as 0x40000000,
        // the bits of 2.0f, and not as the word 2.
        return p.shape.type == ValueType::Float ? word : FloatBits(static_cast<float>(static_cast<int32_t>(word)));
    }
    if (p.shape.type != ValueType::Float) return word;
    const float f = BitsFloat(word);
    // A fraction is cut off, so 2.7 gives 2. Negative values, NaN and values from 2^32 up give 0,
    // because converting them to uint32_t is undefined in C++.
    return f > 0 && f < 4294967296.0f ? static_cast<uint32_t>(f) : 0;
}

// Parameter versions start at 1, so 0 stands both for a literal and for a value not sent yet.
uint64_t Effect::VersionOf(const StateValue& value) const {
    return value.isParameter ? m_Values[value.parameter]->version : 0;
}

// Sends the open pass's states, samplers and registers: all of them, or
// only those whose parameter changed since they were sent.
void Effect::SendPass(bool all) {
    const Pass& pass = m_Data->techniques[m_Technique].passes[m_Pass];
    // Opening a pass sizes the arrays to this pass's states and samplers; later CommitChanges
    // calls index them without further checks.
    if (all) {
        m_SentStates.assign(pass.states.size(), 0);
        m_SentTextures.assign(pass.samplers.size(), 0);
        size_t samplerStates = 0;
        for (uint32_t s : pass.samplers) samplerStates += m_Data->samplers[s].states.size();
        m_SentSamplerStates.assign(samplerStates, 0);
    }
    for (size_t i = 0; i < pass.states.size(); ++i) {
        const PassState& state = pass.states[i];
        const uint64_t version = VersionOf(state.value);
        // A literal cannot change while the pass is open, so a partial send skips it at once; a
        // parameter is skipped when the version last sent is still current.
        if (!all && (!state.value.isParameter || m_SentStates[i] == version)) continue;
        m_SentStates[i] = version;
        switch (state.kind) {
            case StateKind::Render: SendRenderState(state.number, StateWord(state.value, state.values)); break;
            case StateKind::Stage: SendStageState(state.index, state.number, StateWord(state.value, state.values)); break;
            case StateKind::Texture: SendTexture(state.index, m_Values[state.value.parameter]->texture.Get()); break;
            case StateKind::Sampler: break;
        }
    }
    // One running index across the sampler states of all stages, matching the flat
    // m_SentSamplerStates. If the first sampler has 3 states and the second has 2, the second
    // starts at slot 3 of 5.
    size_t samplerState = 0;
    for (uint32_t stage = 0; stage < pass.samplers.size(); ++stage) {
        const Sampler& sampler = m_Data->samplers[pass.samplers[stage]];
        const ParameterValue* texture = sampler.texture >= 0 ? m_Values[sampler.texture].get() : nullptr;
        const uint64_t version = texture != nullptr ? texture->version : 0;
        if (all || m_SentTextures[stage] != version) {
            m_SentTextures[stage] = version;
            // A sampler without a texture parameter sends null, so a texture from an earlier pass
            // does not stay on that stage.
            SendTexture(stage, texture != nullptr ? texture->texture.Get() : nullptr);
        }
        for (const SamplerState& state : sampler.states) {
            const uint64_t stateVersion = VersionOf(state.value);
            if (all || (state.value.isParameter && m_SentSamplerStates[samplerState] != stateVersion)) {
                m_SentSamplerStates[samplerState] = stateVersion;
                SendSamplerState(stage, state.type, StateWord(state.value, state.values));
            }
            // Counts skipped states as well; otherwise later states would be compared with the
            // versions of others.
            ++samplerState;
        }
    }
    for (uint32_t p = 0; p < m_Data->parameters.size(); ++p) {
        const Parameter& decl = m_Data->parameters[p];
        // Only register parameters that this pass uses are sent here. Plain numeric uniforms have
        // no register file and are left to Upload.
        if (decl.registerFile == RegisterFile::None || !pass.uses[p]) continue;
        if (!all && m_SentRegisters[p] == m_Values[p]->version) continue;
        SendRegisters(p);
    }
    Upload();
}

void Effect::SendRegisters(uint32_t parameter) {
    const Parameter& decl = m_Data->parameters[parameter];
    const ParameterValue& value = *m_Values[parameter];
    m_Scratch.resize(value.words.size());
    std::memcpy(m_Scratch.data(), value.words.data(), value.words.size() * sizeof(float));
    SendConstants(decl.registerFile, decl.registerIndex, m_Scratch.data(), decl.Count());
    // Remembering the version lets the next CommitChanges skip this parameter until it is written
    // again.
    m_SentRegisters[parameter] = value.version;
}

// Plain uniforms go to the pass's programs themselves, each only when its
// value changed since the last upload to these programs.
void Effect::Upload() {
    const Pass& pass = m_Data->techniques[m_Technique].passes[m_Pass];
    if (pass.vertexProgram < 0) return;
    // Versions are kept per pass and not reset by BeginPass, because uniform values belong to the
    // pass's programs and survive a switch to other programs. Reopening a pass with unchanged
    // values therefore uploads nothing.
    std::vector<uint64_t>& uploaded = m_Uploaded[PassNumber(m_Technique, m_Pass)];
    IVertexShader* programs = m_Programs[PassNumber(m_Technique, m_Pass)].vertex.Get();
    // Zero lies below every parameter version, so the first run uploads each uniform the pass
    // uses.
    if (uploaded.empty()) uploaded.assign(m_Data->parameters.size(), 0);
    std::string label;
    for (uint32_t p = 0; p < m_Data->parameters.size(); ++p) {
        const Parameter& decl = m_Data->parameters[p];
        if (!pass.uses[p] || decl.registerFile != RegisterFile::None || !decl.shape.Numeric()) continue;
        if (uploaded[p] == m_Values[p]->version) continue;
        uploaded[p] = m_Values[p]->version;
        if (m_Host != nullptr && programs != nullptr) {
            const ParameterValue& value = *m_Values[p];
            // The vertex program stands for the linked pair here, and `p` must match the order of
            // desc.uniforms in CompileTechnique.
            m_Host->SetProgramUniform(programs, p, value.words.data(), static_cast<uint32_t>(value.words.size()));
            ++m_UniformUploads;
        }
        if (Tracing()) {
            // The label is built at most once per call, and only when tracing has an upload to
            // report.
            if (label.empty()) label = ProgramLabel(*m_Data, m_Data->techniques[m_Technique], pass);
            Record("Effect.Upload", label + "," + decl.name);
        }
    }
}

// ------------------------------------------------------------------ where the calls go

Result Effect::SendRenderState(uint32_t state, uint32_t value) {
    // A state manager takes the place of the device: when one is set, the call goes to it alone
    // and it decides what reaches the device. The other Send functions follow the same rule.
    // SendPass and BeginPass ignore the results.
    return m_StateManager ? m_StateManager->SetRenderState(state, value) : m_Device->SetRenderState(state, value);
}

Result Effect::SendStageState(uint32_t stage, uint32_t type, uint32_t value) {
    return m_StateManager ? m_StateManager->SetTextureStageState(stage, type, value)
                          : m_Device->SetTextureStageState(stage, type, value);
}

Result Effect::SendSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    return m_StateManager ? m_StateManager->SetSamplerState(sampler, type, value)
                          : m_Device->SetSamplerState(sampler, type, value);
}

Result Effect::SendTexture(uint32_t stage, IBaseTexture* texture) {
    return m_StateManager ? m_StateManager->SetTexture(stage, texture) : m_Device->SetTexture(stage, texture);
}

Result Effect::SendVertexShader(IVertexShader* shader) {
    return m_StateManager ? m_StateManager->SetVertexShader(shader) : m_Device->SetVertexShader(shader);
}

Result Effect::SendPixelShader(IPixelShader* shader) {
    return m_StateManager ? m_StateManager->SetPixelShader(shader) : m_Device->SetPixelShader(shader);
}

// Anything other than the vertex file goes to the pixel constants, so callers must filter out
// RegisterFile::None first, as SendPass does.
Result Effect::SendConstants(RegisterFile file, uint32_t start, const float* data, uint32_t count) {
    if (file == RegisterFile::Vertex) {
        return m_StateManager ? m_StateManager->SetVertexShaderConstantF(start, data, count)
                              : m_Device->SetVertexShaderConstantF(start, data, count);
    }
    return m_StateManager ? m_StateManager->SetPixelShaderConstantF(start, data, count)
                          : m_Device->SetPixelShaderConstantF(start, data, count);
}

}  // namespace Platform::Gfx::Fx
