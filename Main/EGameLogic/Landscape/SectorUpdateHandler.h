#pragma once
// EGL::CSectorUpdateHandler: a grid of 32-bit marks with the divider from
// hi-res nodes to its cells; serializable through the class factory.

#include <cstdint>

#include "EGameLogic/Core/2DBitArray.h"

namespace EGL {

class CSectorUpdateHandler : public C2DBitArray<32> {
public:
    static constexpr uint32_t kClassId = 0x2622AEC3u;

    int32_t TerrainHiResToSectorDivider = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The bit array as a nameless base-class block, then
    // "TerrainHiResToSectorDivider".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

}  // namespace EGL
