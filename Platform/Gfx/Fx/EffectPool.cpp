/*
 * Lets effects share parameter values by name. An effect's data is first checked with Conflict,
 * then Share hands out the common value for each shared parameter. The effects hold the same
 * ParameterValue, so a set through one raises the version that the others compare.
 */
#include "Platform/Gfx/Fx/EffectPool.h"

namespace Platform::Gfx::Fx {

const InterfaceId IID_IEffectPool = {0x7A1D0101, 0x5F3C, 0x4E21, {0x9B, 0x10, 0x6A, 0x47, 0x20, 0x31, 0x12, 0x01}};

std::shared_ptr<ParameterValue> MakeParameterValue(const Parameter& parameter) {
    auto value = std::make_shared<ParameterValue>();
    value->words = parameter.initial;
    value->text = parameter.initialText;
    return value;
}

ComPtr<EffectPool> EffectPool::Create() { return ComPtr<EffectPool>::Adopt(new EffectPool()); }

EffectPool* EffectPool::From(IEffectPool* pool) { return dynamic_cast<EffectPool*>(pool); }

Result EffectPool::QueryInterface(const InterfaceId& id, void** object) {
    return AnswerQuery(this, id, object, {&IID_IEffectPool});
}

std::string EffectPool::Conflict(const EffectData& data, const Parameter** where) const {
    const auto describe = [](const Shape& shape, uint32_t elements) {
        return ShapeName(shape) + (elements != 0 ? "[" + std::to_string(elements) + "]" : "");
    };
    for (const Parameter& p : data.parameters) {
        if (!p.shared) continue;
        const auto it = m_Entries.find(p.name);
        if (it == m_Entries.end()) continue;
        // Both type and element count must match, since effects index the shared words by their
        // own declaration.
        if (it->second.shape == p.shape && it->second.elements == p.elements) continue;
        *where = &p;
        return "shared parameter '" + p.name + "' is " + describe(p.shape, p.elements) + " here but " +
               describe(it->second.shape, it->second.elements) + " in the pool";
    }
    return {};
}

// The first declaration fixes the shape and initial value; later ones get the existing value, and
// their own initial value is ignored.
std::shared_ptr<ParameterValue> EffectPool::Share(const Parameter& parameter) {
    auto [it, added] = m_Entries.try_emplace(parameter.name);
    if (added) it->second = Entry{parameter.shape, parameter.elements, MakeParameterValue(parameter)};
    return it->second.value;
}

}  // namespace Platform::Gfx::Fx
