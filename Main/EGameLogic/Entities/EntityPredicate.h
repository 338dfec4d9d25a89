#pragma once
// EGL::IEntityPredicate: a filter over entities.

namespace EGL {

class CEntity;

class IEntityPredicate {
public:
    virtual ~IEntityPredicate() = default;
    virtual bool Test(CEntity* entity) const = 0;
};

}  // namespace EGL
