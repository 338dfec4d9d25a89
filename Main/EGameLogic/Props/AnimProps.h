#pragma once
// Animation properties of the logic: per animation ID its duration in logic
// turns, whether it is a movement animation, and the walking speed that goes
// with it (Config\AnimProps.xml).

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace EGL {

class CAnimProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x12FC4F78u;

    int32_t Duration = 0;      // in logic turns, set by the animation props manager
    bool IsMovement = false;   // set for "_walk", "_run" and "_ride" animations
    int32_t WalkSpeed = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table: WalkSpeed, optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class IAnimsProps {
public:
    virtual ~IAnimsProps() = default;
    // 0 for an ID beyond the list.
    virtual int32_t GetDuration(uint32_t animation) const = 0;
    // Null for an ID beyond the list.
    virtual const CAnimProps* GetAnimProps(uint32_t animation) const = 0;
    virtual const std::vector<CAnimProps>& GetAnimList() const = 0;
};

class CAnimsProps : public IAnimsProps {
public:
    int32_t GetDuration(uint32_t animation) const override;
    const CAnimProps* GetAnimProps(uint32_t animation) const override;
    const std::vector<CAnimProps>& GetAnimList() const override { return m_Anims; }
    std::vector<CAnimProps>& GetAnimList() { return m_Anims; }

    // The (empty) member table, then, when reading, ReadAnims.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    // Reads the required collection "Anims" of "Anim" blocks, each with the
    // required attribute "id" naming an animation of the linked ID manager
    // (unknown names are skipped).  One record serves every item without
    // being reset, so an item without WalkSpeed keeps the speed of the item
    // before it.  Writing does nothing.
    void ReadAnims(Tw::ISerializer* serializer);

    // The animation ID manager, linked only while the file is read.
    void SetIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }
    Tw::CIDManager* GetIDManager() const { return m_IDManager; }

private:
    std::vector<CAnimProps> m_Anims;
    Tw::CIDManager* m_IDManager = nullptr;
};

}  // namespace EGL
