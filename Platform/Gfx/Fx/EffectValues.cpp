// Parameter values of Effect: the Set* and Get* calls.

#include <cstdio>
#include <cstring>

#include "Platform/Gfx/Backends/Recording/RecordingObjects.h"
#include "Platform/Gfx/Fx/Effect.h"

namespace Platform::Gfx::Fx {
namespace {

// Converts to the stored word of the parameter's type, so that setters accept any numeric type.
// The int 3 becomes 0x40400000 for a float parameter, 1 for a bool and 3 for an int.
uint32_t EvFromInt(ValueType type, int32_t v) {
    if (type == ValueType::Float) return FloatBits(static_cast<float>(v));
    if (type == ValueType::Bool) return v != 0 ? 1u : 0u;
    return static_cast<uint32_t>(v);
}

// Float counterpart of EvFromInt. For a bool any value but zero counts as true, so 0.5 gives 1,
// while for an int the fraction is cut off and 0.5 gives 0.
uint32_t EvFromFloat(ValueType type, float v) {
    if (type == ValueType::Float) return FloatBits(v);
    if (type == ValueType::Bool) return v != 0 ? 1u : 0u;
    // Clamps what does not fit an int, because the cast below would be undefined: 3e9 becomes
    // 0x7FFFFFFF and -3e9 becomes 0x80000000. The negated test also catches NaN, which lands on
    // the minimum.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return v > 0 ? 0x7FFFFFFFu : 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Reads a stored word back as an int. Int and bool words pass unchanged; floats lose their
// fraction, so -1.5 gives -1, and are clamped at the ends of the range as in EvFromFloat.
int32_t EvToInt(ValueType type, uint32_t w) {
    if (type != ValueType::Float) return static_cast<int32_t>(w);
    const float f = BitsFloat(w);
    if (!(f > -2147483648.0f && f < 2147483648.0f)) return f > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int32_t>(f);
}

// Non-float words are read as signed before conversion, so 0xFFFFFFFF gives -1.0 and not about
// 4.29e9.
float EvToFloat(ValueType type, uint32_t w) {
    return type == ValueType::Float ? BitsFloat(w) : static_cast<float>(static_cast<int32_t>(w));
}

// Makes the comma-separated value list for the trace. Floats are printed with %g, which keeps six
// significant digits, so the text may be shorter than the exact value. No words give an empty
// string.
std::string EvFormat(ValueType type, const uint32_t* words, uint32_t count) {
    std::string s;
    char buffer[32];
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0) s.push_back(',');
        if (type == ValueType::Float) {
            std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(BitsFloat(words[i])));
        } else {
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<int32_t>(words[i])));
        }
        s += buffer;
    }
    return s;
}

// Textures of the recording device give their own names; other textures share one generic word, so
// the trace holds no pointer values that vary between runs.
std::string EvTextureName(IBaseTexture* texture) {
    if (texture == nullptr) return "null";
    if (auto* recorded = dynamic_cast<Recording::RecordingObject*>(texture)) return recorded->Name();
    return "texture";
}

}  // namespace

// ------------------------------------------------------------------ access

bool Effect::Resolve(Handle handle, Target* target) const {
    // Turns a handle into the place to write. Annotations are refused here, which makes them
    // read-only: setters go through Resolve, while getters go through Read.
    const HandleObject* h = Check(handle);
    if (h == nullptr || (h->kind != HandleKind::Parameter && h->kind != HandleKind::Element)) return false;
    const Parameter& decl = m_Data->parameters[h->index];
    // A parameter handle covers the whole array from word 0. An element handle covers one element:
    // element 2 of a float4 array starts at word 2 * 4 = 8 with a count of 1.
    if (h->kind == HandleKind::Parameter) {
        *target = Target{h->index, &decl, m_Values[h->index].get(), 0, decl.Count(), -1};
    } else {
        *target = Target{h->index, &decl, m_Values[h->index].get(), h->element * decl.shape.Components(), 1,
                         static_cast<int32_t>(h->element)};
    }
    return true;
}

