#pragma once
// The effect pool: one value per shared parameter name, common to every
// effect created with the pool.  An effect holds the pool and the values
// it shares; the values live as long as the pool, whatever happens to the
// effects that declared them.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Unknown.h"
#include "Platform/Gfx/Fx/EffectData.h"
#include "Platform/Gfx/Fx/EffectInterfaces.h"

namespace Platform::Gfx::Fx {

// The value of one parameter.  `version` grows whenever the value changes
// (a set with the same value changes nothing), so an effect sends a value
// again only when it differs from what it sent.
struct ParameterValue {
    std::vector<uint32_t> words;  // numbers (float bits, ints, bools)
    std::string text;             // strings
    ComPtr<IBaseTexture> texture; // textures (a reference is held)
    uint64_t version = 1;
};

std::shared_ptr<ParameterValue> MakeParameterValue(const Parameter& parameter);

class EffectPool final : public RefCounted<IEffectPool> {
public:
    static ComPtr<EffectPool> Create();
    // Our pool behind an interface pointer, or null.
    static EffectPool* From(IEffectPool* pool);

    Result QueryInterface(const InterfaceId& id, void** object) override;

    // Empty when every shared parameter of `data` fits the pool (new or of
    // the same type and element count), else the error text for the first
    // that does not ("'Fog' is float3 here but float4 in the pool").
    std::string Conflict(const EffectData& data, const Parameter** where) const;
    // The pool's value of a shared parameter, made from its initial value
    // on first declaration.  Conflict must have answered empty.
    std::shared_ptr<ParameterValue> Share(const Parameter& parameter);
    size_t Size() const { return m_Entries.size(); }

private:
    EffectPool() = default;
    ~EffectPool() override = default;

    struct Entry {
        Shape shape;
        uint32_t elements;
        std::shared_ptr<ParameterValue> value;
    };
    std::unordered_map<std::string, Entry> m_Entries;
};

}  // namespace Platform::Gfx::Fx
