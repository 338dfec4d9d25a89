/*
 * Creates effects from source text and serves their descriptions, handles, parameter blocks and
 * clones. CreateEffect preprocesses and parses the text into an EffectData, which the effect and
 * its clones share read-only, while each effect keeps its own list of parameter values. The
 * constructor lays out one table of handle objects, and the pointers given to callers point into
 * it. An incoming handle is checked against that table and the block list, then its indices lead
 * back to the parsed data. The table must therefore stay unchanged once the constructor is done.
 */
#include "Platform/Gfx/Fx/Effect.h"

#include <cstdint>
#include <new>

#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Fx/FxLimits.h"
#include "Platform/Gfx/Fx/FxText.h"
#include "Platform/Gfx/Fx/Parser.h"
#include "Platform/Gfx/Fx/Preprocessor.h"
#include "Platform/Gfx/Fx/ProgramSource.h"

namespace Platform::Gfx::Fx {

const InterfaceId IID_IInclude = {0x7A1D0102, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x02}};
const InterfaceId IID_IStateManager = {0x7A1D0103, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x03}};
const InterfaceId IID_IBaseEffect = {0x7A1D0104, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x04}};
const InterfaceId IID_IEffect = {0x7A1D0105, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x05}};

namespace {

// "graphics\effects\SkyDome.fx" -> "SkyDome".
std::string EfLabelName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // The extension is cut in any letter case, but a name that is just ".fx" is kept. A path
    // ending in a slash leaves nothing and becomes "memory".
    if (name.size() > 3 && Text::SameNoCase(name.substr(name.size() - 3), ".fx")) name.remove_suffix(3);
    return name.empty() ? std::string("memory") : std::string(name);
}

// Objects such as textures and strings are sorted out first, as rows and columns only classify
// numeric shapes. A 4 x 4 shape is a matrix, 1 x 4 a vector and 1 x 1 a scalar.
uint32_t EfClass(const Shape& shape) {
    if (!shape.Numeric()) return PC_OBJECT;
    if (shape.rows > 1) return PC_MATRIX_ROWS;
    return shape.columns > 1 ? PC_VECTOR : PC_SCALAR;
}

uint32_t EfType(ValueType type) {
    switch (type) {
        case ValueType::Bool: return PT_BOOL;
        case ValueType::Int: return PT_INT;
        case ValueType::Float: return PT_FLOAT;
        case ValueType::String: return PT_STRING;
        case ValueType::Texture: return PT_TEXTURE;
    }
    return PT_VOID;
}

}  // namespace

// ------------------------------------------------------------------ creation

Result CreateEffectPool(IEffectPool** pool) {
    // Detach gives the pool's reference to the caller, who has to release it.
    if (pool == nullptr) return ERR_INVALIDCALL;
    *pool = EffectPool::Create().Detach();
    return S_OK;
}

Result CreateEffect(IDevice* device, const void* source, uint32_t bytes, const Macro* defines, IInclude* include,
                    uint32_t flags, IEffectPool* pool, IEffect** effect, std::string* errors, std::string_view name) {
    // Outputs are reset before the remaining checks, so a failed call can't leave an old message
    // or effect pointer behind.
    if (errors != nullptr) errors->clear();
    if (effect == nullptr) return ERR_INVALIDCALL;
    *effect = nullptr;
    // A null source is accepted only with a length of zero, which compiles as empty text.
    if (device == nullptr || (source == nullptr && bytes != 0)) return ERR_INVALIDCALL;
    EffectPool* ourPool = nullptr;
    if (pool != nullptr) {
        // The pool must be an EffectPool underneath, because sharing values needs more than the
        // public interface offers.
        ourPool = EffectPool::From(pool);
        if (ourPool == nullptr) return ERR_INVALIDCALL;
    }
    const std::string fileName = name.empty() ? std::string("memory") : std::string(name);
    // The stages below report errors by throwing; this is where they become result codes. A
    // compile error gives E_FAIL with its message, running out of memory E_OUTOFMEMORY. Other
    // exceptions pass through to the caller.
    try {
        // Tested before preprocessing, so an oversized source costs no work. The message imitates
        // the file(line) form of the other errors.
        if (bytes > Limits::kSourceBytes) throw CompileError(fileName + "(1): the effect file is too large");
        PreprocessInput input;
        input.source = std::string_view(static_cast<const char*>(source), bytes);
        input.name = fileName;
        input.macros = defines;
        input.include = include;
        input.flags = flags;
        const Preprocessed text = Preprocess(input);
        auto data = std::make_shared<EffectData>(ParseEffect(text, EfLabelName(name), flags));
        if (ourPool != nullptr) {
            const Parameter* where = nullptr;
            // This has to come before the effect is built, since the constructor already takes
            // shared values from the pool. Conflict must set where whenever it returns text, as it
            // is dereferenced to place the error.
            const std::string conflict = ourPool->Conflict(*data, &where);
            if (!conflict.empty()) text.Fail(where->at, conflict);
        }
        *effect = new Effect(device, ourPool, std::move(data));
        return S_OK;
    } catch (const CompileError& e) {
        if (errors != nullptr) *errors = e.what();
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        if (errors != nullptr) *errors = fileName + ": out of memory";
        return E_OUTOFMEMORY;
    }
}