// The read side of Resolve, which accepts annotations too. The view points into the effect's own
// storage and copies nothing, so it holds only until the value is next changed.
bool Effect::Read(Handle handle, View* view) const {
    const HandleObject* h = Check(handle);
    if (h == nullptr) return false;
    if (h->kind == HandleKind::Annotation) {
        // An annotation counts as a single element and never has a texture; its words and text
        // come straight from the effect data.
        const Annotation& a = *h->annotation;
        *view = View{a.shape, 1, a.words.data(), static_cast<uint32_t>(a.words.size()), &a.text, nullptr, a.name};
        return true;
    }
    Target t{};
    if (!Resolve(handle, &t)) return false;
    *view = View{t.decl->shape, t.elements, t.value->words.data() + t.firstWord,
                 t.decl->shape.Components() * t.elements, &t.value->text, t.value->texture.Get(), t.decl->name};
    return true;
}

// Whole parameters have element -1 and show just the name; an element handle adds its index, as in
// Lights[2].
std::string Effect::ElementName(const Target& target) const {
    std::string name = target.decl->name;
    if (target.element >= 0) name += "[" + std::to_string(target.element) + "]";
    return name;
}

// All numeric setters end here. It checks the range, stores the words, raises the version on a
// real change, and then adds to the recording and the trace. `wordOffset` counts from the start of
// the target, not of the parameter.
Result Effect::Write(const Target& target, uint32_t wordOffset, const uint32_t* words, uint32_t count, const char* op) {
    ParameterValue& value = *target.value;
    const size_t first = size_t{target.firstWord} + wordOffset;
    // This only guards the end of the whole parameter. The setters must limit the count to the
    // target first, or a write through an element handle could run into the next element.
    if (first + count > value.words.size()) return ERR_INVALIDCALL;
    // Compares bits, not numbers: setting -0.0 over 0.0 counts as a change, while the same NaN
    // bits do not. An unchanged version spares the effect, and others sharing the value, from
    // sending it again.
    if (count != 0 && std::memcmp(value.words.data() + first, words, count * sizeof(uint32_t)) != 0) {
        std::memcpy(value.words.data() + first, words, count * sizeof(uint32_t));
        ++value.version;
    }
    // An accepted set is recorded even when it changed nothing, since the recording lists what was
    // set and not what differed. Rejected sets have already returned above.
    if (m_Recording != nullptr) {
        RecordedSet set;
        set.parameter = target.parameter;
        // Stored as an offset into the whole parameter, so the recorded set needs no element
        // handle to find its place.
        set.firstWord = static_cast<uint32_t>(first);
        set.words.assign(words, words + count);
        m_Recording->sets.push_back(std::move(set));
    }
    if (Tracing()) Record(op, m_Data->name + "," + ElementName(target) + "," + EvFormat(target.decl->shape.type, words, count));
    return S_OK;
}

// String counterpart of Write. The text is compared by content, so setting an equal string from
// another buffer leaves the version alone.
Result Effect::WriteText(const Target& target, const char* text) {
    if (target.value->text != text) {
        target.value->text = text;
        ++target.value->version;
    }
    if (m_Recording != nullptr) {
        RecordedSet set;
        set.parameter = target.parameter;
        set.firstWord = 0;
        set.isText = true;
        set.text = text;
        m_Recording->sets.push_back(std::move(set));
    }
    if (Tracing()) Record("Effect.SetString", m_Data->name + "," + ElementName(target) + "," + text);
    return S_OK;
}

// Compares textures by pointer. Drawing new contents into the same texture object therefore does
// not raise the version, and needs no new SetTexture on the device.
Result Effect::WriteTexture(const Target& target, IBaseTexture* texture, const char* op) {
    if (target.value->texture.Get() != texture) {
        target.value->texture = ComPtr<IBaseTexture>(texture);
        ++target.value->version;
    }
    if (m_Recording != nullptr) {
        RecordedSet set;
        set.parameter = target.parameter;
        set.firstWord = 0;
        set.isTexture = true;
        // The recording holds its own reference, so the texture outlives a later change of the
        // parameter for as long as the recorded set exists.
        set.texture = ComPtr<IBaseTexture>(texture);
        m_Recording->sets.push_back(std::move(set));
    }
    if (Tracing()) Record(op, m_Data->name + "," + ElementName(target) + "," + EvTextureName(texture));
    return S_OK;
}

