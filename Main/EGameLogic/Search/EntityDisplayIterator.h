#pragma once
// The iterators the logic hands to the display and to the sound:
// EGL::CEntityDisplayIterator walks the entities of one region of the
// global grid that its display-flags predicate accepts;
// EGL::CEntitySoundIterator walks player 1's ambient sound entities
// (type "XS_Ambient").

#include <cstdint>
#include <vector>

#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Search/RegionEntityIterator.h"

namespace EGL {

class IEntityDisplay;
class IEntitySound;

class IEntityDisplayIterator {
public:
    virtual ~IEntityDisplayIterator() = default;
    // Null before the first entity and after the last.
    virtual IEntityDisplay* Current() = 0;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    // Deletes the iterator.
    virtual void Release() = 0;
};

class CEntityDisplayIterator final : public IEntityDisplayIterator {
public:
    // flags: those of EGL::CDisplayInterfaceFlagsPredicate.
    CEntityDisplayIterator(int32_t column, int32_t row, uint32_t categoryMask, uint32_t flags);
    IEntityDisplay* Current() override;
    bool Next() override { return m_Regions.NextForPlayer(); }
    void Reset() override { m_Regions.Reset(); }
    void Release() override { delete this; }

private:
    CDisplayInterfaceFlagsPredicate m_Flags;
    CRegionEntityIterator m_Regions;
};

class IEntitySoundIterator {
public:
    virtual ~IEntitySoundIterator() = default;
    virtual IEntitySound* Current() = 0;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    virtual void Release() = 0;
};

class CEntitySoundIterator final : public IEntitySoundIterator {
public:
    CEntitySoundIterator();
    // The sound part of the current entity when it is an ambient sound
    // entity; null otherwise.
    IEntitySound* Current() override;
    bool Next() override;
    void Reset() override;
    void Release() override { delete this; }

private:
    std::vector<uint32_t> m_Entities;  // taken when the walk starts
    size_t m_Next = 0;
    uint32_t m_CurrentID = 0;
};

}  // namespace EGL