// ------------------------------------------------------------------ lifetime

Effect::Effect(IDevice* device, EffectPool* pool, std::shared_ptr<const EffectData> data)
    : m_Device(device),
      m_Recorder(Recording::Device::From(device)),
      m_Host(ProgramHostOf(device)),
      m_Pool(pool),
      m_Data(std::move(data)) {
    // Values are kept in declaration order, so one index serves both m_Data->parameters and
    // m_Values.
    const auto& parameters = m_Data->parameters;
    m_Values.reserve(parameters.size());
    for (uint32_t p = 0; p < parameters.size(); ++p) {
        const Parameter& decl = parameters[p];
        // With a pool, a shared parameter uses the pool's value, so effects in that pool see each
        // other's changes. Without one, "shared" has no effect and the value is private.
        m_Values.push_back(decl.shared && m_Pool ? m_Pool->Share(decl) : MakeParameterValue(decl));
        // If a name occurs twice, emplace keeps the first index.
        m_ParameterIndex.emplace(decl.name, p);
    }
    m_SentRegisters.assign(parameters.size(), 0);
    BuildHandles();
    // BuildHandles must have run: it adds one entry to m_PassAnnotations for each pass of each
    // technique, so the size here is the total number of passes.
    m_Programs.resize(m_PassAnnotations.size());
    m_Uploaded.resize(m_PassAnnotations.size());
    if (!m_Data->techniques.empty()) m_Technique = 0;
}

Effect::~Effect() = default;

// Gives null for an IEffect of some other class.
Effect* Effect::From(IEffect* effect) { return dynamic_cast<Effect*>(effect); }

Result Effect::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IBaseEffect, &IID_IEffect});
}

