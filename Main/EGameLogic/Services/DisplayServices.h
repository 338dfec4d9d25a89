#pragma once
// What the display and the sound read of the logic's entities and effects:
// EGL::CEntitiesDisplay (region and area iterators, an entity's display
// part), EGL::CEffectsDisplay (an area iterator over the effects, an
// effect's display part) and EGL::CEntitiesSound (the ambient sound
// entities, a sound entity's sound part, a player's view of a position).
// None keeps state; iterators belong to the caller.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Predicates/StatePredicates.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "EGameLogic/Search/EntityIterator.h"

namespace EGL {

class IEffectDisplay;
class IEntityDisplay;
class IEntitySound;
class IExplorationQueries;

// The entities of the region lists within two corners that a display-flags
// predicate accepts.
class CDisplayAreaIterator final : public CEntityIterator {
public:
    CDisplayAreaIterator(const C2DVector& lower, const C2DVector& upper, uint32_t flags)
        : m_Flags(flags), m_Area(lower, upper, &m_Flags) {}
    bool Next() override {
        const bool more = m_Area.Next();
        m_CurrentID = m_Area.GetCurrentID();
        return more;
    }
    void Reset() override {
        m_Area.Reset();
        m_CurrentID = 0;
    }

private:
    CDisplayInterfaceFlagsPredicate m_Flags;
    CEntityAreaIterator m_Area;
};

class IEntitiesDisplay {
public:
    virtual ~IEntitiesDisplay() = default;
    virtual IEntityDisplayIterator* CreateEntityRegionIterator(int32_t column, int32_t row, uint32_t categoryMask,
                                                               uint32_t flags) = 0;
    virtual CEntityIterator* CreateEntityAreaIterator(float x1, float y1, float x2, float y2, uint32_t flags) = 0;
    virtual IEntityDisplay* GetEntityDisplay(uint32_t id) = 0;
};

class CEntitiesDisplay final : public IEntitiesDisplay {
public:
    IEntityDisplayIterator* CreateEntityRegionIterator(int32_t column, int32_t row, uint32_t categoryMask,
                                                       uint32_t flags) override;
    CEntityIterator* CreateEntityAreaIterator(float x1, float y1, float x2, float y2, uint32_t flags) override;
    IEntityDisplay* GetEntityDisplay(uint32_t id) override;
};

class IEffectIDIterator {
public:
    virtual ~IEffectIDIterator() = default;
    virtual bool Next() = 0;
    // Deletes the iterator (what the effects display made, its caller
    // releases).
    virtual void Release() { delete this; }
    virtual void Reset() = 0;
    // 0 before the first effect and after the last.
    virtual uint32_t GetCurrentID() const = 0;
};

// An area iterator (EGL::CEffectAreaIterator, EffectIterator.h) over the
// effects inside the rectangle of the corners, global effects included.
class IEffectsDisplay {
public:
    virtual ~IEffectsDisplay() = default;
    virtual IEffectIDIterator* CreateEffectAreaIterator(float x1, float y1, float x2, float y2) = 0;
    virtual IEffectDisplay* GetEffectDisplay(uint32_t id) = 0;
    virtual IEffectIDIterator* CreateEffectAreaIteratorFromCorners(const C2DVector& a, const C2DVector& b) = 0;
};

class CEffectsDisplay final : public IEffectsDisplay {
public:
    IEffectIDIterator* CreateEffectAreaIterator(float x1, float y1, float x2, float y2) override;
    IEffectDisplay* GetEffectDisplay(uint32_t id) override;
    IEffectIDIterator* CreateEffectAreaIteratorFromCorners(const C2DVector& a, const C2DVector& b) override;
};

class IEntitiesSound {
public:
    virtual ~IEntitiesSound() = default;
    virtual IEntitySoundIterator* CreateEntitySoundIterator() = 0;
    virtual IEntitySound* GetEntitySound(uint32_t id) = 0;
    virtual bool IsPositionVisible(const C2DVector& position, int32_t player) = 0;
};

class CEntitiesSound final : public IEntitiesSound {
public:
    explicit CEntitiesSound(IExplorationQueries* exploration = nullptr) : m_Exploration(exploration) {}
    void SetExplorationQueries(IExplorationQueries* exploration) { m_Exploration = exploration; }

    IEntitySoundIterator* CreateEntitySoundIterator() override;
    // Null unless the entity is an ambient sound entity.
    IEntitySound* GetEntitySound(uint32_t id) override;
    // False outside the grid and for a player without exploration.
    bool IsPositionVisible(const C2DVector& position, int32_t player) override;

private:
    IExplorationQueries* m_Exploration;
};

}  // namespace EGL