// ------------------------------------------------------------------ setters

Result Effect::SetValue(Handle parameter, const void* data, uint32_t bytes) {
    // Takes raw memory in the parameter's own format, without conversion: an int parameter expects
    // ints and a bool one 32-bit word per value. Fewer bytes than the target holds are allowed and
    // change only its beginning.
    Target t{};
    if (!Resolve(parameter, &t) || data == nullptr) return ERR_INVALIDCALL;
    if (t.decl->shape.type == ValueType::Texture) {
        // For a texture, `data` points to a pointer, so the size must be exactly that of a
        // pointer.
        if (bytes != sizeof(IBaseTexture*)) return ERR_INVALIDCALL;
        IBaseTexture* texture = nullptr;
        std::memcpy(&texture, data, sizeof texture);
        return WriteTexture(t, texture, "Effect.SetValue");
    }
    // Refuses strings, sizes that are not whole words, and more than the target holds. A float4
    // element takes at most 4 words, or 16 bytes, even inside a longer array.
    if (!t.decl->shape.Numeric() || bytes % 4 != 0 || bytes / 4 > t.decl->shape.Components() * t.elements) {
        return ERR_INVALIDCALL;
    }
    // The copy gives aligned words, whatever the alignment of the caller's memory.
    std::vector<uint32_t> words(bytes / 4);
    if (bytes != 0) std::memcpy(words.data(), data, bytes);
    return Write(t, 0, words.data(), bytes / 4, "Effect.SetValue");
}

Result Effect::SetBool(Handle parameter, bool value) { return SetInt(parameter, value ? 1 : 0); }

// Accepts a single number only: a vector, a matrix or a whole array is refused, but an element
// handle into an array of scalars works.
Result Effect::SetInt(Handle parameter, int32_t value) {
    Target t{};
    if (!Resolve(parameter, &t) || !t.decl->shape.Numeric() || t.decl->shape.Components() != 1 || t.elements != 1) {
        return ERR_INVALIDCALL;
    }
    const uint32_t word = EvFromInt(t.decl->shape.type, value);
    // The trace name follows the parameter's type and not the function called, because SetBool
    // also comes through here.
    return Write(t, 0, &word, 1, t.decl->shape.type == ValueType::Bool ? "Effect.SetBool" : "Effect.SetInt");
}

// The value is converted to the parameter's type, so 2.9 set on an int parameter is stored as 2.
Result Effect::SetFloat(Handle parameter, float value) {
    Target t{};
    if (!Resolve(parameter, &t) || !t.decl->shape.Numeric() || t.decl->shape.Components() != 1 || t.elements != 1) {
        return ERR_INVALIDCALL;
    }
    const uint32_t word = EvFromFloat(t.decl->shape.type, value);
    return Write(t, 0, &word, 1, "Effect.SetFloat");
}

Result Effect::SetBoolArray(Handle parameter, const bool* values, uint32_t count) {
    if (values == nullptr && count != 0) return ERR_INVALIDCALL;
    // The bools are widened to ints first, so SetIntArray does the range check, conversion and
    // write; the trace shows that name too.
    std::vector<int32_t> ints(count);
    for (uint32_t i = 0; i < count; ++i) ints[i] = values[i] ? 1 : 0;
    return SetIntArray(parameter, ints.data(), count);
}

// `count` is in numbers, not elements: a float4 array of 2 accepts up to 8. A smaller count writes
// from the start of the target and leaves the rest as it was. Null is accepted only with a count
// of zero.
Result Effect::SetIntArray(Handle parameter, const int32_t* values, uint32_t count) {
    Target t{};
    if (!Resolve(parameter, &t) || !t.decl->shape.Numeric() || (values == nullptr && count != 0) ||
        count > t.decl->shape.Components() * t.elements) {
        return ERR_INVALIDCALL;
    }
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; ++i) words[i] = EvFromInt(t.decl->shape.type, values[i]);
    return Write(t, 0, words.data(), count, "Effect.SetIntArray");
}

