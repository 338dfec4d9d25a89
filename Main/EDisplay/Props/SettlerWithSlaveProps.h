#pragma once
// ED::CDisplaySettlerWithSlaveProps: display props of settlers shown with
// slave models (a pushed cart, a separate head): whether the slaves show
// whatever the logic says, whether they are placed without a skeleton of
// their own, and the settler models that carry no goods.

#include <cstdint>
#include <vector>

#include "EDisplay/Props/EntityProps.h"

namespace ED {

class CDisplaySettlerWithSlaveProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x99FE2565u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props' members as a base-class block, then
    // "SlaveAlwaysVisible", "StaticSlave" and the collection
    // "DisableCarryResources" of "Model" elements, each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Carried goods are shown on a settler showing `model` unless the list
    // names it.
    bool IsCarryAllowed(uint32_t model) const;

    bool SlaveAlwaysVisible = false;
    bool StaticSlave = false;
    std::vector<uint32_t> DisableCarryResources;
};

}  // namespace ED
