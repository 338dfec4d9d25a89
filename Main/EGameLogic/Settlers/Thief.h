#pragma once
// EGL::CThief: the settler that sneaks.  Other players see it with its
// type's hidden model until they have detected it; its own player always
// sees the real one.  Detection lives in the thief's fight behavior, which
// answers the query 0x200F7; the thief only asks.

#include "EGameLogic/Settlers/Settler.h"

namespace EGL {

class CThiefProps;

class CThief : public CSettler {
public:
    static constexpr uint32_t kClassId = 0xAC66FD85u;
    static constexpr uint32_t kQueryDetectedBy = 0x200F7;
    static constexpr uint32_t kFlagVisibleToAll = 0x80000;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    int32_t GetPlayerSectorType() const override;
    bool IsDetectedBy(int32_t player) override;
    bool IsVisibleToPlayer(int32_t player) override;
    bool HasPlayerDependentModel() const override { return true; }
    uint32_t GetModelForPlayer(int32_t player) const override;

private:
    const CThiefProps* GetThiefProps() const;
};

}  // namespace EGL