// Counts numbers in the same way as SetIntArray, and converts each one, so a float array can fill
// an int or bool parameter.
Result Effect::SetFloatArray(Handle parameter, const float* values, uint32_t count) {
    Target t{};
    if (!Resolve(parameter, &t) || !t.decl->shape.Numeric() || (values == nullptr && count != 0) ||
        count > t.decl->shape.Components() * t.elements) {
        return ERR_INVALIDCALL;
    }
    std::vector<uint32_t> words(count);
    for (uint32_t i = 0; i < count; ++i) words[i] = EvFromFloat(t.decl->shape.type, values[i]);
    return Write(t, 0, words.data(), count, "Effect.SetFloatArray");
}

// For a one-row parameter that is not a whole array. Narrower parameters take the leading
// components: a float3 stores x, y and z, and w is dropped.
Result Effect::SetVector(Handle parameter, const Vec4* vector) {
    Target t{};
    if (!Resolve(parameter, &t) || vector == nullptr || !t.decl->shape.Numeric() || t.decl->shape.rows != 1 ||
        t.elements != 1) {
        return ERR_INVALIDCALL;
    }
    const float in[4] = {vector->x, vector->y, vector->z, vector->w};
    uint32_t words[4];
    const uint32_t n = t.decl->shape.columns;
    for (uint32_t i = 0; i < n; ++i) words[i] = EvFromFloat(t.decl->shape.type, in[i]);
    return Write(t, 0, words, n, "Effect.SetVector");
}

// Here `count` is in vectors and may be less than the number of elements, in which case the later
// ones keep their values.
Result Effect::SetVectorArray(Handle parameter, const Vec4* vectors, uint32_t count) {
    Target t{};
    if (!Resolve(parameter, &t) || (vectors == nullptr && count != 0) || !t.decl->shape.Numeric() ||
        t.decl->shape.rows != 1 || count > t.elements) {
        return ERR_INVALIDCALL;
    }
    const uint32_t n = t.decl->shape.columns;
    std::vector<uint32_t> words(size_t{count} * n);
    for (uint32_t v = 0; v < count; ++v) {
        const float in[4] = {vectors[v].x, vectors[v].y, vectors[v].z, vectors[v].w};
        // Elements are stored without padding, while the input has a stride of four floats. For a
        // float3 array, x of vector 1 goes to word 1 * 3 + 0 = 3.
        for (uint32_t i = 0; i < n; ++i) words[size_t{v} * n + i] = EvFromFloat(t.decl->shape.type, in[i]);
    }
    return Write(t, 0, words.data(), static_cast<uint32_t>(words.size()), "Effect.SetVectorArray");
}

// Only float parameters are accepted, because the 16 numbers are copied as bits and not converted
// one by one.
Result Effect::SetMatrix(Handle parameter, const Matrix* matrix) {
    Target t{};
    if (!Resolve(parameter, &t) || matrix == nullptr || t.decl->shape.type != ValueType::Float ||
        t.decl->shape.rows != 4 || t.elements != 1) {
        return ERR_INVALIDCALL;
    }
    uint32_t words[16];
    std::memcpy(words, matrix->m, sizeof words);
    return Write(t, 0, words, 16, "Effect.SetMatrix");
}

// `count` is in matrices of 16 words each. Setting the first few of a longer array is allowed and
// leaves the others unchanged.
Result Effect::SetMatrixArray(Handle parameter, const Matrix* matrices, uint32_t count) {
    Target t{};
    if (!Resolve(parameter, &t) || (matrices == nullptr && count != 0) || t.decl->shape.type != ValueType::Float ||
        t.decl->shape.rows != 4 || count > t.elements) {
        return ERR_INVALIDCALL;
    }
    std::vector<uint32_t> words(size_t{count} * 16);
    if (count != 0) std::memcpy(words.data(), matrices, words.size() * sizeof(uint32_t));
    return Write(t, 0, words.data(), static_cast<uint32_t>(words.size()), "Effect.SetMatrixArray");
}

