#pragma once
// EGL::CModelSet: the tree model and the plain models of an entity type.
// Serialized (inside its block): `SpeedTree`, an optional name of the tree
// models (key 0xF4AEB107), then the optional collection "Models" of "Model"
// names of the models ID manager (key 0xC861F72D); names are registered.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

constexpr uint32_t kModelsIDManagerKey = 0xC861F72Du;
constexpr uint32_t kTreeModelsIDManagerKey = 0xF4AEB107u;

class CModelSet {
public:
    uint32_t SpeedTree = 0;  // 0: none
    std::vector<uint32_t> Models;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