// Fills m_Handles in a fixed order: parameters, their elements, techniques, passes, then the
// annotations of parameters, techniques and passes. The start arrays record where each run begins,
// and the getters find a handle by adding an index to a start. Changing the order here means
// changing those getters too.
void Effect::BuildHandles() {
    const EffectData& d = *m_Data;
    // Counts exactly what is added below. No pointer has been given out yet, so the reserve just
    // avoids regrowth; afterwards the vector must not grow, or callers' handles would dangle.
    size_t count = d.parameters.size() + d.techniques.size();
    for (const Parameter& p : d.parameters) count += p.elements + p.annotations.size();
    for (const Technique& t : d.techniques) {
        count += t.annotations.size() + t.passes.size();
        for (const Pass& pass : t.passes) count += pass.annotations.size();
    }
    m_Handles.reserve(count);
    // The annotation pointer refers into m_Data, which the shared pointer keeps alive as long as
    // this effect.
    const auto add = [&](HandleKind kind, uint32_t index, uint32_t element, const Annotation* a = nullptr) {
        m_Handles.push_back(HandleObject{kind, index, element, a});
    };
    // Parameters come first so that a parameter's index is also its position in the table; the
    // parameter getters use it without an offset.
    for (uint32_t p = 0; p < d.parameters.size(); ++p) add(HandleKind::Parameter, p, 0);
    for (uint32_t p = 0; p < d.parameters.size(); ++p) {
        // A start is stored even for a parameter without elements, which keeps the array indexed
        // by parameter. Three parameters with 0, 3 and 2 elements get the starts 3, 3 and 6.
        m_ElementStart.push_back(static_cast<uint32_t>(m_Handles.size()));
        for (uint32_t e = 0; e < d.parameters[p].elements; ++e) add(HandleKind::Element, p, e);
    }
    m_TechniqueStart = static_cast<uint32_t>(m_Handles.size());
    for (uint32_t t = 0; t < d.techniques.size(); ++t) add(HandleKind::Technique, t, 0);
    m_PassHandleStart = static_cast<uint32_t>(m_Handles.size());
    uint32_t passNumber = 0;
    for (uint32_t t = 0; t < d.techniques.size(); ++t) {
        // Passes are numbered across techniques. With 2 and 3 passes the starts are 0 and 2, so
        // the second pass of the second technique is number 3.
        m_PassStart.push_back(passNumber);
        for (uint32_t i = 0; i < d.techniques[t].passes.size(); ++i, ++passNumber) add(HandleKind::Pass, t, i);
    }
    for (const Parameter& p : d.parameters) {
        m_ParameterAnnotations.push_back(static_cast<uint32_t>(m_Handles.size()));
        for (const Annotation& a : p.annotations) add(HandleKind::Annotation, 0, 0, &a);
    }
    for (const Technique& t : d.techniques) {
        m_TechniqueAnnotations.push_back(static_cast<uint32_t>(m_Handles.size()));
        for (const Annotation& a : t.annotations) add(HandleKind::Annotation, 0, 0, &a);
    }
    for (const Technique& t : d.techniques) {
        for (const Pass& pass : t.passes) {
            // Visits passes in the same order as the numbering above, so the pass number indexes
            // this array.
            m_PassAnnotations.push_back(static_cast<uint32_t>(m_Handles.size()));
            for (const Annotation& a : pass.annotations) add(HandleKind::Annotation, 0, 0, &a);
        }
    }
}

const HandleObject* Effect::Check(Handle handle) const {
    if (handle == nullptr) return nullptr;
    // Compared as numbers, never dereferenced: a handle of another effect,
    // or of one that is gone, is answered without touching it.
    const auto at = reinterpret_cast<uintptr_t>(handle);
    const auto first = reinterpret_cast<uintptr_t>(m_Handles.data());
    const uintptr_t size = m_Handles.size() * sizeof(HandleObject);
    // The remainder test rejects addresses that fall inside an entry instead of at its beginning.
    if (at >= first && at < first + size && (at - first) % sizeof(HandleObject) == 0) return handle;
    // Blocks come and go after construction, so their handles live in the blocks themselves and
    // are searched one by one.
    for (const Block& block : m_Blocks) {
        if (&block.handle == handle) return handle;
    }
    return nullptr;
}

// ------------------------------------------------------------------ descriptions

Result Effect::GetDesc(EffectDesc* desc) {
    if (desc == nullptr) return ERR_INVALIDCALL;
    *desc = EffectDesc{"tw-effect 1", static_cast<uint32_t>(m_Data->parameters.size()),
                       static_cast<uint32_t>(m_Data->techniques.size()), 0};
    return S_OK;
}

