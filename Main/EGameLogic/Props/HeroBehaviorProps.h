#pragma once
// EGL::CHeroBehaviorProps: the knight's factors, read from its type file.
// Each factor is -1.0 where the file leaves it out.  The knight's behavior
// does not read them itself: the civil and military code a knight
// influences asks them by kind (1 sermon, 2 festival, 3 trade, 4 tax,
// 5 diplomacy, 6 reputation, 7 military, 8 upgrade).

#include <cstdint>

#include "EGameLogic/Props/BehaviorProps.h"

namespace EGL {

class CEntityProps;

class CHeroBehaviorProps : public CBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0xD8C7955Du;
    static constexpr int32_t kKinds = 8;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // The factor of a kind 1 to 8; -1.0 (not set) for another kind or a
    // factor that is not a finite number.
    float GetParameter(int32_t kind) const;
    // The hero props among the type's behaviors (null when it has none).
    static const CHeroBehaviorProps* Find(const CEntityProps* type);

private:
    float StoredParameter(int32_t kind) const;

public:
    float SermonParameter = -1.0f;
    float FestivalParameter = -1.0f;
    float TradeParameter = -1.0f;
    float TaxParameter = -1.0f;
    float DiplomacyParameter = -1.0f;
    float ReputationParameter = -1.0f;
    float MilitaryParameter = -1.0f;
    float UpgradeParameter = -1.0f;
};

}  // namespace EGL