// Null is refused and does not clear the string; an empty string does that.
Result Effect::SetString(Handle parameter, const char* value) {
    Target t{};
    if (!Resolve(parameter, &t) || value == nullptr || t.decl->shape.type != ValueType::String) return ERR_INVALIDCALL;
    return WriteText(t, value);
}

// A null texture is accepted: it releases the held reference and makes the next send pass null for
// that stage.
Result Effect::SetTexture(Handle parameter, IBaseTexture* texture) {
    Target t{};
    if (!Resolve(parameter, &t) || t.decl->shape.type != ValueType::Texture) return ERR_INVALIDCALL;
    return WriteTexture(t, texture, "Effect.SetTexture");
}

// ------------------------------------------------------------------ getters

Result Effect::GetValue(Handle parameter, void* data, uint32_t bytes) {
    // Copies raw words out without conversion, the reverse of SetValue. Unlike the setters it also
    // accepts annotation handles, as all getters here do through Read.
    View v{};
    if (!Read(parameter, &v) || data == nullptr) return ERR_INVALIDCALL;
    if (v.shape.type == ValueType::Texture) {
        if (bytes < sizeof(IBaseTexture*)) return ERR_INVALIDCALL;
        // The caller receives a reference of its own and must release it. It is taken before the
        // pointer is handed out.
        if (v.texture != nullptr) v.texture->AddRef();
        std::memcpy(data, &v.texture, sizeof v.texture);
        return S_OK;
    }
    // A request for fewer bytes than are stored returns the beginning; one for more fails and
    // copies nothing.
    if (!v.shape.Numeric() || bytes % 4 != 0 || bytes / 4 > v.wordCount) return ERR_INVALIDCALL;
    if (bytes != 0) std::memcpy(data, v.words, bytes);
    return S_OK;
}

Result Effect::GetBool(Handle parameter, bool* value) {
    int32_t i = 0;
    if (value == nullptr) return ERR_INVALIDCALL;
    const Result r = GetInt(parameter, &i);
    // The caller's variable is written only on success and keeps its old value otherwise.
    if (Succeeded(r)) *value = i != 0;
    return r;
}

// Needs exactly one word behind the handle. Bool words are brought to 0 or 1, because SetValue can
// store any bit pattern in them.
Result Effect::GetInt(Handle parameter, int32_t* value) {
    View v{};
    if (!Read(parameter, &v) || value == nullptr || !v.shape.Numeric() || v.wordCount != 1) return ERR_INVALIDCALL;
    *value = v.shape.type == ValueType::Bool ? (v.words[0] != 0 ? 1 : 0) : EvToInt(v.shape.type, v.words[0]);
    return S_OK;
}

// Int and bool parameters are converted, so a stored int 7 reads as 7.0.
Result Effect::GetFloat(Handle parameter, float* value) {
    View v{};
    if (!Read(parameter, &v) || value == nullptr || !v.shape.Numeric() || v.wordCount != 1) return ERR_INVALIDCALL;
    *value = EvToFloat(v.shape.type, v.words[0]);
    return S_OK;
}

Result Effect::GetBoolArray(Handle parameter, bool* values, uint32_t count) {
    View v{};
    if (!Read(parameter, &v) || (values == nullptr && count != 0) || !v.shape.Numeric() || count > v.wordCount) {
        return ERR_INVALIDCALL;
    }
    // Compares as numbers and not bits, so a float of -0.0 reads as false although its word is not
    // zero.
    for (uint32_t i = 0; i < count; ++i) values[i] = EvToFloat(v.shape.type, v.words[i]) != 0;
    return S_OK;
}

// `count` is in numbers and may stop short of the end. Floats are cut toward zero, so 1.9 reads as
// 1.
Result Effect::GetIntArray(Handle parameter, int32_t* values, uint32_t count) {
    View v{};
    if (!Read(parameter, &v) || (values == nullptr && count != 0) || !v.shape.Numeric() || count > v.wordCount) {
        return ERR_INVALIDCALL;
    }
    for (uint32_t i = 0; i < count; ++i) values[i] = EvToInt(v.shape.type, v.words[i]);
    return S_OK;
}