Result Effect::GetParameterDesc(Handle parameter, ParameterDesc* desc) {
    const HandleObject* h = Check(parameter);
    if (h == nullptr || desc == nullptr) return ERR_INVALIDCALL;
    // Filled locally and copied at the end, so a rejected handle leaves *desc untouched.
    ParameterDesc d{};
    if (h->kind == HandleKind::Annotation) {
        const Annotation& a = *h->annotation;
        // The strings in a description point into the parsed data and are not copies; they must
        // not be used after the last effect sharing that data is gone.
        d.Name = a.name.c_str();
        d.Class = EfClass(a.shape);
        d.Type = EfType(a.shape.type);
        d.Rows = a.shape.rows;
        d.Columns = a.shape.columns;
        d.Flags = PARAMETER_ANNOTATION;
        d.Bytes = a.shape.Components() * 4;
    } else if (h->kind == HandleKind::Parameter || h->kind == HandleKind::Element) {
        const Parameter& p = m_Data->parameters[h->index];
        const bool element = h->kind == HandleKind::Element;
        d.Name = p.name.c_str();
        d.Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
        d.Class = EfClass(p.shape);
        d.Type = EfType(p.shape.type);
        d.Rows = p.shape.rows;
        d.Columns = p.shape.columns;
        // An element is described as a single value without annotations, even though it shares the
        // parameter's name and semantic.
        d.Elements = element ? 0 : p.elements;
        d.Annotations = element ? 0 : static_cast<uint32_t>(p.annotations.size());
        d.Flags = p.shared ? PARAMETER_SHARED : 0;
        // Components take 4 bytes each: an array of three four-component vectors reports 48 bytes,
        // one of its elements 16.
        d.Bytes = p.shape.Components() * 4 * (element ? 1 : p.Count());
    } else {
        return ERR_INVALIDCALL;
    }
    *desc = d;
    return S_OK;
}

Result Effect::GetTechniqueDesc(Handle technique, TechniqueDesc* desc) {
    const int32_t t = TechniqueIndex(technique);
    if (t < 0 || desc == nullptr) return ERR_INVALIDCALL;
    const Technique& tech = m_Data->techniques[t];
    *desc = TechniqueDesc{tech.name.c_str(), static_cast<uint32_t>(tech.passes.size()),
                          static_cast<uint32_t>(tech.annotations.size())};
    return S_OK;
}

Result Effect::GetPassDesc(Handle pass, PassDesc* desc) {
    const HandleObject* h = Check(pass);
    if (h == nullptr || h->kind != HandleKind::Pass || desc == nullptr) return ERR_INVALIDCALL;
    const Pass& p = m_Data->techniques[h->index].passes[h->element];
    // A negative index means the pass names no program of that kind, and the name is then null.
    const auto program = [&](int32_t index) { return index >= 0 ? m_Data->programs[index].name.c_str() : nullptr; };
    *desc = PassDesc{p.name.c_str(), static_cast<uint32_t>(p.annotations.size()), program(p.vertexProgram),
                     program(p.pixelProgram)};
    return S_OK;
}

std::string Effect::PassSource(Handle pass, bool vertex) const {
    const HandleObject* h = Check(pass);
    if (h == nullptr || h->kind != HandleKind::Pass) return {};
    const Pass& p = m_Data->techniques[h->index].passes[h->element];
    // Without a vertex program the answer is empty, even when the pixel source was asked for.
    if (p.vertexProgram < 0) return {};
    return ProgramSource(*m_Data, p, vertex);
}

// ------------------------------------------------------------------ handles

Handle Effect::GetParameter(Handle parent, uint32_t index) {
    // A parameter's children are its array elements, so a parent turns this into an element
    // lookup.
    if (parent == nullptr) return index < m_Data->parameters.size() ? &m_Handles[index] : nullptr;
    return GetParameterElement(parent, index);
}

Handle Effect::GetParameterByName(Handle parent, const char* name) {
    if (parent != nullptr || name == nullptr) return nullptr;
    const auto it = m_ParameterIndex.find(name);
    return it == m_ParameterIndex.end() ? nullptr : &m_Handles[it->second];
}

Handle Effect::GetParameterBySemantic(Handle parent, const char* semantic) {
    if (parent != nullptr || semantic == nullptr) return nullptr;
    for (uint32_t p = 0; p < m_Data->parameters.size(); ++p) {
        const std::string& s = m_Data->parameters[p].semantic;
        // Letter case is ignored and the first declared match wins. Parameters without a semantic
        // are skipped, so an empty search string finds nothing.
        if (!s.empty() && Text::SameNoCase(s, semantic)) return &m_Handles[p];
    }
    return nullptr;
}

Handle Effect::GetParameterElement(Handle parameter, uint32_t index) {
    const HandleObject* h = Check(parameter);
    // Only whole parameters have elements; the handle of an element is refused.
    if (h == nullptr || h->kind != HandleKind::Parameter) return nullptr;
    if (index >= m_Data->parameters[h->index].elements) return nullptr;
    return &m_Handles[m_ElementStart[h->index] + index];
}

