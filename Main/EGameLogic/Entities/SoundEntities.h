#pragma once
// The entities that place sound on the map.  They have no behaviors; their
// type props name what the sound plays:
// - EGL::CSoundPointEntity tells the game's sound object to start its sound
//   point when it is initialised from its type and to stop it when it is
//   deleted (CEventSoundPoint, named after the entity's type);
// - EGL::CSoundLocationMusicEntity is a place with a music play list that
//   the sound asks the logic for;
// - EGL::CAmbientSoundEntity is an ambient source the sound reads through
//   EGL::IEntitySound.

#include <cstdint>
#include <string>

#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CSoundPointEntityProperties : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x3AE4E4A5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props, then "Tag".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    Tw::CStr Tag;  // handed on with the sound-point event ("Forest", "Freezable")
};

class CSoundLocationMusicEntityProperties : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x1F3982F5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props, then "Playlist".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    Tw::CStr Playlist;
};

class CSoundPointEntity : public CEntity {
public:
    static constexpr uint32_t kClassId = 0xFD798115u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity's part as a base-class block.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The entity's, then its sound point starts.
    void InitEntityFromProperties() override;
    // The same for a loaded entity: a loaded map state sounds as a new one.
    void InitEntityAfterLoad() override;
    // The entity's (never keeping an effect), then its sound point stops.
    void Delete(bool keepEffect) override;
    int32_t GetIdleUntil(int32_t turn) const override { return GetTaskIdleUntil(turn); }

    // The tag of its type ("" without sound-point props).
    Tw::CStr GetTag();

private:
    // Posts CEventSoundPoint to the game's sound object (nothing without one).
    void PostSoundPointEvent(bool on);
};

class CSoundLocationMusicEntity : public CEntity, public ISoundLocationMusic {
public:
    static constexpr uint32_t kClassId = 0xCAF84385u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Delete(bool keepEffect) override;
    int32_t GetIdleUntil(int32_t turn) const override { return GetTaskIdleUntil(turn); }
    // The play list of its type ("" without music-location props).
    std::string GetMusicName() const override;
};

class CAmbientSoundEntity : public CEntity, public IEntitySound {
public:
    static constexpr uint32_t kClassId = kAmbientSoundEntityClassId;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The entity's; an ambient sound always belongs to player 1.
    void InitFromCreator(const CEntityCreator& creator) override;
    // Type, name, player, position, scale and health; orientation 0.
    void FillEntityCreator(CEntityCreator& creator) const override;
    int32_t GetIdleUntil(int32_t turn) const override { return GetTaskIdleUntil(turn); }
    // Its ID, position, size (Scale x 100) and level (Health).
    void GetSoundData(SEntitySoundData& data) const override;
};

}  // namespace EGL
