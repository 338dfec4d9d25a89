/*
 * Translates between the model names in an entity type's file and the numeric IDs kept in memory,
 * using one ID manager for the tree model and another for the plain models.
 */
#include "EGameLogic/Props/ModelSet.h"

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CModelSet::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
    serializer->SerializeID(SpeedTree, Tw::GetIDManagerByKey(kTreeModelsIDManagerKey), "SpeedTree",
                            Tw::SerializationFlagOptional);
    if (serializer->IsReading()) {
        // Emptying the list first keeps a second read from appending to the models of the first.
        Models.clear();
        const uint32_t count = serializer->BeginOfCollection("Models", 0, Tw::SerializationFlagOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, models, "Model", 0);
            Models.push_back(id);
        }
    } else {
        // Writing has to announce the number of models up front, whereas reading learns it from
        // the call.
        serializer->BeginOfCollection("Models", static_cast<uint32_t>(Models.size()), Tw::SerializationFlagOptional);
        for (uint32_t& id : Models) serializer->SerializeID(id, models, "Model", 0);
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