Handle Effect::GetTechnique(uint32_t index) {
    return index < m_Data->techniques.size() ? &m_Handles[m_TechniqueStart + index] : nullptr;
}

Handle Effect::GetTechniqueByName(const char* name) {
    if (name == nullptr) return nullptr;
    for (uint32_t t = 0; t < m_Data->techniques.size(); ++t) {
        if (m_Data->techniques[t].name == name) return &m_Handles[m_TechniqueStart + t];
    }
    return nullptr;
}

Handle Effect::GetPass(Handle technique, uint32_t index) {
    const int32_t t = TechniqueIndex(technique);
    if (t < 0 || index >= m_Data->techniques[t].passes.size()) return nullptr;
    // The pass handles of all techniques form one run, so the technique and index are first turned
    // into a pass number.
    return &m_Handles[m_PassHandleStart + PassNumber(t, index)];
}

Handle Effect::GetPassByName(Handle technique, const char* name) {
    const int32_t t = TechniqueIndex(technique);
    if (t < 0 || name == nullptr) return nullptr;
    const auto& passes = m_Data->techniques[t].passes;
    for (uint32_t i = 0; i < passes.size(); ++i) {
        if (passes[i].name == name) return &m_Handles[m_PassHandleStart + PassNumber(t, i)];
    }
    return nullptr;
}

Handle Effect::GetAnnotation(Handle object, uint32_t index) {
    const HandleObject* h = Check(object);
    if (h == nullptr) return nullptr;
    const std::vector<Annotation>* list = nullptr;
    uint32_t first = 0;
    // Picks the owner's annotation list together with the table position of its first entry; the
    // two were laid out in the same order, so one index fits both.
    switch (h->kind) {
        case HandleKind::Parameter:
            list = &m_Data->parameters[h->index].annotations;
            first = m_ParameterAnnotations[h->index];
            break;
        case HandleKind::Technique:
            list = &m_Data->techniques[h->index].annotations;
            first = m_TechniqueAnnotations[h->index];
            break;
        case HandleKind::Pass:
            list = &m_Data->techniques[h->index].passes[h->element].annotations;
            first = m_PassAnnotations[PassNumber(h->index, h->element)];
            break;
        // Elements, annotations and blocks carry no annotations of their own.
        default: return nullptr;
    }
    return index < list->size() ? &m_Handles[first + index] : nullptr;
}

Handle Effect::GetAnnotationByName(Handle object, const char* name) {
    if (name == nullptr) return nullptr;
    // GetAnnotation returns null both past the end of the list and for a bad handle, so the loop
    // ends in either case.
    for (uint32_t i = 0;; ++i) {
        const Handle a = GetAnnotation(object, i);
        if (a == nullptr) return nullptr;
        if (a->annotation->name == name) return a;
    }
}

// ------------------------------------------------------------------ device, pool, manager, blocks, clone

Result Effect::GetPool(IEffectPool** pool) {
    if (pool == nullptr) return ERR_INVALIDCALL;
    *pool = m_Pool.Get();
    // An effect without a pool answers E_FAIL and a null pointer. Otherwise the caller receives a
    // reference of its own to release.
    if (*pool == nullptr) return E_FAIL;
    (*pool)->AddRef();
    return S_OK;
}

Result Effect::GetDevice(IDevice** device) {
    if (device == nullptr) return ERR_INVALIDCALL;
    *device = m_Device.Get();
    m_Device->AddRef();
    return S_OK;
}

Result Effect::SetStateManager(IStateManager* manager) {
    m_StateManager = ComPtr<IStateManager>(manager);
    return S_OK;
}

Result Effect::GetStateManager(IStateManager** manager) {
    if (manager == nullptr) return ERR_INVALIDCALL;
    *manager = m_StateManager.Get();
    // Having no manager is not an error here, unlike a missing pool in GetPool: the call succeeds
    // with null.
    if (*manager != nullptr) (*manager)->AddRef();
    return S_OK;
}

Result Effect::OnLostDevice() {
    m_Lost = true;
    Record("Effect.OnLostDevice", m_Data->name);
    return S_OK;
}

Result Effect::OnResetDevice() {
    m_Lost = false;
    Record("Effect.OnResetDevice", m_Data->name);
    return S_OK;
}

