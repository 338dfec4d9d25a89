#pragma once
// EGL::CNeedProviderBehavior: a building (or other entity) visited by
// settlers for one of their needs tells the visitor which task list to run
// there.  Each kind answers its need's query with the props' "FulfillTL";
// the base kind answers none.  Clothing has no kind: a clothing provider
// leaves the visitor's task list as it is.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Props/BehaviorProps.h"
#include "TwLib/Reflection/MemberTable.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CNeedProviderBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x63244483u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FulfillTL = 0;
};

class CNeedProviderBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0xB2DDA193u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
    void AttachToEntity(uint32_t entityId) override;

    // The props' task list, 0 without need provider props.
    uint32_t GetFulfillTaskList() const;

protected:
    // The query this kind answers (0: none).
    virtual uint32_t GetQueryEvent() const { return 0; }

private:
    void HandleEventQuery(Tw::CEvent& event);
};

template <uint32_t ClassId, uint32_t QueryEvent>
class TNeedProvider : public CNeedProviderBehavior {
public:
    static constexpr uint32_t kClassId = ClassId;
    static constexpr uint32_t kQueryEvent = QueryEvent;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) override {
        Tw::SerializeBaseClassOnly<TNeedProvider, CNeedProviderBehavior>(serializer, this);
    }

protected:
    uint32_t GetQueryEvent() const override { return kQueryEvent; }
};

using CNeedProviderNutrition = TNeedProvider<0xE21DC543u, 0x2002Fu>;
using CNeedProviderHygiene = TNeedProvider<0x8615CFD3u, 0x20031u>;
using CNeedProviderEntertainment = TNeedProvider<0xC69BA163u, 0x20033u>;
using CNeedProviderWealth = TNeedProvider<0xFB9A3C73u, 0x2002Eu>;
using CNeedProviderMedicine = TNeedProvider<0x647337F5u, 0x20032u>;

}  // namespace EGL