// Converts like GetFloat, number by number, so the caller gets floats whatever the stored numeric
// type.
Result Effect::GetFloatArray(Handle parameter, float* values, uint32_t count) {
    View v{};
    if (!Read(parameter, &v) || (values == nullptr && count != 0) || !v.shape.Numeric() || count > v.wordCount) {
        return ERR_INVALIDCALL;
    }
    for (uint32_t i = 0; i < count; ++i) values[i] = EvToFloat(v.shape.type, v.words[i]);
    return S_OK;
}

Result Effect::GetVector(Handle parameter, Vec4* vector) {
    View v{};
    if (!Read(parameter, &v) || vector == nullptr || !v.shape.Numeric() || v.shape.rows != 1 || v.elements != 1) {
        return ERR_INVALIDCALL;
    }
    // Components the parameter lacks read as zero: a float2 holding 5 and 7 gives (5, 7, 0, 0).
    float out[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < v.shape.columns; ++i) out[i] = EvToFloat(v.shape.type, v.words[i]);
    *vector = Vec4{out[0], out[1], out[2], out[3]};
    return S_OK;
}

Result Effect::GetVectorArray(Handle parameter, Vec4* vectors, uint32_t count) {
    View v{};
    if (!Read(parameter, &v) || (vectors == nullptr && count != 0) || !v.shape.Numeric() || v.shape.rows != 1 ||
        count > v.elements) {
        return ERR_INVALIDCALL;
    }
    const uint32_t n = v.shape.columns;
    for (uint32_t e = 0; e < count; ++e) {
        float out[4] = {0, 0, 0, 0};
        // Steps by the parameter's own width, matching the packing of SetVectorArray: in a float3
        // array, element 2 starts at word 6.
        for (uint32_t i = 0; i < n; ++i) out[i] = EvToFloat(v.shape.type, v.words[e * n + i]);
        vectors[e] = Vec4{out[0], out[1], out[2], out[3]};
    }
    return S_OK;
}

// A plain copy of the stored bits, hence floats only. A whole array is refused; use an element
// handle or GetMatrixArray for those.
Result Effect::GetMatrix(Handle parameter, Matrix* matrix) {
    View v{};
    if (!Read(parameter, &v) || matrix == nullptr || v.shape.type != ValueType::Float || v.shape.rows != 4 ||
        v.elements != 1) {
        return ERR_INVALIDCALL;
    }
    std::memcpy(matrix->m, v.words, sizeof matrix->m);
    return S_OK;
}

Result Effect::GetMatrixArray(Handle parameter, Matrix* matrices, uint32_t count) {
    View v{};
    if (!Read(parameter, &v) || (matrices == nullptr && count != 0) || v.shape.type != ValueType::Float ||
        v.shape.rows != 4 || count > v.elements) {
        return ERR_INVALIDCALL;
    }
    // The test for zero matters because `matrices` may be null then, and memcpy must not be given
    // a null pointer.
    if (count != 0) std::memcpy(static_cast<void*>(matrices), v.words, size_t{count} * 16 * sizeof(float));
    return S_OK;
}

Result Effect::GetString(Handle parameter, const char** value) {
    View v{};
    if (!Read(parameter, &v) || value == nullptr || v.shape.type != ValueType::String) return ERR_INVALIDCALL;
    *value = v.text->c_str();
    return S_OK;
}

Result Effect::GetTexture(Handle parameter, IBaseTexture** texture) {
    View v{};
    if (!Read(parameter, &v) || texture == nullptr || v.shape.type != ValueType::Texture) return ERR_INVALIDCALL;
    *texture = v.texture;
    // As in GetValue, the reference added belongs to the caller. An unset texture gives null and
    // still succeeds.
    if (*texture != nullptr) (*texture)->AddRef();
    return S_OK;
}

}  // namespace Platform::Gfx::Fx