Result Effect::BeginParameterBlock() {
    // Only one block can be recorded at a time; a second begin fails and leaves the first one
    // recording.
    if (m_Recording != nullptr) return ERR_INVALIDCALL;
    m_Blocks.emplace_back();
    // Both this pointer and the handle given to callers refer into m_Blocks, so its container must
    // keep elements in place while others are added or erased.
    m_Recording = &m_Blocks.back();
    m_Recording->handle = HandleObject{HandleKind::Block, 0, 0, nullptr};
    return S_OK;
}

Handle Effect::EndParameterBlock() {
    if (m_Recording == nullptr) return nullptr;
    const Handle block = &m_Recording->handle;
    // Ends the recording only; the block stays stored until DeleteParameterBlock or the end of the
    // effect.
    m_Recording = nullptr;
    return block;
}

Result Effect::ApplyParameterBlock(Handle block) {
    const HandleObject* h = Check(block);
    if (h == nullptr || h->kind != HandleKind::Block) return ERR_INVALIDCALL;
    // The block still being recorded can't be applied, but a finished one can be while another
    // records.
    if (m_Recording != nullptr && &m_Recording->handle == h) return ERR_INVALIDCALL;
    for (const Block& b : m_Blocks) {
        if (&b.handle != h) continue;
        for (const RecordedSet& set : b.sets) {
            // The target spans the whole parameter, and the recorded first word says where in it
            // the numbers go.
            const Target target{set.parameter, &m_Data->parameters[set.parameter], m_Values[set.parameter].get(), 0,
                                m_Data->parameters[set.parameter].Count(), -1};
            Result r = S_OK;
            if (set.isText) {
                r = WriteText(target, set.text.c_str());
            } else if (set.isTexture) {
                r = WriteTexture(target, set.texture.Get(), "Effect.SetTexture");
            } else {
                r = Write(target, set.firstWord, set.words.data(), static_cast<uint32_t>(set.words.size()),
                          "Effect.SetValue");
            }
            // Stops at the first failure. Sets already written stay in force, so a failed call can
            // leave the block partly applied.
            if (Failed(r)) return r;
        }
        return S_OK;
    }
    return ERR_INVALIDCALL;
}

Result Effect::DeleteParameterBlock(Handle block) {
    const HandleObject* h = Check(block);
    if (h == nullptr || h->kind != HandleKind::Block) return ERR_INVALIDCALL;
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it) {
        if (&it->handle != h) continue;
        // Deleting the block being recorded also ends the recording; otherwise m_Recording would
        // point at freed memory.
        if (m_Recording == &*it) m_Recording = nullptr;
        m_Blocks.erase(it);
        return S_OK;
    }
    return ERR_INVALIDCALL;
}

Result Effect::CloneEffect(IDevice* device, IEffect** clone) {
    if (clone == nullptr) return ERR_INVALIDCALL;
    *clone = nullptr;
    // Programs and values belong to one device: clones stay on it.
    if (device != m_Device.Get()) return ERR_INVALIDCALL;
    // The clone shares the parsed data and the pool, but builds its own handle table, so handles
    // of the original are not valid on it. The state manager and parameter blocks are not carried
    // over.
    auto* copy = new Effect(device, m_Pool.Get(), m_Data);
    for (uint32_t p = 0; p < m_Values.size(); ++p) {
        // The constructor has already attached pooled values, and both effects refer to the same
        // one. The rest are copied by content, so later changes to one effect don't show in the
        // other.
        if (m_Data->parameters[p].shared && m_Pool) continue;
        *copy->m_Values[p] = *m_Values[p];
    }
    copy->m_Technique = m_Technique;
    *clone = copy;
    return S_OK;
}

// ------------------------------------------------------------------ trace

bool Effect::Tracing() const { return m_Recorder != nullptr && m_Recorder->GetTrace().Enabled(); }

void Effect::Record(const char* op, const std::string& args) const {
    // Tracing also checks that a recorder exists, so it has to come before m_Recorder is used; on
    // a device without one this does nothing.
    if (Tracing()) m_Recorder->GetTrace().Add("fx", op, args);
}

}  // namespace Platform::Gfx::Fx
