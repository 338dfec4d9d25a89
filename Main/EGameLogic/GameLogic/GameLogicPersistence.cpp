// The game logic's own stored members.

#include "EGameLogic/Effects/EffectRegionArray.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// Reads or writes the two switches, the random number generator and the effect regions through one
// serializer, each under its own name.
void CGameLogic::SerializePersistentMembers(Tw::ISerializer* serializer) {
    serializer->SerializeBool(GlobalInvulnerability, "GlobalInvulnerability", Tw::SerializationFlagOptional);
    serializer->SerializeBool(IsFoWActive, "IsFoWActive", Tw::SerializationFlagOptional);
    uint32_t version = serializer->BeginOfBlock("RNG", 1, 1, Tw::SerializationFlagOptional);
    // Version 0 skips the content, but the block is still closed, which keeps begin and end calls
    // paired.
    if (version != 0) m_RNG.Serialize(serializer, version);
    serializer->EndOfBlock();
    version = serializer->BeginOfBlock("EffectRegionArray", 1, 1, Tw::SerializationFlagOptional);
    if (version != 0) m_EffectRegions->Serialize(serializer, version);
    serializer->EndOfBlock();
}

}  // namespace EGL
