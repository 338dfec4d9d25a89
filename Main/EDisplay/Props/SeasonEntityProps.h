#pragma once
// ED::CSeasonEntityProps: display props of entities that exist only in part
// of the year (months, fade time, monsoon dependence), read by the season
// entity display.

#include <cstdint>

#include "EDisplay/Props/EntityProps.h"

namespace ED {

class CSeasonEntityProps : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x78252E41u;

    CSeasonEntityProps();
    ~CSeasonEntityProps() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props' members, then "FromMonth", "ToMonth", "FadeTimeSec"
    // and "MonsoonDependent", each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FromMonth = 1;
    uint32_t ToMonth = 12;
    uint32_t FadeTimeSec = 10;
    bool MonsoonDependent = false;
};

}  // namespace ED
