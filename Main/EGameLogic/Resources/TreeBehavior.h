#pragma once
// EGL::CTreeBehavior: lives on the resource doodad a standing tree becomes
// when a woodcutter starts on it.  It remembers the tree's type, place and
// orientation, keeps the tree's footprint blocked and its model shown,
// shows the felled model and plays the felling effect of the season.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Events/ValueEvents.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CEntity;
class CEntityProps;

// The props of an entity type; null for 0 and unknown types.
const CEntityProps* LookupEntityTypeProps(uint32_t entityType);

// The model an entity shows for a type in a state (0 standing, 1 felled):
// the type's tree model when the entity is a tree of the tree kit, else the
// model of that index in the type's list (0 beyond its end or for an
// unknown type).
uint32_t GetTypeModelForState(const CEntity& entity, uint32_t entityType, uint32_t state);

class CTreeBehavior : public CBehavior {
public:
    static constexpr uint32_t kClassId = 0x74CA1CA7u;
    static constexpr uint32_t kEventOriginalType = 0x10005;
    static constexpr uint32_t kEventFelled = 0x10006;
    static constexpr uint32_t kQueryBlocking = 0x10007;
    static constexpr uint32_t kEventResourceEmpty = 0x2011A;
    // The weather state whose felling effect is the type's winter effect.
    static constexpr int32_t kWinterWeatherState = 3;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void AttachToEntity(uint32_t entityId) override;
    // The tree's footprint is freed once its doodad leaves the world.
    void OnEntityRemoved(bool keepEffect) override;

    // The effect of the tree's type for the current weather at the
    // position (none for an unknown type or one without such effects).
    void CreateFellingEffect(const C2DVector& position);

    uint32_t OriginalEntityType = 0;
    C2DVector Position;
    float Orientation = 0.0f;

private:
    void HandleOriginalType(CEventValueInt& event);
    void HandleFelled(Tw::CEvent& event);
    void HandleBlockingQuery(CEventGetValueBool& event);
    void HandleResourceEmpty(Tw::CEvent& event);
    void BlockFootprint();

    bool m_FootprintFreed = false;
};

}  // namespace EGL
