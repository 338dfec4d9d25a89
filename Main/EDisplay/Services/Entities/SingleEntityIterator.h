#pragma once
// An entity-display iterator over exactly one entity: a display object
// whose cell is being emptied refills itself alone through it.

#include "EGameLogic/Search/EntityDisplayIterator.h"

namespace ED {

class CSingleEntityIterator final : public EGL::IEntityDisplayIterator {
public:
    explicit CSingleEntityIterator(EGL::IEntityDisplay* entity) : m_Entity(entity) {}
    EGL::IEntityDisplay* Current() override { return m_Entity; }
    // True once, then false.
    bool Next() override {
        if (m_Done) return false;
        m_Done = true;
        return true;
    }
    void Reset() override { m_Done = false; }
    void Release() override { delete this; }

private:
    EGL::IEntityDisplay* m_Entity;
    bool m_Done = false;
};

}  // namespace ED
