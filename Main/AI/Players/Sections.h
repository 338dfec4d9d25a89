#pragma once
// The three sections of an AI player: the CEO (economy), the Director
// (territory claims) and the General (military).  Each runs its task pool
// in its turn; here they carry what is saved of them so far (their task
// pools and the General's unit manager live with the tasks and the
// military).

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EAI {

class CAIPlayer;

class CSection {
public:
    // One run of the section's tasks (only while the player is active).
    void ExecuteTurn(CAIPlayer& /*player*/) {}
    // Forgets what the section did for a removed player.
    void Reset() {}
};

class CCEO : public CSection {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 1; }
};

class CDirector : public CSection {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 2; }
};

class CGeneral : public CSection {
public:
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    uint32_t GetSerializationVersion() const { return 4; }
};

}  // namespace EAI
